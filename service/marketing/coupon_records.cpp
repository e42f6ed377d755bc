/*
 * Keeps coupon, gift and package records in one coupon_records table, with a separate table of
 * idempotency keys. Rows are read by position from kSelect into CouponRecord and written through
 * recordColumns and recordValues, whose orders must match each other and the table. listRecords
 * builds one filter from RecordPageQuery and uses it for both the total count and the page, so the
 * two always agree. toJson shapes a record for answers, naming the item id by the record's type.
 */
#include "service/marketing/coupon_records.h"

#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace xianyue::service::marketing {
namespace {

// The indexes follow the filters in whereClause and the lookups below: by customer, by coupon id,
// by parent package issue, and by item plus customer.
const QStringList kStatements = {
    u"CREATE TABLE IF NOT EXISTS coupon_records ("
    "record_id TEXT PRIMARY KEY,"
    "record_type TEXT NOT NULL,"
    "action TEXT NOT NULL,"
    "status TEXT NOT NULL,"
    "item_id TEXT NOT NULL,"
    "item_name TEXT NOT NULL,"
    "item_type TEXT NOT NULL,"
    "coupon_id TEXT NOT NULL,"
    "parent_id TEXT NOT NULL,"
    "customer_id TEXT NOT NULL,"
    "customer_name TEXT NOT NULL,"
    "quantity INTEGER NOT NULL,"
    "scene TEXT NOT NULL,"
    "order_no TEXT NOT NULL,"
    "operator_name TEXT NOT NULL,"
    "created_at TEXT NOT NULL,"
    "can_cancel INTEGER NOT NULL)"_s,
    // The tabs read a page of one action (and type) newest first and count it.
    u"CREATE INDEX IF NOT EXISTS coupon_records_by_action ON coupon_records "
    "(action, created_at DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS coupon_records_by_type ON coupon_records "
    "(action, record_type, status, created_at DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS coupon_records_by_customer ON coupon_records "
    "(customer_id, action, created_at DESC)"_s,
    u"CREATE INDEX IF NOT EXISTS coupon_records_by_coupon ON coupon_records (coupon_id)"_s,
    u"CREATE INDEX IF NOT EXISTS coupon_records_by_parent ON coupon_records (parent_id)"_s,
    u"CREATE INDEX IF NOT EXISTS coupon_records_by_item ON coupon_records "
    "(item_id, customer_id)"_s,
    u"CREATE TABLE IF NOT EXISTS coupon_idempotency ("
    "key TEXT PRIMARY KEY,"
    "created_at TEXT NOT NULL)"_s,
};

const QString kSelect =
    u"SELECT record_id, record_type, action, status, item_id, item_name, item_type, coupon_id,"
    " parent_id, customer_id, customer_name, quantity, scene, order_no, operator_name,"
    " created_at, can_cancel FROM coupon_records "_s;

// Column positions follow kSelect, so the two must change together. can_cancel is stored as 0 or
// 1.
CouponRecord readRow(const QSqlQuery& query) {
    CouponRecord record;
    record.recordId = query.value(0).toString();
    record.recordType = query.value(1).toString();
    record.action = query.value(2).toString();
    record.status = query.value(3).toString();
    record.itemId = query.value(4).toString();
    record.itemName = query.value(5).toString();
    record.itemType = query.value(6).toString();
    record.couponId = query.value(7).toString();
    record.parentId = query.value(8).toString();
    record.customerId = query.value(9).toString();
    record.customerName = query.value(10).toString();
    record.quantity = query.value(11).toInt();
    record.scene = query.value(12).toString();
    record.orderNo = query.value(13).toString();
    record.operatorName = query.value(14).toString();
    record.createdAt = query.value(15).toString();
    record.canCancel = query.value(16).toInt() != 0;
    return record;
}

QList<CouponRecord> readAll(QSqlQuery query) {
    QList<CouponRecord> rows;
    while (query.next())
        rows.append(readRow(query));
    return rows;
}

// Builds a contains-pattern for LIKE ... ESCAPE '\'. The backslash is escaped first, so the
// backslashes added for % and _ are not doubled: "50%_off" becomes "%50\%\_off%".
QString likePattern(const QString& keyword) {
    QString escaped = keyword;
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + escaped + u"%"_s;
}

// Appends one bind value per placeholder, in placeholder order, to values, which the caller passes
// unchanged to both queries. The result ends in a space so SQL can follow it directly, and it is
// empty when no filter is set.
QString whereClause(const RecordPageQuery& query, QVariantList& values) {
    QStringList terms;
    if (!query.action.isEmpty()) {
        terms.append(u"action = ?"_s);
        values.append(query.action);
    }
    if (!query.recordType.isEmpty()) {
        terms.append(u"record_type = ?"_s);
        values.append(query.recordType);
    }
    if (!query.status.isEmpty()) {
        terms.append(u"status = ?"_s);
        values.append(query.status);
    }
    if (!query.customerId.isEmpty()) {
        terms.append(u"customer_id = ?"_s);
        values.append(query.customerId);
    }
    if (!query.day.isEmpty()) {
        // created_at is "YYYY-MM-DDTHH:mm:ss+08:00": one day is a range of the text.
        terms.append(u"created_at >= ? AND created_at < ?"_s);
        // 'U' sorts just after 'T', so the range from the day up to the day followed by "U" takes
        // every time on that day and nothing from the next.
        values << query.day << query.day + u"U"_s;
    }
    if (query.itemTypesGiven) {
        QStringList marks;
        for (const QString& type : query.itemTypes) {
            marks.append(u"?"_s);
            values.append(type);
        }
        // A given but empty type list adds the condition 0, which matches no rows rather than
        // dropping the filter.
        terms.append(marks.isEmpty() ? u"0"_s : u"item_type IN ("_s + marks.join(u", "_s) + u")"_s);
    }
    // A keyword of only spaces adds no filter; otherwise it is searched in the item name, customer
    // name, order number and scene.
    const QString keyword = query.keyword.trimmed();
    if (!keyword.isEmpty()) {
        terms.append(
            u"(item_name LIKE ? ESCAPE '\\' OR customer_name LIKE ? ESCAPE '\\' OR order_no LIKE "
            "? ESCAPE '\\' OR scene LIKE ? ESCAPE '\\')"_s);
        const QString pattern = likePattern(keyword);
        values << pattern << pattern << pattern << pattern;
    }
    return terms.isEmpty() ? QString() : u"WHERE "_s + terms.join(u" AND "_s) + u" "_s;
}

}  // namespace

// Puts the record id under both "id" and "record_id". itemId appears as batch_id, gift_id or
// package_id depending on the record type, and is left out for any other type.
QJsonObject CouponRecord::toJson() const {
    QJsonObject object{{u"id"_s, recordId},
                       {u"record_id"_s, recordId},
                       {u"record_type"_s, recordType},
                       {u"action"_s, action},
                       {u"status"_s, status},
                       {u"item_name"_s, itemName},
                       {u"item_type"_s, itemType},
                       {u"customer_id"_s, customerId},
                       {u"customer_name"_s, customerName},
                       {u"quantity"_s, quantity},
                       {u"scene"_s, scene},
                       {u"order_no"_s, orderNo},
                       {u"operator_name"_s, operatorName},
                       {u"created_at"_s, createdAt},
                       {u"can_cancel"_s, canCancel}};
    if (!couponId.isEmpty())
        object.insert(u"coupon_id"_s, couponId);
    if (recordType == u"coupon")
        object.insert(u"batch_id"_s, itemId);
    else if (recordType == u"gift")
        object.insert(u"gift_id"_s, itemId);
    else if (recordType == u"package")
        object.insert(u"package_id"_s, itemId);
    if (!parentId.isEmpty())
        object.insert(u"package_issue_id"_s, parentId);
    return object;
}

void ensureCouponRecordTables(const Database& database) {
    for (const QString& statement : kStatements)
        database.run(statement);
}

RecordPage listRecords(const Database& database, const RecordPageQuery& query) {
    QVariantList values;
    const QString where = whereClause(query, values);
    RecordPage page;
    QSqlQuery count = database.run(u"SELECT COUNT(*) FROM coupon_records "_s + where, values);
    if (count.next())
        page.total = count.value(0).toLongLong();
    QVariantList pageValues = values;
    // The offset is worked out in 64 bits: page 3 with 20 per page skips 40 rows, and page 1 skips
    // none.
    pageValues << query.perPage << qint64(query.page - 1) * query.perPage;
    page.rows = readAll(database.run(
        kSelect + where + u"ORDER BY created_at DESC, record_id LIMIT ? OFFSET ?"_s, pageValues));
    return page;
}

std::optional<CouponRecord> findRecord(const Database& database, const QString& recordId) {
    QSqlQuery query = database.run(kSelect + u"WHERE record_id = ?"_s, {recordId});
    if (!query.next())
        return std::nullopt;
    return readRow(query);
}

// Only records with the issue action match, so other records that share the coupon id are ignored.
std::optional<CouponRecord> findIssuedCoupon(const Database& database, const QString& couponId) {
    QSqlQuery query =
        database.run(kSelect + u"WHERE coupon_id = ? AND action = 'issue'"_s, {couponId});
    if (!query.next())
        return std::nullopt;
    return readRow(query);
}

// Records whose parent_id is the given id, such as the records issued under one package issue.
QList<CouponRecord> childRecords(const Database& database, const QString& parentId) {
    return readAll(database.run(kSelect + u"WHERE parent_id = ?"_s, {parentId}));
}

QStringList recordColumns() {
    return {u"record_id"_s, u"record_type"_s, u"action"_s,        u"status"_s,
            u"item_id"_s,   u"item_name"_s,   u"item_type"_s,     u"coupon_id"_s,
            u"parent_id"_s, u"customer_id"_s, u"customer_name"_s, u"quantity"_s,
            u"scene"_s,     u"order_no"_s,    u"operator_name"_s, u"created_at"_s,
            u"can_cancel"_s};
}

// Values line up with recordColumns(). An empty createdAt is replaced by the current time, and
// canCancel is stored as 1 or 0.
QVariantList recordValues(const CouponRecord& r) {
    // Never a null text: NULL would break the NOT NULL columns.
    const auto text = [](const QString& value) { return value.isNull() ? u""_s : value; };
    return {text(r.recordId),     text(r.recordType),
            text(r.action),       text(r.status),
            text(r.itemId),       text(r.itemName),
            text(r.itemType),     text(r.couponId),
            text(r.parentId),     text(r.customerId),
            text(r.customerName), r.quantity,
            text(r.scene),        text(r.orderNo),
            text(r.operatorName), r.createdAt.isEmpty() ? nowText() : r.createdAt,
            r.canCancel ? 1 : 0};
}

void insertRecord(const Database& database, const CouponRecord& record) {
    database.run(u"INSERT INTO coupon_records ("_s + recordColumns().join(u", "_s) +
                     u") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                 recordValues(record));
}

void setStatus(const Database& database, const QString& recordId, const QString& status,
               bool canCancel) {
    database.run(u"UPDATE coupon_records SET status = ?, can_cancel = ? WHERE record_id = ?"_s,
                 {status, canCancel ? 1 : 0, recordId});
}

qint64 countValidIssues(const Database& database) {
    QSqlQuery query = database.run(
        u"SELECT COUNT(*) FROM coupon_records WHERE action = 'issue' AND status NOT IN "
        "('cancelled', 'expired')"_s);
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Cancelled package issues are not counted, but expired ones are, unlike in countValidIssues.
int packageIssuesOf(const Database& database, const QString& packageId, const QString& customerId) {
    QSqlQuery query = database.run(
        u"SELECT COUNT(*) FROM coupon_records WHERE item_id = ? AND customer_id = ? AND "
        "record_type = 'package' AND action = 'issue' AND status <> 'cancelled'"_s,
        {packageId, customerId});
    return query.next() ? query.value(0).toInt() : 0;
}

// Checks and records the key in one call: the first call with a key stores it and returns false,
// and every later call with that key returns true.
bool idempotencyKeySeen(const Database& database, const QString& key) {
    QSqlQuery query = database.run(u"SELECT 1 FROM coupon_idempotency WHERE key = ?"_s, {key});
    if (query.next())
        return true;
    database.run(u"INSERT INTO coupon_idempotency (key, created_at) VALUES (?, ?)"_s,
                 {key, nowText()});
    return false;
}

}  // namespace xianyue::service::marketing
