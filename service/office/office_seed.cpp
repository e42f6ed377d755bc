/*
 * Fills the record store with demo office data: enabled system approval types, six approval
 * requests spread over pending, approved, rejected and cancelled, leave quotas for the current
 * year per demo user, and three recent work reports. Each seeder writes through seed.records into
 * its own collection. Requests, quotas and reports point at users and types through ids derived
 * from usernames and codes, so no seeder has to look up another's records. addOfficeSeeders hands
 * the four seeders to the registry under a name and a number each.
 */
#include "service/office/office_data.h"
#include "service/office/office_routes.h"
#include "service/seed/seed_registry.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using namespace office;

// Derives a user's id from "user:" plus the username through SeedContext::stableId; requests,
// quotas and reports all call it with the same demo usernames, so their applicant and owner ids
// agree.
QString userId(const QString& username) {
    return SeedContext::stableId(u"user:"_s + username);
}

// Same scheme for approval types with the "approval-type:" prefix: a request's type_id is the same
// id the type row with that code gets, because both come from typeId(code).
QString typeId(const QString& code) {
    return SeedContext::stableId(u"approval-type:"_s + code);
}

void seedApprovalTypes(SeedContext& seed) {
    // Each tuple is code, display name and sort key; the sort keys step by ten, from 10 for leave
    // to 50 for tour costs.
    const QList<std::tuple<QString, QString, int>> types = {
        {u"leave"_s, u"请假申请"_s, 10},         {u"reimbursement"_s, u"费用报销"_s, 20},
        {u"purchase"_s, u"采购申请"_s, 30},      {u"refund"_s, u"退款申请"_s, 40},
        {u"tour_cost"_s, u"团队成本申请"_s, 50},
    };
    for (const auto& [code, name, sort] : types)
        seed.records.insert(approvalTypesCollection(), {{u"id"_s, typeId(code)},
                                                        {u"name"_s, name},
                                                        {u"code"_s, code},
                                                        {u"sort"_s, sort},
                                                        {u"is_enabled"_s, true},
                                                        {u"is_system"_s, true}});
}

// One demo approval request, filled in field order by the aggregate initializers below; amount
// decides its kind, since money requests carry an amount above zero and leave requests carry zero
// with the leave fields set.
struct DemoRequest {
    QString number;
    QString type;
    QString typeName;
    QString user;
    QString name;
    QString title;
    QString status;
    double amount;
    QString leaveKind;
    QString start;
    QString end;
    int days;
    QString remark;
};

void seedApprovalRequests(SeedContext& seed) {
    // Leave dates are built on the current year, so the two leave requests always fall in this
    // year; days is given in the data, not counted from the dates.
    const QString year = QString::number(QDate::currentDate().year());
    const QList<DemoRequest> requests = {
        {u"SP0001"_s,
         u"leave"_s,
         u"请假申请"_s,
         u"staff"_s,
         u"许知夏"_s,
         u"年假申请（带团后调休）"_s,
         u"pending"_s,
         0,
         u"年假"_s,
         year + u"-10-08"_s,
         year + u"-10-09"_s,
         2,
         {}},
        {u"SP0002"_s,
         u"reimbursement"_s,
         u"费用报销"_s,
         u"staff"_s,
         u"许知夏"_s,
         u"客户答谢会场地费用报销"_s,
         u"pending"_s,
         1280,
         {},
         {},
         {},
         0,
         {}},
        {u"SP0003"_s,
         u"reimbursement"_s,
         u"费用报销"_s,
         u"manager"_s,
         u"周映川"_s,
         u"滨江店宣传物料报销"_s,
         u"approved"_s,
         5600,
         {},
         {},
         {},
         0,
         u"票据齐全，同意报销"_s},
        {u"SP0004"_s,
         u"purchase"_s,
         u"采购申请"_s,
         u"planner"_s,
         u"顾远帆"_s,
         u"计调部打印机采购"_s,
         u"rejected"_s,
         2399,
         {},
         {},
         {},
         0,
         u"请补充三家比价单"_s},
        {u"SP0005"_s, u"leave"_s, u"请假申请"_s, u"staff"_s, u"许知夏"_s, u"事假（家中有事）"_s,
         u"approved"_s, 0, u"事假"_s, year + u"-03-02"_s, year + u"-03-02"_s, 1, u"同意"_s},
        {u"SP0006"_s,
         u"refund"_s,
         u"退款申请"_s,
         u"manager"_s,
         u"周映川"_s,
         u"黄山三日游客户退团退款"_s,
         u"cancelled"_s,
         860,
         {},
         {},
         {},
         0,
         {}},
    };
    for (const DemoRequest& demo : requests) {
        // content repeats the applicant, description and approver of the record; purchase requests
        // get one department and every other type the other.
        QJsonObject content{
            {u"applicant_id"_s, userId(demo.user)},
            {u"applicant_name"_s, demo.name},
            {u"department"_s, demo.type == u"purchase"_s ? u"计调部"_s : u"销售部"_s},
            {u"description"_s, demo.title + u"，详见附件说明。"_s},
            {u"approver_name"_s, u"林望舒"_s}};
        QJsonObject record{{u"request_no"_s, demo.number},
                           {u"title"_s, demo.title},
                           {u"type_id"_s, typeId(demo.type)},
                           {u"type_name"_s, demo.typeName},
                           {u"type_code"_s, demo.type},
                           {u"applicant_id"_s, userId(demo.user)},
                           {u"applicant_name"_s, demo.name},
                           {u"approver_name"_s, u"林望舒"_s},
                           {u"status"_s, demo.status},
                           {u"description"_s, demo.title + u"，详见附件说明。"_s},
                           {u"approval_remark"_s, demo.remark},
                           {u"attachments"_s, QJsonArray()}};
        // The amount picks the content shape: SP0002 with 1280 gets amount on both content and
        // record, while SP0001 with 0 gets leave type, dates, days and a handover person on
        // content only.
        if (demo.amount > 0) {
            content.insert(u"amount"_s, demo.amount);
            record.insert(u"amount"_s, demo.amount);
        } else {
            content.insert(u"leave_type"_s, demo.leaveKind);
            content.insert(u"start_date"_s, demo.start);
            content.insert(u"end_date"_s, demo.end);
            content.insert(u"leave_days"_s, demo.days);
            content.insert(u"handover_user_name"_s, u"周映川"_s);
        }
        record.insert(u"content"_s, content);
        // The older requests carry no history of their own: the client tells their steps.
        seed.records.insert(approvalRequestsCollection(), record);
    }
}

void seedLeaveQuotas(SeedContext& seed) {
    const int year = QDate::currentDate().year();
    // Five users times three leave types give fifteen quota rows for the current year: 10 annual,
    // 5 sick and 3 personal days for each user.
    for (const QString& user : {u"admin"_s, u"manager"_s, u"staff"_s, u"finance"_s, u"planner"_s}) {
        for (const auto& [type, days] : {std::pair{u"annual"_s, 10.0}, std::pair{u"sick"_s, 5.0},
                                         std::pair{u"personal"_s, 3.0}})
            seed.records.insert(leaveQuotasCollection(), {{u"user_id"_s, userId(user)},
                                                          {u"year"_s, year},
                                                          {u"type"_s, type},
                                                          {u"total_days"_s, days}});
    }
}

void seedWorkReports(SeedContext& seed) {
    const QDate today = QDate::currentDate();
    const QList<std::tuple<QString, QString, QString, QString, QString>> reports = {
        {u"staff"_s, u"许知夏"_s, u"daily"_s, u"许知夏日报"_s,
         u"回访 6 位意向客户，完成 2 单云南六日游报名。"_s},
        {u"manager"_s, u"周映川"_s, u"weekly"_s, u"滨江店周报"_s,
         u"本周门店收客 18 单，新增会员 9 位；宣传物料已到店。"_s},
        {u"planner"_s, u"顾远帆"_s, u"daily"_s, u"顾远帆日报"_s,
         u"核对黄山团期房态，确认地接报价。"_s},
    };
    // offset is post-incremented per report, so the three reports are dated today, yesterday and
    // the day before, in list order.
    int offset = 0;
    for (const auto& [user, name, type, title, summary] : reports) {
        seed.records.insert(workReportsCollection(),
                            {{u"type"_s, type},
                             {u"report_date"_s, today.addDays(-offset++).toString(Qt::ISODate)},
                             {u"title"_s, title},
                             {u"work_summary"_s, summary},
                             {u"content"_s, summary},
                             {u"plan"_s, u"继续跟进重点客户。"_s},
                             {u"issues"_s, QString()},
                             {u"user_id"_s, userId(user)},
                             {u"username"_s, name},
                             {u"status"_s, u"submitted"_s}});
    }
}

}  // namespace

void addOfficeSeeders(SeedRegistry& seeds) {
    // Types take 200 and requests 201; the requests never read the type rows, since typeId
    // computes the ids on its own.
    seeds.add(u"approval-types"_s, 200, seedApprovalTypes);
    seeds.add(u"approval-requests"_s, 201, seedApprovalRequests);
    seeds.add(u"leave-quotas"_s, 202, seedLeaveQuotas);
    seeds.add(u"work-reports"_s, 203, seedWorkReports);
}

}  // namespace xianyue::service
