/*
 * Registers three seeders that fill the employee collections with demo data: departments, ten
 * fixed employee files with two sales tasks, and 20,000 generated employees only when the seed
 * scale is above 1. Every id and cross reference comes from SeedContext::stableId applied to a
 * prefixed key such as "department:sales" or "store:1". Departments, stores, roles and users are
 * therefore linked by building the same key, not by looking records up. Demo files are numbered
 * E00001 onward, and the generated set continues from the next number.
 */
#include "service/enterprise/employee_seed.h"

#include "service/enterprise/employee_register.h"
#include "service/orders/business_day.h"
#include "service/seed/seed_registry.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Size of the generated set. It is inserted only when seed.scale is above 1, and any larger scale
// value gives the same count.
constexpr int kScaledEmployees = 20'000;

// Maps a key to a record id through SeedContext::stableId. Every id and reference below is built
// with this function and a prefixed key, so a reference matches its target only if both sides
// spell the key the same way.
QString id(const QString& key) {
    return SeedContext::stableId(key);
}

// Inserts the department tree in list order. The "legacy" entry is stored with status inactive.
void seedDepartments(SeedContext& seed) {
    struct Department {
        QString key;
        QString name;
        QString parent;
        QString status;
    };
    const QList<Department> departments = {
        {u"office"_s, u"总经办"_s, {}, u"active"_s},
        {u"sales"_s, u"销售部"_s, {}, u"active"_s},
        {u"sales-1"_s, u"门店销售组"_s, u"sales"_s, u"active"_s},
        {u"planning"_s, u"计调部"_s, {}, u"active"_s},
        {u"finance"_s, u"财务部"_s, {}, u"active"_s},
        {u"guides"_s, u"导游部"_s, {}, u"active"_s},
        {u"legacy"_s, u"票务部"_s, {}, u"inactive"_s},
    };
    // Each department's sort field holds its list position, from 0 to 6 across the seven entries.
    int sort = 0;
    for (const Department& d : departments) {
        // Top-level departments get an empty parent_id. A child such as sales-1 points to its
        // parent by building the same "department:" key from the parent field.
        seed.records.insert(
            employees::departmentsCollection(),
            {{u"id"_s, id(u"department:"_s + d.key)},
             {u"name"_s, d.name},
             {u"parent_id"_s, d.parent.isEmpty() ? QString() : id(u"department:"_s + d.parent)},
             {u"status"_s, d.status},
             {u"sort"_s, sort++}});
    }
}

// One demo employee as literal data. fileRecord turns it into the stored record.
struct DemoFile {
    QString key;  // "employee:{username}" for the demo users
    QString name;
    QString user;  // demo user name, empty without account
    QString gender;
    QString phone;
    QString idCard;
    QString department;
    QString role;
    QList<int> stores;  // the first is the primary store
    QString status;
    QString entry;
    QString education;
};

// Built once on first call and shared by seedEmployeeFiles and seedScaledEmployees; the generated
// employee numbers start after this list's count. Five entries carry a user name and so get a
// user_id; the four guides and the second salesperson have none. Entries with an empty id card get
// an empty birthday.
const QList<DemoFile>& demoFiles() {
    static const QList<DemoFile> files = {
        {u"employee:admin"_s,
         u"林望舒"_s,
         u"admin"_s,
         u"female"_s,
         u"13957100001"_s,
         u"330102198503120027"_s,
         u"office"_s,
         u"admin"_s,
         {0, 1, 2},
         u"active"_s,
         u"2016-03-01"_s,
         u"硕士"_s},
        {u"employee:manager"_s,
         u"周映川"_s,
         u"manager"_s,
         u"male"_s,
         u"13957100002"_s,
         u"330106198807150031"_s,
         u"sales"_s,
         u"store_manager"_s,
         {1},
         u"active"_s,
         u"2018-06-11"_s,
         u"本科"_s},
        {u"employee:staff"_s,
         u"许知夏"_s,
         u"staff"_s,
         u"female"_s,
         u"13957100003"_s,
         u"330108199601230046"_s,
         u"sales-1"_s,
         u"staff"_s,
         {1, 0},
         u"active"_s,
         u"2021-09-01"_s,
         u"本科"_s},
        {u"employee:finance"_s,
         u"沈若溪"_s,
         u"finance"_s,
         u"female"_s,
         u"13957100004"_s,
         QString(),
         u"finance"_s,
         u"finance"_s,
         {0},
         u"active"_s,
         u"2019-04-15"_s,
         u"硕士"_s},
        {u"employee:planner"_s,
         u"顾远帆"_s,
         u"planner"_s,
         u"male"_s,
         u"13957100005"_s,
         u"330104199210080019"_s,
         u"planning"_s,
         u"planner"_s,
         {0},
         u"active"_s,
         u"2020-02-17"_s,
         u"大专"_s},
        {u"employee:guide-1"_s,
         u"陆清和"_s,
         {},
         u"male"_s,
         u"13957100011"_s,
         u"330105199405060037"_s,
         u"guides"_s,
         u"staff"_s,
         {0},
         u"active"_s,
         u"2022-03-01"_s,
         u"大专"_s},
        {u"employee:guide-2"_s,
         u"程亦舟"_s,
         {},
         u"male"_s,
         u"13957100012"_s,
         QString(),
         u"guides"_s,
         u"staff"_s,
         {1},
         u"probation"_s,
         u"2026-10-08"_s,
         u"本科"_s},
        {u"employee:guide-3"_s,
         u"苏晚晴"_s,
         {},
         u"female"_s,
         u"13957100013"_s,
         u"330110199811250064"_s,
         u"guides"_s,
         u"staff"_s,
         {2},
         u"suspended"_s,
         u"2023-05-20"_s,
         u"高中"_s},
        {u"employee:guide-4"_s,
         u"韩书白"_s,
         {},
         u"male"_s,
         u"13957100014"_s,
         u"33010219900101001X"_s,
         u"guides"_s,
         u"staff"_s,
         {2},
         u"resigned"_s,
         u"2019-07-01"_s,
         u"本科"_s},
        {u"employee:sales-2"_s,
         u"温以宁"_s,
         {},
         u"female"_s,
         u"13957100015"_s,
         QString(),
         u"sales-1"_s,
         u"staff"_s,
         {2, 1},
         u"probation"_s,
         u"2026-11-02"_s,
         u"本科"_s},
    };
    return files;
}

// Store indexes are zero-based and become "store:" keys counting from 1, so {1, 0} gives store:2
// then store:1, and the first becomes primary_store_id. The birthday is cut from id-card
// characters 7–10, 11–12 and 13–14, so the digits 20000101 there give 2000-01-01.
QJsonObject fileRecord(const DemoFile& f, const QString& number) {
    QJsonArray stores;
    for (int store : f.stores)
        stores.append(id(u"store:"_s + QString::number(store + 1)));
    QJsonObject record{
        {u"id"_s, id(f.key)},
        {u"employee_no"_s, number},
        {u"name"_s, f.name},
        {u"gender"_s, f.gender},
        {u"phone"_s, f.phone},
        {u"email"_s, QString()},
        {u"birthday"_s, f.idCard.isEmpty() ? QString()
                                           : f.idCard.mid(6, 4) + u"-"_s + f.idCard.mid(10, 2) +
                                                 u"-"_s + f.idCard.mid(12, 2)},
        {u"id_card"_s, f.idCard},
        {u"department_id"_s, id(u"department:"_s + f.department)},
        {u"store_ids"_s, stores},
        {u"primary_store_id"_s, stores.first()},
        {u"role_id"_s, id(u"role:"_s + f.role)},
        {u"status"_s, f.status},
        {u"entry_date"_s, f.entry},
        {u"education"_s, f.education},
        {u"address"_s, u"杭州市"_s},
        {u"emergency_contact"_s, QString()},
        {u"emergency_phone"_s, QString()},
        {u"avatar"_s, QString()}};
    // The user_id field is added only for files with a user name. Records without an account have
    // no such field at all.
    if (!f.user.isEmpty())
        record.insert(u"user_id"_s, id(u"user:"_s + f.user));
    return record;
}

// Numbers the demo files E00001, E00002 and so on in list order, with arg padding each number to
// five digits with zeros. It then adds two sales tasks for the staff employee.
void seedEmployeeFiles(SeedContext& seed) {
    int number = 0;
    for (const DemoFile& file : demoFiles()) {
        const QJsonObject record = fileRecord(file, u"E%1"_s.arg(++number, 5, 10, QChar(u'0')));
        // The tours seeded the first employees with a name and a status only.
        if (seed.records.find(employees::collection(), record.value(u"id"_s).toString()))
            seed.records.update(employees::collection(), record.value(u"id"_s).toString(), record);
        else
            seed.records.insert(employees::collection(), record);
    }
    // Both tasks are placed relative to the business day, so they cover the current period
    // whenever the seed runs.
    const QDate today = orders::businessToday();
    // The first task spans the current calendar month, from the first day to one month on minus a
    // day. In a 30-day month it runs from the 1st to the 30th.
    const QDate monthStart(today.year(), today.month(), 1);
    seed.records.insert(employees::salesTasksCollection(),
                        {{u"employee_id"_s, id(u"employee:staff"_s)},
                         {u"task_name"_s, u"本月销售冲刺"_s},
                         {u"target_type"_s, u"amount"_s},
                         {u"target_amount"_s, 50000},
                         {u"target_order_count"_s, 0},
                         {u"product_id"_s, QString()},
                         {u"product_name"_s, QString()},
                         {u"start_date"_s, monthStart.toString(Qt::ISODate)},
                         {u"end_date"_s, monthStart.addMonths(1).addDays(-1).toString(Qt::ISODate)},
                         {u"remark"_s, QString()}});
    // The second task counts orders of product:1 over a window from 60 days before to 30 days
    // after the business day.
    seed.records.insert(employees::salesTasksCollection(),
                        {{u"employee_id"_s, id(u"employee:staff"_s)},
                         {u"task_name"_s, u"季度线路推广"_s},
                         {u"target_type"_s, u"product_order_count"_s},
                         {u"target_amount"_s, 0},
                         {u"target_order_count"_s, 12},
                         {u"product_id"_s, id(u"product:1"_s)},
                         {u"product_name"_s, QString()},
                         {u"start_date"_s, today.addDays(-60).toString(Qt::ISODate)},
                         {u"end_date"_s, today.addDays(30).toString(Qt::ISODate)},
                         {u"remark"_s, QString()}});
}

// Field values depend only on i, so every run produces the same rows. For i = 23: store 23 % 4 = 3
// gives store:4, family name index 3, given name index (23 / 10) % 8 = 2, male because 23 is odd,
// and phone 15800000023. It also gets department 23 % 5 = 3 (guides), status 23 % 6 = 5
// (suspended), an entry date 23 days after the fixed start, and number E00034 after the ten demo
// files.
void seedScaledEmployees(SeedContext& seed) {
    if (seed.scale <= 1)
        return;
    static const QStringList families = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s,
                                         u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s};
    static const QStringList given = {u"一鸣"_s, u"思远"_s, u"雨桐"_s, u"子涵"_s,
                                      u"浩然"_s, u"梓萱"_s, u"宇航"_s, u"欣怡"_s};
    static const QStringList departments = {u"sales"_s, u"sales-1"_s, u"planning"_s, u"guides"_s,
                                            u"finance"_s};
    // "active" appears three times among six entries, so half the generated employees are active.
    static const QStringList statuses = {u"active"_s,    u"active"_s,   u"active"_s,
                                         u"probation"_s, u"resigned"_s, u"suspended"_s};
    const int base = int(demoFiles().size());
    // Unlike the demo files, these rows carry no id field, user_id or birthday.
    for (int i = 0; i < kScaledEmployees; ++i) {
        const int store = i % 4;
        const QString storeId = id(u"store:"_s + QString::number(store + 1));
        seed.records.insert(
            employees::collection(),
            {{u"employee_no"_s, u"E%1"_s.arg(base + i + 1, 5, 10, QChar(u'0'))},
             {u"name"_s, families.at(i % families.size()) + given.at((i / 10) % given.size())},
             {u"gender"_s, i % 2 ? u"male"_s : u"female"_s},
             {u"phone"_s, u"158%1"_s.arg(i, 8, 10, QChar(u'0'))},
             {u"id_card"_s, QString()},
             {u"department_id"_s, id(u"department:"_s + departments.at(i % departments.size()))},
             {u"store_ids"_s, QJsonArray{storeId}},
             {u"primary_store_id"_s, storeId},
             {u"role_id"_s, id(u"role:staff"_s)},
             {u"status"_s, statuses.at(i % statuses.size())},
             {u"entry_date"_s, QDate(2018, 1, 1).addDays(i % 3000).toString(Qt::ISODate)},
             {u"education"_s, u"本科"_s}});
    }
}

}  // namespace

// Registers the seeders with increasing numbers 51 to 53, in the order departments, employee
// files, generated employees.
void addEmployeeSeeders(SeedRegistry& seeds) {
    seeds.add(u"departments"_s, 51, seedDepartments);
    seeds.add(u"employee-files"_s, 52, seedEmployeeFiles);
    seeds.add(u"employees-scaled"_s, 53, seedScaledEmployees);
}

}  // namespace xianyue::service
