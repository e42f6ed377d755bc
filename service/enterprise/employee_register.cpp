/*
 * Reads the employee register: pages of employee records filtered in SQL over their JSON bodies,
 * single records, the department, store and role names used to present them, and the next employee
 * number. whereOf builds the WHERE clause and its bound values together, so list can use both for
 * the count and then append the paging values. present joins a stored record with a Lookups taken
 * once per answer and with its login account read from the users table.
 */
#include "service/enterprise/employee_register.h"

#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service::employees {
namespace {

// Backslashes are doubled first, so the backslashes added for % and _ are not doubled again;
// "5%_a" becomes "%5\%\_a%", which with ESCAPE '\' matches the keyword literally anywhere in the
// text.
QString likePattern(const QString& keyword) {
    QString escaped = keyword;
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + escaped + u"%"_s;
}

// Each placeholder's value is appended to values in the order its ? appears, and callers append
// further values only after this. Field names come from literals, never from the filter, so only
// values are bound.
QString whereOf(const EmployeeFilter& filter, QVariantList& values) {
    QString sql = u"WHERE collection = ?"_s;
    values.append(collection());
    const auto field = [](const char16_t* name) {
        return u"json_extract(body, '$."_s + QString::fromUtf16(name) + u"')"_s;
    };
    if (const QString name = filter.name.trimmed(); !name.isEmpty()) {
        sql += u" AND ("_s + field(u"name") + u" LIKE ? ESCAPE '\\' OR "_s + field(u"phone") +
               u" LIKE ? ESCAPE '\\' OR "_s + field(u"employee_no") + u" LIKE ? ESCAPE '\\')"_s;
        values << likePattern(name) << likePattern(name) << likePattern(name);
    }
    if (!filter.departmentId.isEmpty()) {
        sql += u" AND "_s + field(u"department_id") + u" = ?"_s;
        values << filter.departmentId;
    }
    if (!filter.roleId.isEmpty()) {
        sql += u" AND "_s + field(u"role_id") + u" = ?"_s;
        values << filter.roleId;
    }
    // A store matches as the primary store or as any entry of the store_ids array, read with
    // json_each.
    if (!filter.storeId.isEmpty()) {
        sql += u" AND ("_s + field(u"primary_store_id") +
               u" = ? OR EXISTS (SELECT 1 FROM json_each(body, '$.store_ids') WHERE value = ?))"_s;
        values << filter.storeId << filter.storeId;
    }
    // The filter is normalised like stored statuses, so "离职" finds resigned records and an unknown
    // word finds active ones.
    if (!filter.status.isEmpty()) {
        sql += u" AND "_s + field(u"status") + u" = ?"_s;
        values << normalisedStatus(filter.status);
    }
    // Both sides are cut to their first ten characters, the YYYY-MM-DD day, so a stored date with
    // a time still falls inside its end day and the range stays inclusive.
    if (!filter.startDate.isEmpty()) {
        sql += u" AND substr("_s + field(u"entry_date") + u", 1, 10) >= ?"_s;
        values << filter.startDate.left(10);
    }
    if (!filter.endDate.isEmpty()) {
        sql += u" AND substr("_s + field(u"entry_date") + u", 1, 10) <= ?"_s;
        values << filter.endDate.left(10);
    }
    return sql;
}

// Text that is not a JSON object gives an empty object.
QJsonObject parse(const QVariant& text) {
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

}  // namespace

// Case and surrounding blanks are ignored; any other value, the empty one included, becomes
// active.
QString normalisedStatus(const QString& status) {
    const QString code = status.trimmed().toLower();
    if (code == u"probation"_s || code == u"试用期"_s)
        return u"probation"_s;
    if (code == u"resigned"_s || code == u"leave"_s || code == u"离职"_s)
        return u"resigned"_s;
    if (code == u"suspended"_s || code == u"停职"_s)
        return u"suspended"_s;
    return u"active"_s;
}

EmployeePage EmployeeRegister::list(const EmployeeFilter& filter, int page, int perPage) const {
    QVariantList values;
    const QString where = whereOf(filter, values);
    EmployeePage result;
    QSqlQuery count = m_db.run(u"SELECT COUNT(*) FROM records "_s + where, values);
    // The count binds the filter values alone, before the paging values are appended.
    result.total = count.next() ? count.value(0).toLongLong() : 0;
    // Offset in 64 bits: page 3 with 20 per page gives LIMIT 20 OFFSET 40.
    values << perPage << qint64(page - 1) * perPage;
    QSqlQuery rows = m_db.run(
        u"SELECT body FROM records "_s + where + u" ORDER BY seq LIMIT ? OFFSET ?"_s, values);
    while (rows.next())
        result.rows.append(parse(rows.value(0)));
    return result;
}

std::optional<QJsonObject> EmployeeRegister::find(const QString& id) const {
    return m_records.find(collection(), id);
}

Lookups EmployeeRegister::lookups() const {
    Lookups lookups;
    for (const QJsonObject& department : m_records.all(departmentsCollection()))
        lookups.departmentNames.insert(department.value(u"id"_s).toString(),
                                       department.value(u"name"_s).toString());
    for (const QJsonObject& store : m_records.all(collection_names::stores()))
        lookups.storeNames.insert(store.value(u"id"_s).toString(),
                                  store.value(u"store_name"_s).toString());
    for (const QJsonObject& role : m_records.all(collection_names::roles()))
        lookups.roles.insert(role.value(u"id"_s).toString(), role);
    return lookups;
}

QJsonObject EmployeeRegister::present(const QJsonObject& stored, const Lookups& lookups) const {
    QJsonObject employee = stored;
    const QString id = stored.value(u"id"_s).toString();
    employee.insert(u"employee_id"_s, id);
    employee.insert(u"employee_name"_s, stored.value(u"name"_s));
    employee.insert(u"real_name"_s, stored.value(u"name"_s));
    employee.insert(u"department_name"_s,
                    lookups.departmentNames.value(stored.value(u"department_id"_s).toString()));
    const QString primary = stored.value(u"primary_store_id"_s).toString();
    employee.insert(u"primary_store_name"_s, lookups.storeNames.value(primary));
    employee.insert(u"store_id"_s, primary);
    QJsonArray storeNames;
    for (const QJsonValue storeId : stored.value(u"store_ids"_s).toArray())
        storeNames.append(lookups.storeNames.value(storeId.toString()));
    employee.insert(u"store_names"_s, storeNames);
    employee.insert(u"employee_status"_s, stored.value(u"status"_s));
    employee.remove(u"user_id"_s);
    const QString userId = stored.value(u"user_id"_s).toString();
    QString roleId = stored.value(u"role_id"_s).toString();
    // user_id was removed above and comes back only when its account row exists, so a record
    // pointing at a missing account shows no account members at all.
    if (!userId.isEmpty()) {
        QSqlQuery user = m_db.run(
            u"SELECT username, status, is_root, role_id FROM users WHERE user_id = ?"_s, {userId});
        if (user.next()) {
            employee.insert(u"user_id"_s, userId);
            employee.insert(u"username"_s, user.value(0).toString());
            employee.insert(u"account_status"_s, user.value(1).toString());
            employee.insert(u"is_root"_s, user.value(2).toInt() != 0);
            // The account's role decides what the employee may do once signed in.
            roleId = user.value(3).toString();
        }
    }
    // is_root is always present in the answer, false without an account.
    if (!employee.contains(u"is_root"_s))
        employee.insert(u"is_root"_s, false);
    employee.insert(u"role_id"_s, roleId);
    // An unknown or empty role id gives an empty code and name.
    const QJsonObject role = lookups.roles.value(roleId);
    employee.insert(u"role_code"_s, role.value(u"code"_s).toString());
    employee.insert(u"role_name"_s, role.value(u"name"_s).toString());
    return employee;
}

QString EmployeeRegister::nextEmployeeNo() const {
    // Takes the largest number after the first character of the E-numbers; SQLite's LIKE ignores
    // ASCII case, so numbers starting with e count too. With none, MAX is NULL and reads as 0.
    QSqlQuery row = m_db.run(
        u"SELECT MAX(CAST(substr(json_extract(body, '$.employee_no'), 2) AS INTEGER)) FROM records "
        "WHERE collection = ? AND json_extract(body, '$.employee_no') LIKE 'E%'"_s,
        {collection()});
    const qint64 last = row.next() ? row.value(0).toLongLong() : 0;
    // Padded to five digits: after E00042 comes E00043, and past 99999 the number simply grows
    // longer.
    return u"E%1"_s.arg(last + 1, 5, 10, QChar(u'0'));
}

bool EmployeeRegister::phoneTaken(const QString& phone, const QString& exceptId) const {
    // An empty phone is never reported as taken and is not looked up.
    return !phone.isEmpty() && m_records.hasValue(collection(), u"phone"_s, phone, exceptId);
}

}  // namespace xianyue::service::employees
