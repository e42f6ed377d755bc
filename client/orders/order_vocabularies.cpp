/*
 * Code-to-label tables for tour orders, each built once as a function-local static on first use.
 * Lookups that show a label match the code exactly and give nothing for unknown codes. Functions
 * that produce a value to send trim the input, map known labels or old names to service codes, and
 * pass any other text through unchanged. Order-type reading has one shared alias table plus two
 * small tables, one for list reading and one for form reading, so the same old code can mean
 * different types in the two places.
 */
#include "client/orders/order_vocabularies.h"

#include <QHash>

namespace xianyue::orders {

using namespace Qt::StringLiterals;

namespace {

// Linear scan in table order, so the first entry with the code wins; an unknown code gives
// nullopt. Example: touristTypeLabel("child") stops at the second entry.
std::optional<QString> lookup(const QList<CodeLabel>& table, QStringView code) {
    for (const CodeLabel& entry : table) {
        if (entry.code == code)
            return entry.label;
    }
    return std::nullopt;
}

// Returns a pointer into the static status table, so it stays valid after the call; nullptr when
// no entry has exactly this code (no trimming).
const OrderStatusEntry* statusEntry(QStringView code) {
    for (const OrderStatusEntry& entry : orderStatuses()) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// Labels outside the status table that older forms and records still carry.
const QHash<QString, QString>& extraStatusLabels() {
    // Keys are labels and values are codes. orderStatusCodeToSend consults this only after no
    // label in the status table matched.
    static const QHash<QString, QString> labels{
        {u"待确认"_s, u"pending"_s},     {u"待收款"_s, u"confirmed"_s},
        {u"待出团"_s, u"paid"_s},        {u"出团中"_s, u"in_progress"_s},
        {u"待财务确认"_s, u"pending"_s}, {u"待收尾款"_s, u"confirmed"_s},
        {u"部分退款"_s, u"refunding"_s},
    };
    return labels;
}

// common holds names read the same way everywhere; listOnly is used only for the List reading and
// formOnly only for the Form reading.
struct TypeAliases {
    QHash<QString, OrderType> common;
    QHash<QString, OrderType> listOnly;
    QHash<QString, OrderType> formOnly;
};

const TypeAliases& typeAliases() {
    // Filled by an immediately invoked lambda, so the hashes are built once, under C++
    // static-initialisation rules, and never change afterwards.
    static const TypeAliases aliases = [] {
        TypeAliases a;
        const auto add = [&a](OrderType type, std::initializer_list<QString> names) {
            for (const QString& name : names)
                a.common.insert(name, type);
        };
        add(OrderType::Confirmed,
            {u"confirmed"_s, u"team"_s, u"personal"_s, u"individual"_s, u"group_tour"_s, u"group"_s,
             u"team_individual"_s, u"team_personal"_s, u"team_person"_s, u"self_drive"_s,
             u"independent"_s, u"retail"_s, u"wholesale"_s, u"package"_s, u"确认订单"_s,
             u"团队订单"_s, u"个人订单"_s});
        add(OrderType::Reserved, {u"reserved"_s, u"reservation"_s, u"reserve"_s, u"预留订单"_s});
        add(OrderType::OfflineAdjustment,
            {u"offline_adjustment"_s, u"offline"_s, u"custom_tour"_s, u"individual_service"_s,
             u"single_service"_s, u"线下补录订单"_s});
        // Example: "custom" read as List finds nothing, so knownOrderType gives nullopt and
        // orderTypeOf falls back to Confirmed; read as Form it gives OfflineAdjustment.
        a.listOnly = {{u"single"_s, OrderType::Confirmed}, {u"person"_s, OrderType::Confirmed}};
        a.formOnly = {{u"custom"_s, OrderType::OfflineAdjustment}};
        return a;
    }();
    return aliases;
}

}  // namespace

// Order matters: pending, confirmed and processing share one label, so sending that label yields
// "pending", and the shared full-payment label yields "group_fee_paid" rather than "paid".
const QList<OrderStatusEntry>& orderStatuses() {
    static const QList<OrderStatusEntry> table{
        {u"pending"_s, u"预留"_s, u"pending"_s},
        {u"confirmed"_s, u"预留"_s, u"pending"_s},
        {u"processing"_s, u"预留"_s, u"pending"_s},
        {u"deposit_paid"_s, u"已付定金"_s, u"deposit_paid"_s},
        {u"group_fee_paid"_s, u"已付全款"_s, u"group_fee_paid"_s},
        {u"paid"_s, u"已付全款"_s, u"group_fee_paid"_s},
        {u"shipped"_s, u"已付全款"_s, u"group_fee_paid"_s},
        {u"completed"_s, u"已完成"_s, u"completed"_s},
        {u"cancelled"_s, u"已取消"_s, u"cancelled"_s},
        {u"revoked"_s, u"已取消"_s, u"cancelled"_s},
        {u"refunding"_s, u"退款中"_s, u"refunding"_s},
        {u"refunded"_s, u"已退款"_s, u"refunded"_s},
    };
    return table;
}

std::optional<QString> orderStatusLabel(QStringView code) {
    const OrderStatusEntry* entry = statusEntry(code);
    return entry ? std::optional(entry->label) : std::nullopt;
}

std::optional<QString> orderStatusFilterCode(QStringView code) {
    const OrderStatusEntry* entry = statusEntry(code);
    return entry ? std::optional(entry->filterCode) : std::nullopt;
}

// Trimmed first, so whitespace-only input counts as empty and sends "pending". A code such as
// "paid" is no label, so it falls through both tables and goes out as "paid".
QString orderStatusCodeToSend(QStringView codeOrLabel) {
    const QString value = codeOrLabel.trimmed().toString();
    if (value.isEmpty())
        return u"pending"_s;
    for (const OrderStatusEntry& entry : orderStatuses()) {
        if (entry.label == value)
            return entry.code;
    }
    // Returns the trimmed text itself when no extra label matches.
    return extraStatusLabels().value(value, value);
}

std::optional<QString> paymentStatusLabel(QStringView code) {
    static const QList<CodeLabel> table{
        {u"unpaid"_s, u"未收款"_s},
        {u"partial"_s, u"部分收款"_s},
        {u"paid"_s, u"已收全款"_s},
        {u"pending"_s, u"待财务确认"_s},
    };
    return lookup(table, code);
}

// The Confirmed case breaks to the shared final return, which also catches any value outside the
// three enumerators.
QString orderTypeCode(OrderType type) {
    switch (type) {
        case OrderType::Reserved:
            return u"reserved"_s;
        case OrderType::OfflineAdjustment:
            return u"offline_adjustment"_s;
        case OrderType::Confirmed:
            break;
    }
    return u"confirmed"_s;
}

QString orderTypeLabel(OrderType type) {
    switch (type) {
        case OrderType::Reserved:
            return u"预留订单"_s;
        case OrderType::OfflineAdjustment:
            return u"线下补录订单"_s;
        case OrderType::Confirmed:
            break;
    }
    return u"确认订单"_s;
}

// The shared table is searched first, so a name present there wins over the reading-specific
// table. Keys match exactly after trimming, with case preserved.
std::optional<OrderType> knownOrderType(QStringView value, OrderTypeReading reading) {
    const QString key = value.trimmed().toString();
    const TypeAliases& aliases = typeAliases();
    if (const auto it = aliases.common.constFind(key); it != aliases.common.cend())
        return *it;
    const QHash<QString, OrderType>& extra =
        reading == OrderTypeReading::List ? aliases.listOnly : aliases.formOnly;
    if (const auto it = extra.constFind(key); it != extra.cend())
        return *it;
    return std::nullopt;
}

OrderType orderTypeOf(QStringView value, OrderTypeReading reading) {
    return knownOrderType(value, reading).value_or(OrderType::Confirmed);
}

// Codes like "reserved" are not keys here and pass unchanged; empty or whitespace-only input
// becomes "confirmed".
QString orderTypeCodeToSend(QStringView value) {
    static const QHash<QString, QString> labels{
        {u"团队订单"_s, u"confirmed"_s},
        {u"个人订单"_s, u"confirmed"_s},
        {u"确认订单"_s, u"confirmed"_s},
        {u"预留订单"_s, u"reserved"_s},
        {u"线下补录订单"_s, u"offline_adjustment"_s},
    };
    const QString text = value.trimmed().toString();
    if (text.isEmpty())
        return u"confirmed"_s;
    return labels.value(text, text);
}

const QList<CodeLabel>& touristTypes() {
    static const QList<CodeLabel> table{
        {u"adult"_s, u"成人"_s},
        {u"child"_s, u"儿童"_s},
        {u"baby"_s, u"婴儿"_s},
    };
    return table;
}

const QList<CodeLabel>& touristRelations() {
    static const QList<CodeLabel> table{
        {u"self"_s, u"本人"_s},   {u"spouse"_s, u"配偶"_s}, {u"father"_s, u"父亲"_s},
        {u"mother"_s, u"母亲"_s}, {u"son"_s, u"儿子"_s},    {u"daughter"_s, u"女儿"_s},
        {u"other"_s, u"其他"_s},
    };
    return table;
}

std::optional<QString> touristTypeLabel(QStringView code) {
    return lookup(touristTypes(), code);
}

std::optional<QString> touristRelationLabel(QStringView code) {
    return lookup(touristRelations(), code);
}

// Exact, case-sensitive match after trimming. Any text starting with "online_qr:" collapses to
// "online_qr", e.g. "online_qr:abc" gives "online_qr".
QString normalizePaymentMethod(QStringView method) {
    static const QHash<QString, QString> names{
        {u"mixed"_s, u"mixed"_s},
        {u"混合支付"_s, u"mixed"_s},
        {u"余额 + 其他方式"_s, u"mixed"_s},
        {u"余额+其他方式"_s, u"mixed"_s},
        {u"现金"_s, u"cash"_s},
        {u"微信"_s, u"wechat"_s},
        {u"支付宝"_s, u"alipay"_s},
        {u"刷卡"_s, u"credit_card"_s},
        {u"转账"_s, u"bank_transfer"_s},
        {u"客户余额"_s, u"customer_balance"_s},
        {u"退到余额"_s, u"customer_balance"_s},
        {u"balance"_s, u"customer_balance"_s},
        {u"线上支付"_s, u"online_qr"_s},
        {u"原路退回"_s, u"original_route"_s},
        {u"原路退回（退回付款账号）"_s, u"original_route"_s},
    };
    const QString text = method.trimmed().toString();
    if (text.startsWith(u"online_qr:"))
        return u"online_qr"_s;
    return names.value(text, text);
}

// "-" is no key of the method table, so normalising returns it unchanged; only then is it turned
// into an empty string.
QString paymentMethodToSend(QStringView method) {
    const QString normalized = normalizePaymentMethod(method);
    return normalized == u"-" ? QString() : normalized;
}

// Expects an already normalised value: a raw "balance" gives false here until
// normalizePaymentMethod has turned it into "customer_balance".
bool isBalancePaymentMethod(QStringView normalizedMethod) {
    return normalizedMethod == u"customer_balance";
}

}  // namespace xianyue::orders
