/*
 * Builds the two dialogs the order list opens for one order: the detail view and the
 * payment-registration form. Both read the order's JSON through small helpers: blank text becomes
 * "-", amounts are shown as formatted yuan, and the record id comes from order_id or else id. The
 * detail payload switches its heading, subtitle and initial tab on whether the action label is the
 * settlement action. The payment form is prefilled from the order and gets its idempotency key
 * when the payload is built.
 */
#include "client/modules/page/order_action_forms.h"

#include "client/core/common/ids.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/modules/list_configuration.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {
namespace json = core::json;
namespace {

// The action label is compared against this to pick the settlement variant of the detail; any
// other label gives the plain order detail.
const QString kSettlementAction = u"最终结算"_s;

// Returns the trimmed text, or "-" when the field is missing or blank, so every shown field has
// something in it. orderDetailPayload relies on that exact "-" to leave empty tags out.
QString text(const QJsonObject& order, QStringView key) {
    const QString value = json::toText(order.value(key)).value_or(QString()).trimmed();
    return value.isEmpty() ? u"-"_s : value;
}

// The yuan value goes through core::fenFromYuan before formatting. If the field can't be read as a
// number, or the conversion gives nothing, the amount is built from 0.
QString money(const QJsonObject& order, QStringView key) {
    const double yuan = json::toNumber(order.value(key)).value_or(0);
    return core::formatFullWidthYuan(core::fenFromYuan(yuan).value_or(0));
}

QString orderId(const QJsonObject& order) {
    return json::firstText(order, {u"order_id", u"id"});
}

}  // namespace

DetailPayload orderDetailPayload(const QJsonObject& order, const QString& actionLabel) {
    // Only an exact match of the label turns on the settlement heading, subtitle and tab.
    const bool settlement = actionLabel == kSettlementAction;
    const QString tone = json::firstText(order, {u"tone"}, u"info"_s);
    DetailPayload payload;
    payload.pageKey = u"orders"_s;
    payload.title =
        text(order, u"order_no") + u" · "_s + (settlement ? u"最终结算"_s : u"订单详情"_s);
    payload.pageTitle = settlement ? u"订单最终结算"_s : u"订单详情"_s;
    const QString subtitle = json::firstText(order, {u"subtitle"});
    // Settlement has a fixed subtitle. Otherwise the order's own subtitle is used when it is not
    // empty, and the default text when it is.
    payload.subtitle = settlement ? u"订单经营结算预检、最终确认与历史版本"_s
                       : subtitle.isEmpty() ? u"订单信息、游客资料与收款登记"_s
                                            : subtitle;
    payload.actionLabel = actionLabel;
    payload.recordId = orderId(order);
    payload.tone = tone;
    // Only the three status-like fields that have a value become tags, kept in this order. A field
    // that text() turned into "-" is skipped.
    for (const QStringView key : {u"order_type", u"collection_status", u"order_status"}) {
        const QString tag = text(order, key);
        if (tag != u"-") {
            payload.tags.append(tag);
        }
    }
    payload.primaryText = u"新增收款"_s;
    payload.secondaryActions = {u"新增退款"_s};
    payload.showRecordId = false;
    payload.readOnly = false;
    // Settlement opens on the "settlement" tab. Every other label leaves this empty.
    payload.initialOrderTab = settlement ? u"settlement"_s : QString();
    // The summary repeats four fields from the sections below, and only the status carries the
    // order's tone. In those sections the paid amount is always marked success, and the pending
    // amount is marked danger only when it is above zero.
    payload.summaryFields = {
        {u"order_no"_s, u"订单编号"_s, text(order, u"order_no"), {}},
        {u"customer_name"_s, u"客户姓名"_s, text(order, u"customer_name"), {}},
        {u"total_amount"_s, u"订单金额"_s, money(order, u"total_amount"), {}},
        {u"order_status"_s, u"订单状态"_s, text(order, u"order_status"), tone},
    };
    // What the order panel shows in full; the dialog falls back to these fields without it.
    payload.sections = {
        DetailSection{
            u"订单信息"_s,
            {},
            {
                {u"order_no"_s, u"订单编号"_s, text(order, u"order_no"), {}},
                {u"order_type"_s, u"订单类型"_s, text(order, u"order_type"), {}},
                {u"order_status"_s, u"订单状态"_s, text(order, u"order_status"), tone},
                {u"collection_status"_s, u"收款状态"_s, text(order, u"collection_status"), {}},
                {u"customer_name"_s, u"客户姓名"_s, text(order, u"customer_name"), {}},
                {u"product_name"_s, u"旅游线路"_s, text(order, u"product_name"), {}},
                {u"destination"_s, u"目的地"_s, text(order, u"destination"), {}},
                {u"departure_date"_s, u"出发日期"_s, text(order, u"departure_date"), {}},
                {u"order_date"_s, u"下单时间"_s, text(order, u"order_date"), {}},
                {u"store_name"_s, u"所属门店"_s, text(order, u"store_name"), {}},
                {u"handler_name"_s, u"负责员工"_s, text(order, u"handler_name"), {}},
            }},
        DetailSection{
            u"收款概况"_s,
            {},
            {
                {u"total_amount"_s, u"订单金额"_s, money(order, u"total_amount"), {}},
                {u"paid_amount"_s, u"已收金额"_s, money(order, u"paid_amount"), u"success"_s},
                {u"remaining_amount"_s, u"待收金额"_s, money(order, u"remaining_amount"),
                 json::toNumber(order.value(u"remaining_amount"_s)).value_or(0) > 0 ? u"danger"_s
                                                                                    : QString()},
            }},
    };
    return payload;
}

ActionDialogPayload orderPaymentForm(const QJsonObject& order, const QString& pageKey,
                                     const QString& actionLabel) {
    // The fixed method list is built once. Each option uses the same string as its label and its
    // value.
    static const QStringList kMethods{u"现金"_s, u"微信"_s, u"支付宝"_s,
                                      u"刷卡"_s, u"转账"_s, u"客户余额"_s};
    QList<Option> methodOptions;
    for (const QString& method : kMethods) {
        methodOptions.append({method, method});
    }
    const QString orderMethod = json::firstText(order, {u"payment_method"});
    // A method missing from the order, or not in the list, falls back to 微信. This means the select
    // always starts on an offered option.
    const QString method = kMethods.contains(orderMethod) ? orderMethod : u"微信"_s;

    ActionDialogPayload payload;
    payload.title = u"新增收款"_s;
    payload.width = u"760px"_s;
    payload.primaryText = u"提交"_s;
    payload.pageKey = pageKey;
    payload.actionLabel = actionLabel;
    // Tags the submission as a finance action, by its kind name.
    payload.actionKind = actionKindName(ActionKind::Finance);
    payload.recordId = orderId(order);
    // One key for this form, whatever window shows it: its retries are one payment, a second
    // form on the same order is another.
    payload.idempotencyKey =
        core::makeIdempotencyKey(u"desktop-order-payment:"_s + orderId(order) + u':');
    // The amount starts at the order's total, not its remaining amount, and at 0 when the total
    // can't be read. It allows no negatives and two decimal places. The date starts with no value
    // here, and the remark is prefilled with the order's remark.
    payload.fields = {
        FormField{.key = u"amount"_s,
                  .label = u"金额"_s,
                  .type = FieldType::Number,
                  .value = QJsonValue(json::toNumber(order.value(u"total_amount"_s)).value_or(0)),
                  .min = 0.0,
                  .precision = 2},
        FormField{.key = u"record_date"_s, .label = u"日期"_s, .type = FieldType::Date},
        FormField{.key = u"payment_method"_s,
                  .label = u"支付方式"_s,
                  .type = FieldType::Select,
                  .value = QJsonValue(method),
                  .options = methodOptions},
        FormField{.key = u"ticket_no"_s,
                  .label = u"票号/流水号"_s,
                  .type = FieldType::Text,
                  .placeholder = u"请输入票号或流水号"_s},
        FormField{.key = u"remark"_s,
                  .label = u"备注"_s,
                  .type = FieldType::Textarea,
                  .placeholder = u"请输入备注"_s,
                  .value = QJsonValue(json::firstText(order, {u"remark"}))},
    };
    return payload;
}

}  // namespace xianyue::modules
