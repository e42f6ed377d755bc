/*
 * Reads the service's JSON for base-cost sheets, sheet lists, allocation pages and previews into
 * the record structs. It also maps status codes to shown labels and tones. Every reader goes
 * through the same helpers, so a missing or non-integer count reads as 0 instead of failing.
 * Amounts stay as the text sent, for BaseCostAmount to parse later. Several fields accept an
 * alternative key, such as pool_id or id.
 */
#include "client/tours/base_cost_record.h"

#include "client/core/common/json_read.h"

#include <QHash>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::tours {
namespace {

namespace json = core::json;

// Passes the alternative keys, in the order listed, to json::firstText.
QString textOf(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return json::firstText(object, keys);
}

// Amounts keep their text as sent (numbers written in their plain form).
QString amountOf(const QJsonObject& object, QStringView key) {
    return textOf(object, {key});
}

int intOf(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    // Gives 0 when no key is present or the value does not convert to an integer; wider values are
    // narrowed to int.
    const std::optional<QJsonValue> value = json::firstPresent(object, keys);
    return value ? int(json::toInteger(*value).value_or(0)) : 0;
}

QList<AllocationRow> allocationRowsOf(const QJsonValue& value) {
    QList<AllocationRow> rows;
    for (const QJsonValue& entry : json::toArray(value)) {
        const QJsonObject row = json::toObject(entry);
        AllocationRow read;
        read.orderId = textOf(row, {u"order_id"});
        read.orderNo = textOf(row, {u"order_no"});
        read.customerName = textOf(row, {u"customer_name_snapshot", u"customer_name"});
        read.status = textOf(row, {u"status"});
        read.createdAt = textOf(row, {u"created_at"});
        // Each order row carries its per-item shares as category name and allocated amount text,
        // in the order sent.
        for (const QJsonValue& share : json::toArray(row.value(u"item_allocations"_s))) {
            const QJsonObject shareObject = json::toObject(share);
            read.itemAllocations.append({textOf(shareObject, {u"category_name"}),
                                         amountOf(shareObject, u"allocated_amount")});
        }
        rows.append(read);
    }
    return rows;
}

}  // namespace

BaseCostSheet readBaseCostSheet(const QJsonObject& object) {
    BaseCostSheet sheet;
    sheet.poolId = textOf(object, {u"pool_id", u"id"});
    sheet.poolNo = textOf(object, {u"pool_no"});
    sheet.status = textOf(object, {u"status"});
    const std::optional<QJsonValue> version = json::firstPresent(object, {u"version"});
    // A missing or non-integer version reads as 0.
    sheet.version = version ? json::toInteger(*version).value_or(0) : 0;
    sheet.remark = textOf(object, {u"remark"});
    for (const QJsonValue& entry : json::toArray(object.value(u"items"_s))) {
        const QJsonObject item = json::toObject(entry);
        sheet.items.append({textOf(item, {u"item_id", u"id"}), textOf(item, {u"category_name"}),
                            amountOf(item, u"amount"), textOf(item, {u"remark"}),
                            intOf(item, {u"sort"})});
    }
    const std::optional<QJsonValue> total = json::firstPresent(object, {u"items_total"});
    // A present items_total that converts to an integer wins, even when it is 0. Otherwise the
    // count of items read is used: 3 items and no items_total give 3.
    sheet.itemsTotal =
        total && json::toInteger(*total) ? int(*json::toInteger(*total)) : int(sheet.items.size());
    sheet.totalAmount = amountOf(object, u"total_amount");
    sheet.currentRunNo = intOf(object, {u"current_run_no"});
    sheet.currentOrderCount = intOf(object, {u"current_order_count"});
    sheet.confirmedAt = textOf(object, {u"confirmed_at"});
    for (const QJsonValue& entry : json::toArray(object.value(u"runs"_s))) {
        const QJsonObject run = json::toObject(entry);
        sheet.runs.append({intOf(run, {u"run_no"}), textOf(run, {u"status"}),
                           intOf(run, {u"order_count"}), amountOf(run, u"total_amount"),
                           amountOf(run, u"allocated_total"), textOf(run, {u"order_fingerprint"}),
                           textOf(run, {u"confirmed_at"})});
    }
    return sheet;
}

SheetListPage readSheetListPage(const QJsonObject& object) {
    SheetListPage page;
    for (const QJsonValue& entry : json::toArray(object.value(u"data"_s))) {
        const QJsonObject row = json::toObject(entry);
        BaseCostSheetRow read;
        read.poolId = textOf(row, {u"pool_id", u"id"});
        read.poolNo = textOf(row, {u"pool_no"});
        read.totalAmount = amountOf(row, u"total_amount");
        if (const std::optional<QJsonValue> count =
                json::firstPresent(row, {u"item_count", u"items_count"})) {
            if (const std::optional<qint64> number = json::toInteger(*count))
                read.itemCount = int(*number);
        }
        read.currentOrderCount = intOf(row, {u"current_order_count"});
        read.currentRunNo = intOf(row, {u"current_run_no"});
        read.status = textOf(row, {u"status"});
        read.settlementReferenced = json::isSet(row.value(u"is_settlement_referenced"_s));
        read.createdByName = textOf(row, {u"created_by_name", u"created_by"});
        read.createdAt = textOf(row, {u"created_at"});
        page.rows.append(read);
    }
    page.total = intOf(object, {u"total"});
    return page;
}

AllocationPage readAllocationPage(const QJsonObject& object) {
    return {allocationRowsOf(object.value(u"data"_s)), intOf(object, {u"total"})};
}

AllocationPreview readAllocationPreview(const QJsonObject& object) {
    AllocationPreview preview;
    preview.eligibleOrderCount = intOf(object, {u"eligible_order_count"});
    preview.totalAmount = amountOf(object, u"total_amount");
    preview.version = intOf(object, {u"version"});
    preview.orderFingerprint = textOf(object, {u"order_fingerprint"});
    preview.previewToken = textOf(object, {u"preview_token"});
    // The preview's rows come from a nested allocation_page object, read like any allocation page.
    preview.page = readAllocationPage(json::toObject(object.value(u"allocation_page"_s)));
    return preview;
}

ReallocationPreview readReallocationPreview(const QJsonObject& object) {
    return {json::isSet(object.value(u"is_stale"_s)), intOf(object, {u"current_order_count"}),
            intOf(object, {u"eligible_order_count"}), intOf(object, {u"version"}),
            textOf(object, {u"order_fingerprint"}),   textOf(object, {u"preview_token"})};
}

SettlementImpact readSettlementImpact(const QJsonObject& object) {
    return {json::isSet(object.value(u"has_settled_impact"_s)), textOf(object, {u"reason"})};
}

QString sheetStatusLabel(const QString& status) {
    if (status == u"draft")
        return u"草稿"_s;
    if (status == u"active")
        return u"已生效"_s;
    if (status == u"stale")
        return u"待重新分摊"_s;
    if (status == u"voided")
        return u"已作废"_s;
    // Unknown statuses show "-".
    return u"-"_s;
}

QString sheetStatusTone(const QString& status) {
    if (status == u"active")
        return u"success"_s;
    if (status == u"stale")
        return u"warn"_s;
    if (status == u"voided")
        return u"danger"_s;
    // Draft and unknown statuses both get the "info" tone.
    return u"info"_s;
}

QString allocationOrderStatusLabel(const QString& status) {
    // The table is built once, on the first call. Unknown codes are shown as sent, and an empty
    // code shows "-".
    static const QHash<QString, QString> labels = {
        {u"pending"_s, u"待处理"_s},   {u"confirmed"_s, u"已确认"_s}, {u"completed"_s, u"已完成"_s},
        {u"cancelled"_s, u"已取消"_s}, {u"revoked"_s, u"已撤销"_s},   {u"refunded"_s, u"已退款"_s}};
    if (status.isEmpty())
        return u"-"_s;
    return labels.value(status, status);
}

QString runLabel(int runNo) {
    // Run 3 shows "V3"; zero or a negative number shows "-".
    return runNo > 0 ? u"V"_s + QString::number(runNo) : u"-"_s;
}

QString baseCostTimeText(const QString& text) {
    if (text.trimmed().isEmpty())
        return u"-"_s;
    QString shown = text.trimmed();
    shown.replace(u'T', u' ');
    // For an ISO-style text, the T separator becomes a space and 19 characters are kept: the date
    // and the time to the second, without any fraction or zone suffix.
    return shown.left(19);
}

}  // namespace xianyue::tours
