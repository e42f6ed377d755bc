/*
 * Turns raw order JSON into display text for the order detail. Missing values read "-", and money
 * goes through fen to the full-width yuan format. Date texts are cut to fixed prefixes, and codes
 * map to labels through per-vocabulary tables of code aliases. Identity, mobile and account
 * numbers are masked by shape, and account snapshots are joined into one line. List helpers pull
 * the order's object lists and the selected fee packages, looking in the order's items when the
 * top level has none.
 */
#include "client/orders/detail/order_detail_format.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/orders/order_record.h"
#include "client/orders/order_vocabularies.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace json = core::json;

namespace {

using Table = QList<std::pair<QStringList, QString>>;

// Each entry lists lowercase aliases sharing one label; vocabularyLabel scans entries in order and
// takes the first that contains the code.
const Table& tableOf(Vocabulary vocabulary) {
    static const QHash<Vocabulary, Table> tables = {
        {Vocabulary::OrderStatus,
         {{{u"pending"_s}, u"待确认"_s},
          {{u"confirmed"_s}, u"已确认"_s},
          {{u"reserved"_s, u"reservation"_s}, u"已预留"_s},
          {{u"deposit_paid"_s}, u"已付定金"_s},
          {{u"partial_paid"_s, u"partially_paid"_s}, u"部分收款"_s},
          {{u"paid"_s}, u"已付款"_s},
          {{u"full_paid"_s}, u"已付全款"_s},
          {{u"completed"_s}, u"已完成"_s},
          {{u"cancelled"_s, u"canceled"_s}, u"已取消"_s},
          {{u"refunded"_s}, u"已退款"_s},
          {{u"closed"_s}, u"已关闭"_s}}},
        {Vocabulary::CollectionStatus,
         {{{u"unpaid"_s}, u"未收款"_s},
          {{u"deposit"_s, u"deposit_paid"_s}, u"已登记定金"_s},
          {{u"partial"_s, u"partial_paid"_s, u"partially_paid"_s}, u"部分收款"_s},
          {{u"paid"_s, u"full"_s, u"full_paid"_s}, u"已收全款"_s}}},
        {Vocabulary::PaymentMethod,
         {{{u"cash"_s}, u"现金"_s},
          {{u"wechat"_s, u"wechat_pay"_s}, u"微信支付"_s},
          {{u"alipay"_s}, u"支付宝"_s},
          {{u"credit_card"_s}, u"刷卡"_s},
          {{u"bank_transfer"_s, u"bank"_s}, u"银行转账"_s},
          {{u"online_qr"_s}, u"线上支付"_s},
          {{u"other"_s}, u"其他"_s},
          {{u"customer_balance"_s, u"balance"_s}, u"客户余额"_s},
          {{u"mixed"_s}, u"混合支付"_s},
          {{u"balance_mixed"_s}, u"余额 + 其他方式"_s}}},
        {Vocabulary::RefundMethod,
         {{{u"original"_s, u"original_route"_s}, u"原路退回"_s},
          {{u"wechat"_s}, u"微信退款"_s},
          {{u"alipay"_s}, u"支付宝退款"_s},
          {{u"bank_transfer"_s}, u"银行退款"_s},
          {{u"cash"_s}, u"现金退款"_s},
          {{u"other"_s}, u"其他方式"_s},
          {{u"customer_balance"_s, u"balance"_s}, u"退到余额"_s}}},
        {Vocabulary::PaymentReview,
         {{{u"pending"_s, u"pending_review"_s}, u"待财务确认"_s},
          {{u"confirmed"_s}, u"已确认"_s},
          {{u"rejected"_s}, u"已驳回"_s},
          {{u"voided"_s}, u"已作废"_s}}},
        {Vocabulary::RefundStatus,
         {{{u"pending"_s}, u"待审批"_s},
          {{u"approved"_s}, u"待退款"_s},
          {{u"completed"_s}, u"已完成"_s},
          {{u"rejected"_s}, u"已驳回"_s},
          {{u"voided"_s}, u"已作废"_s}}},
        {Vocabulary::FinanceSync,
         {{{u"pending"_s}, u"待同步"_s},
          {{u"synced"_s, u"success"_s}, u"已同步"_s},
          {{u"failed"_s}, u"同步失败"_s}}},
        {Vocabulary::Gender, {{{u"male"_s}, u"男"_s}, {{u"female"_s}, u"女"_s}}},
        {Vocabulary::Relation,
         {{{u"self"_s}, u"本人"_s},
          {{u"spouse"_s}, u"配偶"_s},
          {{u"father"_s}, u"父亲"_s},
          {{u"mother"_s}, u"母亲"_s},
          {{u"child"_s}, u"子女"_s},
          {{u"son"_s}, u"儿子"_s},
          {{u"daughter"_s}, u"女儿"_s},
          {{u"friend"_s}, u"朋友"_s},
          {{u"colleague"_s}, u"同事"_s},
          {{u"other"_s}, u"其他"_s}}},
        {Vocabulary::TouristType,
         {{{u"adult"_s}, u"成人"_s}, {{u"child"_s}, u"儿童"_s}, {{u"baby"_s}, u"婴儿"_s}}},
        {Vocabulary::SettlementStatus,
         {{{u"prechecked"_s}, u"预检通过"_s},
          {{u"settled"_s}, u"已最终结算"_s},
          {{u"revised"_s}, u"已修订"_s},
          {{u"voided"_s}, u"已作废"_s},
          {{u"precheck_failed"_s}, u"预检未通过"_s}}},
        {Vocabulary::SettlementLineType,
         {{{u"revenue"_s}, u"成交收入"_s},
          {{u"coupon_cost"_s}, u"优惠券成本"_s},
          {{u"refund"_s}, u"已确认退款"_s},
          {{u"system_cost"_s}, u"系统支出"_s},
          {{u"insurance_cost"_s}, u"保险支出"_s},
          {{u"subsidy_cost"_s}, u"补助支出"_s},
          {{u"vehicle_cost"_s}, u"车费支出"_s},
          {{u"operation_cost"_s}, u"操作支出"_s},
          {{u"fee_cost"_s}, u"手续费"_s},
          {{u"other_cost"_s}, u"其它支出"_s},
          {{u"product_base_cost"_s}, u"线路基础成本"_s},
          {{u"adjustment"_s}, u"调整项"_s}}},
        {Vocabulary::PrecheckItemStatus,
         {{{u"passed"_s}, u"通过"_s},
          {{u"pending"_s}, u"待处理"_s},
          {{u"warning"_s}, u"需关注"_s},
          {{u"failed"_s}, u"未通过"_s},
          {{u"exempted"_s}, u"已豁免"_s}}},
        {Vocabulary::CommissionStatus,
         {{{u"pending"_s}, u"待结算"_s},
          {{u"eligible"_s}, u"可入工资"_s},
          {{u"included_in_payroll"_s}, u"已入工资批次"_s},
          {{u"paid"_s}, u"已发放"_s},
          {{u"reversed"_s}, u"已冲减"_s},
          {{u"voided"_s}, u"已作废"_s}}},
        {Vocabulary::CalculationMethod,
         {{{u"profit_percent"_s}, u"利润比例"_s},
          {{u"order_percent"_s}, u"订单金额比例"_s},
          {{u"fixed_amount"_s}, u"固定金额"_s}}},
    };
    // Every Vocabulary value needs an entry here, because the result of find is dereferenced
    // without a check.
    return tables.find(vocabulary).value();
}

// Keeps head leading and tail trailing characters around the given middle text. For example,
// "13800000000" with 3, "****" and 4 gives "138****0000".
QString digitsMasked(const QString& value, qsizetype head, const QString& middle, qsizetype tail) {
    return value.left(head) + middle + value.right(tail);
}

}  // namespace

QString shownText(const QJsonObject& record, std::initializer_list<QStringView> keys) {
    // Falls back to "-" when no key gives text.
    return json::firstText(record, keys, u"-"_s);
}

QString shownMoney(const QJsonValue& value) {
    const std::optional<double> amount = json::toNumber(value);
    if (!amount) {
        return u"-"_s;
    }
    // The number is converted to fen before formatting; a conversion that fails shows "-" just
    // like a non-number.
    const std::optional<core::Fen> fen = core::fenFromYuan(*amount);
    return fen ? core::formatFullWidthYuan(*fen) : u"-"_s;
}

QString shownMoney(const QJsonObject& record, std::initializer_list<QStringView> keys) {
    // A record with none of the keys passes an undefined value and shows "-".
    return shownMoney(json::firstPresent(record, keys).value_or(QJsonValue()));
}

QString shownDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    // An ISO text keeps its first 19 characters, so fractions and zone suffixes are dropped and
    // the "T" becomes a blank; shorter text is kept whole.
    return trimmed.isEmpty() ? u"-"_s : trimmed.left(19).replace(u'T', u' ');
}

QString shownDate(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? u"-"_s : trimmed.left(10);
}

QString vocabularyLabel(Vocabulary vocabulary, const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        return u"-"_s;
    }
    // Lowercasing happens before the lookup, so "PAID" and "Paid" both find the "paid" entry.
    const QString lower = trimmed.toLower();
    for (const auto& [codes, label] : tableOf(vocabulary)) {
        if (codes.contains(lower)) {
            return label;
        }
    }
    // Any unlisted calculation method, including an unknown code, reads as "阶梯规则".
    if (vocabulary == Vocabulary::CalculationMethod) {
        return u"阶梯规则"_s;
    }
    // The order list's statuses (group fee paid, shipped, ...) read the same here as there.
    if (vocabulary == Vocabulary::OrderStatus) {
        // Order statuses not in the detail's table fall back to the order list's own labels.
        if (const std::optional<QString> label = orderStatusLabel(lower)) {
            return *label;
        }
    }
    // Falls back to the trimmed code with its original case.
    return trimmed;
}

QString orderTypeText(const QString& code) {
    if (code.trimmed().isEmpty()) {
        return u"-"_s;
    }
    // Order types are read with the list's rules; an unknown type shows its trimmed code.
    const std::optional<OrderType> type = knownOrderType(code.trimmed(), OrderTypeReading::List);
    return type ? orderTypeLabel(*type) : code.trimmed();
}

QString maskIdentityNumber(const QString& value) {
    // Matches only 15 digits, or 17 digits followed by a digit or X. Both keep 6 leading and 4
    // trailing characters around 8 stars, so a 15-digit number comes out 18 characters long.
    static const QRegularExpression identity(u"^(\\d{15}|\\d{17}[\\dXx])$"_s);
    return identity.match(value).hasMatch() ? digitsMasked(value, 6, u"********"_s, 4) : value;
}

QString maskMobile(const QString& value) {
    // Only 11-digit numbers starting with 1 are masked; "-" and other texts pass unchanged.
    static const QRegularExpression mobile(u"^1\\d{10}$"_s);
    return mobile.match(value).hasMatch() ? digitsMasked(value, 3, u"****"_s, 4) : value;
}

QString maskAccountNumber(const QString& value) {
    static const QRegularExpression account(u"^\\d{8,}$"_s);
    // Any run of 8 or more digits is masked. "12345678" becomes "1234 **** **** 5678", showing all
    // eight digits around the inserted stars.
    return account.match(value).hasMatch() ? digitsMasked(value, 4, u" **** **** "_s, 4) : value;
}

QString accountText(const QJsonValue& snapshot, const QString& accountId) {
    const QJsonObject account = json::toObject(snapshot);
    // account_name is a fallback in both the alias and the holder positions, so it can appear
    // twice when neither of the preferred keys is present.
    QStringList parts = {
        json::firstText(account, {u"account_alias", u"alias", u"account_name"}),
        json::firstText(account, {u"bank_name", u"bank"}),
        json::firstText(account, {u"account_holder", u"holder_name", u"account_name"}),
        maskAccountNumber(json::firstText(
            account, {u"masked_account_no", u"account_no", u"account_number", u"account_last4"})),
    };
    // Drops the parts that came back empty, so the separators only join fields that exist.
    parts.removeAll(QString());
    if (!parts.isEmpty()) {
        return parts.join(u" · "_s);
    }
    // With no snapshot fields, a non-blank id is shown as is; only a blank id gives the
    // unlinked-account text.
    return accountId.trimmed().isEmpty() ? u"未关联实际账户"_s : accountId.trimmed();
}

QList<QJsonObject> detailList(const QJsonObject& order, QStringView key) {
    QList<QJsonObject> rows;
    // Each entry is converted with toObject, so an entry that is not an object yields an empty
    // object.
    for (const QJsonValue& entry : objectList(order.value(key))) {
        rows.append(entry.toObject());
    }
    return rows;
}

QList<QJsonObject> selectedPackages(const QJsonObject& order) {
    QList<QJsonObject> packages = detailList(order, u"selected_fee_packages");
    // A non-empty top-level list wins outright; the items are only read when it is empty.
    if (!packages.isEmpty()) {
        return packages;
    }
    for (const QJsonObject& item : detailList(order, u"items")) {
        // Packages from all items are concatenated in item order.
        packages.append(detailList(item, u"selected_fee_packages"));
    }
    return packages;
}

}  // namespace xianyue::orders::detail
