/*
 * Turns raw coupon and gift records from the service into the normalised JSON shape the customer
 * detail lists use, and builds sample records from the customer-coupons module.
 * normalizeBenefitRecord derives the type, status label and tone from the record type, the list
 * the record was loaded into, and the lowercased service status. isRedeemableGift compares the
 * list, type and status members against those same labels.
 */
#include "client/marketing/benefit_record.h"

#include "client/core/common/json_read.h"
#include "client/modules/module_catalogue.h"
#include "client/modules/module_definition.h"

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// kGift and kCoupon are the type labels written by normalizeBenefitRecord and compared by
// isRedeemableGift.
const QString kGift = u"礼品"_s;
const QString kCoupon = u"优惠券"_s;

// A usage-list record is always taken or used, whatever its service status. In other lists,
// cancelled wins, then expired, then any of redeemed, used or completed. Anything else, including
// an empty status, counts as waiting; for example, an issue-list coupon with status "expired" gets
// 已过期.
QString statusLabel(QStringView list, bool gift, const QString& serviceStatus) {
    if (list == kUsageRecordsList)
        return gift ? u"已领取"_s : u"已使用"_s;
    if (serviceStatus == u"cancelled")
        return u"已撤销"_s;
    if (serviceStatus == u"expired")
        return u"已过期"_s;
    if (serviceStatus == u"redeemed" || serviceStatus == u"used" || serviceStatus == u"completed")
        return gift ? u"已领取"_s : u"已使用"_s;
    return gift ? u"待领取"_s : u"待使用"_s;
}

// Tone ignores the service status: usage records are success, other gifts warn, other coupons
// info.
QString toneOf(QStringView list, bool gift) {
    if (list == kUsageRecordsList)
        return u"success"_s;
    return gift ? u"warn"_s : u"info"_s;
}

}  // namespace

QJsonObject normalizeBenefitRecord(const QJsonObject& raw, QStringView list,
                                   const QString& customerId) {
    const QString id = json::firstText(raw, {u"record_id", u"id"});
    // Only a record_type of gift, in any case, makes a gift; every other or missing type is a
    // coupon.
    const bool gift = json::firstText(raw, {u"record_type"}).toLower() == u"gift";
    // The status is lowercased so that statusLabel's comparisons ignore case.
    const QString serviceStatus = json::firstText(raw, {u"status"}).toLower();
    QString customer = json::firstText(raw, {u"customer_id"});
    if (customer.isEmpty())
        customer = customerId;
    const QString name = json::firstText(raw, {u"item_name"});
    // id and record_id carry the same value, and name and title carry the same item name.
    return {{u"id"_s, id},
            {u"record_id"_s, id},
            {u"type"_s, gift ? kGift : kCoupon},
            {u"status"_s, statusLabel(list, gift, serviceStatus)},
            {u"service_status"_s, serviceStatus},
            {u"name"_s, name},
            {u"title"_s, name},
            {u"subtitle"_s, json::firstText(raw, {u"scene"})},
            {u"customer_id"_s, customer},
            {u"customer_name"_s, json::firstText(raw, {u"customer_name"})},
            {u"quantity"_s, json::firstNumber(raw, {u"quantity"}).value_or(0)},
            {u"list"_s, list.toString()},
            {u"tone"_s, toneOf(list, gift)}};
}

QList<QJsonObject> sampleBenefitRecords() {
    QList<QJsonObject> records;
    // Without the module, the list of samples is empty.
    const modules::ModuleDefinition* module = modules::findModule(u"customer-coupons");
    if (!module)
        return records;
    for (const QJsonObject& sample : module->rows) {
        // A sample keeps all its own members; only id, record_id and name are added, taken from
        // record_id or id and from name or title.
        QJsonObject record = sample;
        const QString id = json::firstText(sample, {u"record_id", u"id"});
        record.insert(u"id"_s, id);
        record.insert(u"record_id"_s, id);
        record.insert(u"name"_s, json::firstText(sample, {u"name", u"title"}));
        records.append(record);
    }
    return records;
}

bool isRedeemableGift(const QJsonObject& record) {
    return record.value(u"list").toString() == kIssueRecordsList &&
           record.value(u"type").toString() == kGift &&
           record.value(u"status").toString() == u"待领取";
}

}  // namespace xianyue::marketing
