/*
 * Builds the read-only detail payload for a coupon batch row, turning raw service fields into
 * display text with the row label helpers. The same rule and available-count texts appear both in
 * the summary fields and in the sections, and every missing number reads as 0.
 */
#include "client/marketing/coupon_detail.h"

#include "client/core/common/json_read.h"
#include "client/marketing/coupon_forms.h"
#include "client/marketing/coupon_rows.h"

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

modules::DetailPayload batchDetailPayload(const QJsonObject& row) {
    modules::DetailPayload payload;
    payload.pageKey = kCouponPageKey.toString();
    payload.title = u"优惠券详情"_s;
    payload.subtitle = json::firstText(row, {u"description"});
    payload.pageTitle = rowName(row);
    payload.actionLabel = statusLabel(row);
    payload.recordId = json::firstText(row, {u"id"});
    payload.tone = u"info"_s;
    // The tag takes the row's scope text when present, else scopeLabel(row); the rule section
    // below falls back to the fixed text 全部线路 instead.
    const QString scope = json::firstText(row, {u"scope"}, scopeLabel(row));
    payload.tags = {rowTypeLabel(row), scope};
    payload.primaryText = u"关闭"_s;
    payload.readOnly = true;
    // The rule and available texts are computed once so that the summary and the sections always
    // show the same values.
    const QString rule = ruleText(row);
    const QString available =
        countText(json::firstNumber(row, {u"available_quantity"}).value_or(0));
    payload.summaryFields = {{u"type"_s, u"券类型"_s, rowTypeLabel(row), {}},
                             {u"rule"_s, u"优惠规则"_s, rule, {}},
                             {u"available"_s, u"可发放数量"_s, available, {}}};
    // There are three sections: the rule and threshold, stock and validity, then the description.
    // A missing validity period shows as "-".
    payload.sections = {
        {u"优惠规则"_s,
         {},
         {{u"type"_s, u"券类型"_s, rowTypeLabel(row), {}},
          {u"rule"_s, u"优惠金额/折扣"_s, rule, {}},
          {u"threshold"_s,
           u"订单门槛"_s,
           amountText(json::firstNumber(row, {u"min_order_amount"}).value_or(0)),
           {}},
          {u"scope"_s, u"适用线路"_s, json::firstText(row, {u"scope"}, u"全部线路"_s), {}}}},
        {u"库存与有效期"_s,
         {},
         {{u"total"_s,
           u"创建数量"_s,
           countText(json::firstNumber(row, {u"total_count"}).value_or(0)),
           {}},
          {u"available"_s, u"可发放数量"_s, available, {}},
          {u"period"_s, u"有效期"_s, json::firstText(row, {u"validity_period"}, u"-"_s), {}},
          {u"status"_s, u"状态"_s, statusLabel(row), {}}}},
        {u"说明"_s,
         {},
         {{u"description"_s, u"说明"_s, json::firstText(row, {u"description"}), {}}}}};
    return payload;
}

}  // namespace xianyue::marketing
