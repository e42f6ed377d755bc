/*
 * Turns a full ledger record into the texts of a printable voucher. Each field is read with key
 * fallbacks, and blanks become "-". Statuses and payment codes map to Chinese labels, and times
 * appear as Shanghai days or moments. buildVoucherSheet is the single place that combines these
 * helpers. voucherLayout separately gives the millimetre geometry for the chosen paper.
 */
#include "client/finance/finance_voucher.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// Trims before both the emptiness test and the returned text, so a value of only spaces prints as
// "-".
QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text.trimmed();
}

QString textOf(const QJsonObject& record, std::initializer_list<QStringView> keys) {
    return core::json::firstText(record, keys);
}

// Checks the shape only: "2024-13-45" also matches and passes through unchanged.
bool isDayText(const QString& text) {
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return pattern.match(text).hasMatch();
}

// Any status beyond these four, an empty one included, prints as 未知状态.
QString statusLabel(const QString& status) {
    if (status == u"pending")
        return u"待确认"_s;
    if (status == u"confirmed")
        return u"已确认"_s;
    if (status == u"rejected")
        return u"已驳回"_s;
    if (status == u"voided")
        return u"已作废"_s;
    return u"未知状态"_s;
}

// Prefers the service's own label, then the mapped code; an unknown or missing code prints as "-",
// not as the raw code.
QString methodLabelOf(const QJsonObject& record) {
    if (const QString label = textOf(record, {u"payment_method_label"}); !label.isEmpty())
        return label;
    const QString label = paymentMethodLabel(textOf(record, {u"payment_method"}));
    return label.isEmpty() ? u"-"_s : label;
}

// The alias wins over the bank name. With neither name and no masked number the result is empty,
// which the caller turns into "-".
QString accountText(const QJsonValue& value) {
    const QJsonObject account = value.toObject();
    QStringList parts;
    if (const QString name = textOf(account, {u"account_alias", u"bank_name"}); !name.isEmpty())
        parts.append(name);
    if (const QString number = textOf(account, {u"masked_account_no"}); !number.isEmpty())
        parts.append(number);
    return parts.join(u' ');
}

}  // namespace

// Exact, case-sensitive match against six codes, searched in order.
QString paymentMethodLabel(const QString& method) {
    static const QList<QPair<QString, QString>> labels = {
        {u"cash"_s, u"现金"_s},        {u"wechat"_s, u"微信支付"_s},
        {u"alipay"_s, u"支付宝"_s},    {u"bank_transfer"_s, u"银行转账"_s},
        {u"credit_card"_s, u"刷卡"_s}, {u"other"_s, u"其他"_s}};
    for (const auto& [code, label] : labels) {
        if (code == method)
            return label;
    }
    return {};
}

QString paymentMethodText(const QString& method) {
    const QString label = paymentMethodLabel(method);
    return label.isEmpty() ? method : label;
}

QString voucherDay(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty())
        return u"-"_s;
    if (isDayText(text))
        return text;
    return core::formatShanghaiDate(text);
}

QString voucherMoment(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty())
        return u"-"_s;
    if (isDayText(text))
        return text;
    return core::formatShanghaiDateTime(text);
}

VoucherSheet buildVoucherSheet(const QJsonObject& record, const QDateTime& now) {
    VoucherSheet sheet;
    // Only a type of exactly expense counts as expense; a missing or other type is treated as
    // income.
    const bool income = textOf(record, {u"type"}) != u"expense";
    const QString number = textOf(record, {u"record_id", u"id"});
    sheet.heading = u"收支凭证"_s;
    sheet.numberLine = u"凭证编号："_s + orDash(number);
    sheet.amountLabel = (income ? u"收入"_s : u"支出"_s) + u"金额"_s;
    const std::optional<double> amount = core::json::toNumber(record.value(u"amount"_s));
    // Takes the absolute value and gets the sign from the type, so an expense stored as -300 or as
    // 300 prints the same; a missing or unconvertible amount prints as zero.
    const core::Fen fen = amount ? core::fenFromYuan(std::abs(*amount)).value_or(0) : core::Fen(0);
    sheet.signedAmount = (income ? u"+¥"_s : u"-¥"_s) + core::fenToDecimalText(fen);
    sheet.fields = {
        {u"凭证编号"_s, orDash(number)},
        {u"记账日期"_s, voucherDay(textOf(record, {u"record_date"}))},
        {u"所属门店"_s, orDash(textOf(record, {u"store_name_snapshot"}))},
        {u"收支类型"_s, income ? u"收入"_s : u"支出"_s},
        {u"状态"_s, statusLabel(textOf(record, {u"status"}))},
        {u"分类"_s, orDash(textOf(record, {u"category_name"}))},
        {u"支付方式"_s, methodLabelOf(record)},
        {income ? u"收款账户"_s : u"付款账户"_s,
         orDash(accountText(record.value(income ? u"receiving_account"_s : u"payment_account"_s)))},
        {u"项目"_s, orDash(textOf(record, {u"project_name", u"product_name"}))},
        {u"团期"_s, orDash(textOf(record, {u"departure_name", u"tour_code"}))},
        {u"团期日期"_s, voucherDay(textOf(record, {u"departure_date"}))},
        {u"客户名称"_s, orDash(textOf(record, {u"customer_name", u"counterparty"}))},
        {u"订单编号"_s, orDash(textOf(record, {u"order_no"}))},
        {u"票号"_s, orDash(textOf(record, {u"ticket_no"}))},
    };
    sheet.summary = orDash(textOf(record, {u"remark", u"description"}));
    // Order receipts and everything an order created name the employee who served the order.
    const bool byEmployee = income || textOf(record, {u"source_service"}) == u"order-service";
    sheet.handlerLine =
        u"经办人："_s + orDash(textOf(record, {byEmployee ? u"employee_name" : u"operator_name"}));
    sheet.auditorLine =
        u"审核人："_s + orDash(textOf(record, {u"auditor_name", u"confirmed_by_name"}));
    sheet.createdLine = u"制单日期："_s + voucherMoment(textOf(record, {u"created_at"}));
    sheet.printedLine = u"打印时间："_s + core::formatShanghaiDateTime(now);
    return sheet;
}

// Any paper other than A5 gets the A4 geometry. The numbers add across: A5 is 20 left padding, 180
// voucher width and 10 right padding, filling the 210 page width. A4 is 25 + 260 + 12 = 297.
VoucherLayout voucherLayout(VoucherPaper paper) {
    if (paper == VoucherPaper::A5)
        return {210, 10, 10, 10, 20, 180, 124};
    return {297, 12, 12, 12, 25, 260, 182};
}

}  // namespace xianyue::finance
