/*
 * Builds the four gift and coupon tables of a customer's detail from several sources of records.
 * Store records are first matched to the customer and then sorted by list, type and status: gifts
 * go straight into their tables, while coupons are held back. The service's acquisition, issue and
 * usage records are mapped to the same row shape, and gifts among them are left out. Each coupon
 * table is filled from the service rows first and the held store rows last. A single seen-set per
 * table keeps only the first row for each duplicate key, so a store row that repeats a service row
 * is dropped.
 */
#include "client/customers/detail/customer_benefit_rows.h"

#include "client/core/common/json_read.h"

#include <QSet>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Maps a store record into the row shape, trying each listed key in order. The time comes from
// issued_at, then used_at, then created_at. A record with no quantity counts as 1.
QJsonObject rowFromStore(const QJsonObject& record) {
    return {{u"id"_s, json::firstText(record, {u"record_id", u"id"})},
            {u"name"_s, json::firstText(record, {u"name", u"title"})},
            {u"type"_s, json::firstText(record, {u"item_type", u"type"})},
            {u"quantity"_s, json::firstNumber(record, {u"quantity"}).value_or(1)},
            {u"method"_s, json::firstText(record, {u"issue_method_text", u"issue_method"})},
            {u"time"_s, json::firstText(record, {u"issued_at", u"used_at", u"created_at"})},
            {u"order_no"_s, json::firstText(record, {u"order_no"})},
            {u"customer_id"_s, json::firstText(record, {u"customer_id"})}};
}

// Acquisition records use the service mapping. When that mapping gives no method, source or
// channel is used instead.
QJsonObject rowFromAcquisition(const QJsonObject& record) {
    QJsonObject row = benefitRowFromService(record);
    if (row.value(u"method"_s).toString().isEmpty())
        row.insert(u"method"_s, json::firstText(record, {u"source", u"channel"}));
    return row;
}

// A record that carries a customer_id matches only by that id, even when the name also matches. A
// record without one needs a non-empty customer name that is equal to its customer_name.
bool belongsTo(const QJsonObject& record, const BenefitSources& sources) {
    const QString customer = json::firstText(record, {u"customer_id"});
    if (!customer.isEmpty())
        return customer == sources.customerId;
    return !sources.customerName.isEmpty() &&
           json::firstText(record, {u"customer_name"}) == sources.customerName;
}

// Rows with an id are keyed by id alone, so the same id coming from two sources is kept once.
// Otherwise the key joins name, customer, time and quantity: for example, name A, customer c1,
// time t and quantity 2 give "row:A|c1|t|2". The prefixes stop an id key from ever equalling a
// composed key.
QString duplicateKey(const QJsonObject& row) {
    const QString id = row.value(u"id"_s).toString();
    if (!id.isEmpty())
        return u"id:"_s + id;
    return u"row:"_s + row.value(u"name"_s).toString() + u'|' +
           row.value(u"customer_id"_s).toString() + u'|' + row.value(u"time"_s).toString() + u'|' +
           QString::number(row.value(u"quantity"_s).toDouble());
}

// The first row for a key wins, so the order of calls decides which source's row is shown.
void appendUnique(QList<QJsonObject>& rows, QSet<QString>& seen, const QJsonObject& row) {
    const QString key = duplicateKey(row);
    if (seen.contains(key))
        return;
    seen.insert(key);
    rows.append(row);
}

}  // namespace

// The record_type test ignores case, so "Gift" and "GIFT" also count as gifts.
bool isGiftServiceRecord(const QJsonObject& raw) {
    return json::firstText(raw, {u"record_type"}).toLower() == u"gift";
}

QJsonObject benefitRowFromService(const QJsonObject& raw) {
    return {{u"id"_s, json::firstText(raw, {u"record_id", u"id"})},
            {u"name"_s, json::firstText(raw, {u"coupon_name", u"item_name", u"name"})},
            {u"type"_s, json::firstText(raw, {u"coupon_type", u"item_type", u"type"})},
            {u"quantity"_s, json::firstNumber(raw, {u"quantity", u"count"}).value_or(1)},
            {u"method"_s, json::firstText(raw, {u"issue_method_text", u"issue_method", u"method"})},
            {u"time"_s, json::firstText(raw, {u"issued_at", u"used_at", u"created_at"})},
            {u"order_no"_s, json::firstText(raw, {u"order_no"})},
            {u"customer_id"_s, json::firstText(raw, {u"customer_id"})}};
}

BenefitRows benefitRows(const BenefitSources& sources) {
    BenefitRows rows;
    QList<QJsonObject> storeCouponsToUse;
    QList<QJsonObject> storeCouponsUsed;
    for (const QJsonObject& record : sources.storeRecords) {
        if (!belongsTo(record, sources))
            continue;
        const QString list = record.value(u"list"_s).toString();
        const QString type = record.value(u"type"_s).toString();
        const QString status = record.value(u"status"_s).toString();
        // Only the list "issue-records" counts as issuing; every other list value is treated as
        // the collection or usage side.
        const bool issue = list == u"issue-records";
        // Gift rows skip de-duplication. Records of other types, or with statuses not named here,
        // are dropped.
        if (type == u"礼品") {
            if (issue && status == u"待领取")
                rows.giftsToCollect.append(rowFromStore(record));
            else if (!issue && (status == u"已核销" || status == u"已领取"))
                rows.giftsCollected.append(rowFromStore(record));
        } else if (type == u"优惠券") {
            if (issue && (status == u"已发放" || status == u"待使用"))
                storeCouponsToUse.append(rowFromStore(record));
            else if (!issue && status == u"已使用")
                storeCouponsUsed.append(rowFromStore(record));
        }
    }
    // One set is shared by all three sources of coupons to use, so an acquisition row beats an
    // issue row, and an issue row beats a store row with the same key.
    QSet<QString> seenToUse;
    for (const QJsonValue& value : sources.acquisitionRecords)
        appendUnique(rows.couponsToUse, seenToUse, rowFromAcquisition(value.toObject()));
    // The service's lists carry gifts as well; those belong to the gift tables.
    for (const QJsonValue& value : sources.issueRecords) {
        if (!isGiftServiceRecord(value.toObject()))
            appendUnique(rows.couponsToUse, seenToUse, benefitRowFromService(value.toObject()));
    }
    for (const QJsonObject& row : std::as_const(storeCouponsToUse))
        appendUnique(rows.couponsToUse, seenToUse, row);
    QSet<QString> seenUsed;
    for (const QJsonValue& value : sources.usageRecords) {
        if (!isGiftServiceRecord(value.toObject()))
            appendUnique(rows.couponsUsed, seenUsed, benefitRowFromService(value.toObject()));
    }
    for (const QJsonObject& row : std::as_const(storeCouponsUsed))
        appendUnique(rows.couponsUsed, seenUsed, row);
    return rows;
}

}  // namespace xianyue::customers
