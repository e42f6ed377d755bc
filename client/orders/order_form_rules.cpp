/*
 * Holds the order form rules that need no widgets: who counts as the same person, tourist records
 * to and from JSON, price options and tourist pricing, order amounts, balance payment splits,
 * coupon and online channel reading, and the final submit check. Amounts are whole fen. Service
 * numbers come in through roundedCents and go back out through yuanNumber. Typically
 * priceOptionsFor builds the options, repriceTourist or applyPriceOption prices each tourist from
 * them, computeOrderAmounts sums the selected tourists, and checkOrderForm judges the whole form
 * before submission.
 */
#include "client/orders/order_form_rules.h"

#include "client/core/common/json_read.h"
#include "client/orders/order_amounts.h"

#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::orders {
namespace json = core::json;
using core::Fen;

namespace {

// Keeps only digits and x or X (upper-cased), so spaces, dashes and any other letters drop out.
QString cardKey(const QString& card) {
    QString key;
    for (const QChar c : card) {
        if (c.isDigit() || c == u'x' || c == u'X')
            key.append(c.toUpper());
    }
    return key;
}

// "138 0000-1111" and "13800001111" give the same digits. A "+86" prefix stays as the digits 86,
// so such a number only equals another written with the same prefix.
QString phoneDigits(const QString& phone) {
    QString digits;
    for (const QChar c : phone) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

QString newKey() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString yuanLabel(Fen fen) {
    return core::fenToDecimalText(fen);
}

// A number ≥ 0 from the first key that has one.
std::optional<Fen> nonNegativeFen(const QJsonObject& object,
                                  std::initializer_list<QStringView> keys) {
    // Keys are tried in order, and the first key holding a number decides. A negative number there
    // gives nothing rather than trying later keys; for example, adult_price -1 with amount 500
    // yields nullopt.
    for (QStringView key : keys) {
        const std::optional<double> value = json::toNumber(object.value(key));
        if (value && *value >= 0)
            return roundedCents(*value);
        if (value)
            return std::nullopt;
    }
    return std::nullopt;
}

// The status must equal one of these words exactly after trimming.
bool inactiveStatus(const QString& status) {
    static const QStringList inactive{u"inactive"_s, u"disabled"_s, u"停用"_s, u"禁用"_s,
                                      u"下架"_s};
    return inactive.contains(status.trimmed());
}

}  // namespace

// When both sides have a card, the cards decide alone, even if the names differ. Otherwise the
// first side's name and phone digits must both be non-empty and equal to the other side's.
bool isSamePerson(const PersonKeys& a, const PersonKeys& b) {
    const QString cardA = cardKey(a.idCard);
    const QString cardB = cardKey(b.idCard);
    if (!cardA.isEmpty() && !cardB.isEmpty())
        return cardA == cardB;
    const QString nameA = a.name.trimmed();
    const QString phoneA = phoneDigits(a.phone);
    return !nameA.isEmpty() && !phoneA.isEmpty() && nameA == b.name.trimmed() &&
           phoneA == phoneDigits(b.phone);
}

// The price is clamped to 0 and sent as two-decimal yuan. Tourist id, passport and gender are sent
// only when set, so a new tourist goes out without an id.
QJsonObject FormTourist::toRecord() const {
    QJsonObject record{{u"name"_s, name.trimmed()},
                       {u"phone"_s, phone.trimmed()},
                       {u"id_card"_s, idCard.trimmed()},
                       {u"relation"_s, relation},
                       {u"tourist_type"_s, type},
                       {u"remark"_s, remark},
                       {u"tourist_price_option_id"_s, optionId},
                       {u"tourist_price_label"_s, optionLabel},
                       {u"tourist_price"_s, yuanNumber(qMax<Fen>(0, price))}};
    if (!touristId.isEmpty())
        record.insert(u"tourist_id"_s, touristId);
    if (!passport.isEmpty())
        record.insert(u"passport"_s, passport);
    if (!gender.isEmpty())
        record.insert(u"gender"_s, gender);
    return record;
}

// Each field takes the first listed key present, so alternate key names are read too. Types other
// than child and baby become adult, relation defaults to other, and each read gives the tourist a
// fresh local key.
FormTourist FormTourist::fromRecord(const QJsonObject& raw) {
    FormTourist tourist;
    tourist.key = newKey();
    tourist.touristId = json::firstText(raw, {u"tourist_id", u"id"});
    tourist.name = json::firstText(raw, {u"name", u"tourist_name"});
    tourist.phone = json::firstText(raw, {u"phone", u"contact_phone"});
    tourist.idCard = json::firstText(raw, {u"id_card", u"identity_no"});
    tourist.passport = json::firstText(raw, {u"passport"});
    tourist.gender = json::firstText(raw, {u"gender"});
    tourist.relation = json::firstText(raw, {u"relation", u"relationship"}, u"other"_s);
    tourist.type = json::firstText(raw, {u"tourist_type", u"type"}, u"adult"_s);
    if (tourist.type != u"child" && tourist.type != u"baby")
        tourist.type = u"adult"_s;
    tourist.remark = json::firstText(raw, {u"remark"});
    tourist.optionId = json::firstText(raw, {u"tourist_price_option_id"});
    tourist.optionLabel = json::firstText(raw, {u"tourist_price_label"});
    tourist.price = roundedCents(json::firstNumber(raw, {u"tourist_price", u"price"}));
    return tourist;
}

// A relative without an id, a name or a relation gives nullopt. Gender is kept only when it is
// male, female or other. The relative's id is not copied into touristId.
std::optional<FormTourist> readRelative(const QJsonObject& raw) {
    const QString id = json::firstText(raw, {u"relative_id", u"id"});
    const QString name = json::firstText(raw, {u"name", u"relative_name"});
    const QString relation = json::firstText(raw, {u"relation", u"relationship"});
    if (id.isEmpty() || name.isEmpty() || relation.isEmpty())
        return std::nullopt;
    FormTourist tourist;
    tourist.key = newKey();
    tourist.name = name;
    tourist.relation = relation;
    const QString gender = json::firstText(raw, {u"gender"});
    if (gender == u"male" || gender == u"female" || gender == u"other")
        tourist.gender = gender;
    tourist.birthday = json::firstText(raw, {u"birthday"});
    tourist.idCard = json::firstText(raw, {u"id_card", u"identity_no"});
    tourist.passport = json::firstText(raw, {u"passport"});
    tourist.phone = json::firstText(raw, {u"phone", u"contact_phone"});
    tourist.remark = json::firstText(raw, {u"remark"});
    return tourist;
}

// The customer always comes first as its own tourist, with no relation set. Each relative is added
// unless isSamePerson finds it among those already listed, which drops duplicates among the
// relatives as well as the customer. Added relatives are always adult.
QList<FormTourist> touristsForCustomer(const PersonKeys& customer, const QJsonArray& relatives) {
    QList<FormTourist> tourists;
    FormTourist self;
    self.key = newKey();
    self.name = customer.name;
    self.phone = customer.phone;
    self.idCard = customer.idCard;
    self.remark = u"客户档案"_s;
    tourists.append(self);
    for (const QJsonValue entry : relatives) {
        std::optional<FormTourist> relative = readRelative(entry.toObject());
        if (!relative || relative->name.trimmed().isEmpty())
            continue;
        const PersonKeys keys{relative->name, relative->phone, relative->idCard};
        const bool known =
            std::any_of(tourists.cbegin(), tourists.cend(), [&](const FormTourist& t) {
                return isSamePerson(PersonKeys{t.name, t.phone, t.idCard}, keys);
            });
        if (known)
            continue;
        relative->type = u"adult"_s;
        if (relative->relation.isEmpty())
            relative->relation = u"other"_s;
        if (relative->remark.isEmpty())
            relative->remark = u"客户关系人"_s;
        tourists.append(*relative);
    }
    return tourists;
}

// Rounds the share to whole yuan, a multiple of 100 fen. For example, 12345 fen at 78: 962910 +
// 5000 = 967910, and 967910 / 10000 = 96, so the result is 9600 fen.
Fen wholeYuanShare(Fen fen, int percent) {
    // fen × percent / 100 is the share in fen; whole yuan, halves up.
    const Fen hundredthsOfFen = fen * percent;
    return (hundredthsOfFen + 5000) / 10000 * 100;
}

// Custom orders get only the manual option, and a missing product gives none. Listed options that
// are inactive or lack a non-negative price are skipped but still count toward `position`, so
// fallback ids and labels keep their place number. Options sort by their "sort" value, or by
// position when it is missing; stable_sort keeps input order on ties. The manual option always
// comes last.
QList<FormPriceOption> priceOptionsFor(const std::optional<QJsonObject>& product,
                                       std::optional<double> activityPrice, bool customOrder) {
    const FormPriceOption manual{kManualPriceOption, u"手动输入"_s, 0, 0};
    if (customOrder)
        return {manual};
    if (!product)
        return {};
    struct Sorted {
        double sort;
        FormPriceOption option;
    };
    QList<Sorted> listed;
    int position = 0;
    for (const QJsonValue entry : json::toArray(product->value(u"price_options"_s))) {
        const QJsonObject raw = entry.toObject();
        ++position;
        if (inactiveStatus(json::firstText(raw, {u"status"})))
            continue;
        const std::optional<double> price =
            json::firstNumber(raw, {u"price", u"adult_price", u"unit_price"});
        if (!price || *price < 0)
            continue;
        FormPriceOption option;
        option.value = json::firstText(raw, {u"price_option_id", u"id", u"value"},
                                       u"price-option-%1"_s.arg(position));
        option.price = roundedCents(*price);
        option.label =
            json::firstText(raw, {u"description", u"label", u"name"}, u"价格 %1"_s.arg(position)) +
            u" ¥"_s + yuanLabel(option.price);
        const std::optional<double> settlement = json::firstNumber(
            raw, {u"settlement_price", u"settlementPrice", u"cost_price", u"cost"});
        // A missing or zero settlement is stored as 0.
        option.settlement = settlement && *settlement > 0 ? roundedCents(*settlement) : 0;
        listed.append({json::firstNumber(raw, {u"sort"}).value_or(position), option});
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Sorted& a, const Sorted& b) { return a.sort < b.sort; });
    QList<FormPriceOption> options;
    for (const Sorted& entry : std::as_const(listed))
        options.append(entry.option);
    // Standard options are derived only when no listed option survives. An activity price wins
    // over the product's adult price, and with neither, only the manual option remains. Missing
    // prices use wholeYuanShare: adult 100000 gives child 80000, adult settlement 78000, child
    // settlement 62400, and single room 30000 with settlement 20000.
    if (options.isEmpty()) {
        std::optional<Fen> base;
        if (activityPrice && *activityPrice >= 0)
            base = roundedCents(*activityPrice);
        else
            base = nonNegativeFen(*product, {u"adult_price", u"amount"});
        if (base) {
            const Fen a = *base;
            const Fen adultSettlement =
                nonNegativeFen(*product, {u"settlement_price"}).value_or(wholeYuanShare(a, 78));
            const Fen c =
                nonNegativeFen(*product, {u"child_price"}).value_or(wholeYuanShare(a, 80));
            const Fen childSettlement = nonNegativeFen(*product, {u"settlement_child_price"})
                                            .value_or(wholeYuanShare(c, 78));
            const Fen single = wholeYuanShare(a, 30);
            options.append(
                {u"adult-standard"_s, u"成人标准价 ¥"_s + yuanLabel(a), a, adultSettlement});
            options.append({u"child-standard"_s, u"儿童价 ¥"_s + yuanLabel(c), c, childSettlement});
            options.append({u"single-room"_s, u"单房差 ¥"_s + yuanLabel(single), single,
                            wholeYuanShare(a, 20)});
        }
    }
    options.append(manual);
    return options;
}

// Custom orders always default to manual. Otherwise the standard id for the type wins, then the
// first option whose label contains the type word, ignoring case; baby tourists search as adults.
// The first option is the final fallback.
QString defaultPriceOption(const QList<FormPriceOption>& options, const QString& touristType,
                           bool customOrder) {
    if (customOrder)
        return kManualPriceOption;
    if (options.isEmpty())
        return {};
    const bool child = touristType == u"child";
    const QString standard = child ? u"child-standard"_s : u"adult-standard"_s;
    const QStringList words =
        child ? QStringList{u"儿童"_s, u"child"_s} : QStringList{u"成人"_s, u"adult"_s};
    for (const FormPriceOption& option : options) {
        if (option.value == standard)
            return option.value;
    }
    for (const FormPriceOption& option : options) {
        for (const QString& word : words) {
            if (option.label.contains(word, Qt::CaseInsensitive))
                return option.value;
        }
    }
    return options.first().value;
}

// The manual option keeps the tourist's typed price (at least 0), while any other option
// overwrites the price with its own. An unknown value clears the option and sets the price to 0.
void applyPriceOption(FormTourist& tourist, const QList<FormPriceOption>& options,
                      const QString& value) {
    for (const FormPriceOption& option : options) {
        if (option.value != value)
            continue;
        tourist.optionId = option.value;
        tourist.optionLabel = option.label;
        if (value != kManualPriceOption)
            tourist.price = option.price;
        else
            tourist.price = qMax<Fen>(0, tourist.price);
        return;
    }
    tourist.optionId.clear();
    tourist.optionLabel.clear();
    tourist.price = 0;
}

// Keeps the tourist's current option while the new list still offers it, so a typed manual price
// survives a reload; otherwise it applies the default for the tourist's type. With an empty list
// the default is empty, which clears the price.
void repriceTourist(FormTourist& tourist, const QList<FormPriceOption>& options, bool customOrder) {
    const bool offered =
        std::any_of(options.cbegin(), options.cend(),
                    [&](const FormPriceOption& o) { return o.value == tourist.optionId; });
    applyPriceOption(
        tourist, options,
        offered ? tourist.optionId : defaultPriceOption(options, tourist.type, customOrder));
}

// Only selected tourists count. In non-custom orders each tourist adds its option's settlement, or
// 78 % in whole yuan for manual or unknown options. Custom orders replace that sum with the typed
// settlement. Quantity is at least 1 even when nobody is selected.
OrderAmounts computeOrderAmounts(const AmountInputs& inputs) {
    OrderAmounts amounts;
    int selected = 0;
    for (const FormTourist& tourist : inputs.tourists) {
        if (!tourist.selected)
            continue;
        ++selected;
        const Fen price = qMax<Fen>(0, tourist.price);
        amounts.touristTotal += price;
        if (inputs.customOrder)
            continue;
        const auto option =
            std::find_if(inputs.options.cbegin(), inputs.options.cend(),
                         [&](const FormPriceOption& o) { return o.value == tourist.optionId; });
        if (option == inputs.options.cend() || option->value == kManualPriceOption)
            amounts.settlement += wholeYuanShare(price, 78);
        else
            amounts.settlement += option->settlement;
    }
    if (inputs.customOrder)
        amounts.settlement = qMax<Fen>(0, inputs.customSettlement);
    amounts.quantity = selected > 0 ? selected : 1;
    amounts.packageTotal = qMax<Fen>(0, inputs.packageTotal);
    amounts.vehicleFee = inputs.needVehicle ? qMax<Fen>(0, inputs.vehicleFee) : 0;
    // Example: tourists 150000, packages 8800, vehicle 20000 when needed, coupon 10000 give an
    // order amount of 168800.
    amounts.orderAmount = qMax<Fen>(0, amounts.touristTotal + amounts.packageTotal +
                                           amounts.vehicleFee - inputs.couponDiscount);
    if (inputs.collection == u"full")
        amounts.registered = amounts.orderAmount;
    else if (inputs.collection == u"deposit")
        amounts.registered = qMin(qMax<Fen>(0, inputs.deposit), amounts.orderAmount);
    // When payment lines exist, their sum is the initial registration. Without them, an online
    // request leaves it at 0, so the whole amount stays remaining; otherwise it equals the
    // registered amount.
    if (!inputs.paymentLines.isEmpty()) {
        for (const Fen line : inputs.paymentLines)
            amounts.initiallyRegistered += line;
    } else if (!inputs.onlineRequested) {
        amounts.initiallyRegistered = amounts.registered;
    }
    amounts.remaining = qMax<Fen>(0, amounts.orderAmount - amounts.initiallyRegistered);
    return amounts;
}

// The cap is one fen below the registered amount, so a balance part always leaves at least one fen
// for the other method. An unknown available balance sets no limit, and a negative one counts as
// 0.
Fen balanceCap(Fen registered, std::optional<Fen> available) {
    const Fen cap = qMax<Fen>(0, registered - 1);
    return available ? qMin(cap, qMax<Fen>(0, *available)) : cap;
}

// Below 2 fen no split with both parts positive exists, so both parts stay 0. A positive current
// balance part is kept up to the cap; otherwise the balance takes the whole cap. Example:
// registered 10000, available 3000 and current 0 give balance 3000 and other 7000.
BalanceSplit rebalance(Fen registered, std::optional<Fen> available, Fen currentBalance) {
    if (registered < 2)
        return {};
    const Fen cap = balanceCap(registered, available);
    const Fen balance = currentBalance > 0 ? qMin(currentBalance, cap) : cap;
    return {balance, registered - balance};
}

// Example: registered 10000, typed 12000 and no known available balance give a cap of 9999, so the
// split is balance 9999 and other 1.
BalanceSplit typedBalancePart(Fen registered, std::optional<Fen> available, Fen typed) {
    if (registered < 2)
        return {};
    const Fen balance = qMin(qMax<Fen>(0, typed), balanceCap(registered, available));
    return {balance, registered - balance};
}

// The typed other part is held between 0 and registered − 1, and the balance takes the rest up to
// the cap, with other recomputed from it. Example: registered 10000, typed other 2000 and
// available 5000 give balance 5000 and other 5000.
BalanceSplit typedOtherPart(Fen registered, std::optional<Fen> available, Fen typed) {
    if (registered < 2)
        return {};
    const Fen other = qMin(registered - 1, qMax<Fen>(0, typed));
    const Fen balance = qMin(registered - other, balanceCap(registered, available));
    return {balance, registered - balance};
}

QString couponCodeOf(const QJsonObject& coupon) {
    return json::firstText(coupon, {u"coupon_code", u"code", u"coupon_id", u"id"});
}

QString couponNameOf(const QJsonObject& coupon) {
    return json::firstText(coupon, {u"coupon_name", u"name", u"title"}, u"优惠券"_s);
}

// The first positive number among the discount keys wins. Failing that, a number after "减" in the
// coupon name is used, so "减20" gives 2000. If nothing is found the discount is 0.
Fen couponDiscountOf(const QJsonObject& coupon) {
    for (QStringView key : {u"discount_value", u"discount_amount", u"amount"}) {
        const std::optional<double> value = json::toNumber(coupon.value(key));
        if (value && *value > 0)
            return roundedCents(*value);
    }
    static const QRegularExpression afterJian(u"减\\s*(\\d+(?:\\.\\d+)?)"_s);
    const QRegularExpressionMatch match = afterJian.match(couponNameOf(coupon));
    return match.hasMatch() ? roundedCents(match.captured(1).toDouble()) : 0;
}

// Coupons without any code are skipped. The label adds the discount in plain yuan when it is not
// zero.
QList<CouponOption> readCoupons(const QJsonArray& coupons) {
    QList<CouponOption> options;
    for (const QJsonValue entry : coupons) {
        const QJsonObject coupon = entry.toObject();
        const QString code = couponCodeOf(coupon);
        if (code.isEmpty())
            continue;
        CouponOption option{code, couponNameOf(coupon), couponDiscountOf(coupon), {}};
        option.label = option.discount != 0
                           ? u"%1（减%2元）"_s.arg(
                                 option.name, core::plainNumberText(yuanNumber(option.discount)))
                           : option.name;
        options.append(option);
    }
    return options;
}

// Skips test channels, channels whose new_order_enabled is not the JSON value true, channels for
// other business types and channels without a callback binding. Labels are counted over the kept
// channels only. When two or more share a label, each one with masked merchant or account text
// gets it appended so they can be told apart.
QList<OnlineChannel> readOnlineChannels(const QJsonArray& channels) {
    struct Candidate {
        OnlineChannel channel;
        QString masked;
    };
    QList<Candidate> offered;
    QHash<QString, int> labelCounts;
    for (const QJsonValue entry : channels) {
        const QJsonObject raw = entry.toObject();
        const QString platformCode = json::firstText(raw, {u"platform_code"}).toLower();
        const QString displayName = json::firstText(raw, {u"display_name"});
        const QString platformName = json::firstText(raw, {u"platform_name"});
        const auto isTestName = [](const QString& name) {
            return name == u"本地模拟支付" || name == u"本地测试支付";
        };
        if (platformCode == u"fakepay" || isTestName(displayName) || isTestName(platformName))
            continue;
        if (raw.value(u"new_order_enabled"_s) != QJsonValue(true))
            continue;
        const QString business = json::firstText(raw, {u"business_type"});
        if (business != u"order_collection" && business != u"*")
            continue;
        const QString binding = json::firstText(raw, {u"callback_binding_id"});
        if (binding.isEmpty())
            continue;
        Candidate candidate;
        candidate.channel.bindingId = binding;
        candidate.channel.label = !displayName.isEmpty()    ? displayName
                                  : !platformName.isEmpty() ? platformName
                                                            : u"线上支付"_s;
        candidate.masked =
            json::firstText(raw, {u"merchant_identity_masked", u"receiving_account_masked"});
        ++labelCounts[candidate.channel.label];
        offered.append(candidate);
    }
    QList<OnlineChannel> result;
    for (Candidate& candidate : offered) {
        if (labelCounts.value(candidate.channel.label) > 1 && !candidate.masked.isEmpty())
            candidate.channel.label += u" · "_s + candidate.masked;
        result.append(candidate.channel);
    }
    return result;
}

bool isBalanceMethod(const QString& method) {
    return method == u"customer_balance" || method == u"balance_mixed";
}

// The prefix alone marks a method as online. checkOrderForm separately rejects the bare prefix,
// with no channel after it, as the mixed other method.
bool isOnlineMethod(const QString& method) {
    return method.startsWith(u"online_qr:");
}

// Returns the first problem in a fixed order: customer and store, order type and route data,
// tourists and prices, handler, then payment. Balance checks run only when money is recorded by a
// balance method. For "customer_balance" the whole registered amount must fit the available
// balance; for "balance_mixed" only the balance part must, and both parts must add up to the
// registered amount exactly.
std::optional<QString> checkOrderForm(const OrderFormCheck& form) {
    if (form.customerName.trimmed().isEmpty())
        return u"请填写客户姓名"_s;
    if (form.storeId.isEmpty())
        return u"请选择所属门店"_s;
    if (form.contactPhone.trimmed().isEmpty())
        return u"请填写联系电话"_s;
    if (form.newCustomer && form.newCustomerIdCard.trimmed().isEmpty())
        return u"请填写新客户身份证号"_s;
    if (form.orderType.isEmpty())
        return u"请选择订单类型"_s;
    if (form.customOrder) {
        if (form.productName.trimmed().isEmpty())
            return u"请填写线路名称"_s;
        if (form.destination.trimmed().isEmpty())
            return u"请填写目的地"_s;
        if (form.departureDate.isEmpty())
            return u"请选择团期日期"_s;
        if (form.orderAmount <= 0)
            return u"请填写订单金额"_s;
        if (form.customSettlement <= 0)
            return u"请填写录入结算价"_s;
    } else {
        if (form.productId.isEmpty())
            return u"请选择旅游线路"_s;
        if (form.departureId.isEmpty())
            return u"请选择团期计划"_s;
    }
    const bool anySelected = std::any_of(form.tourists.cbegin(), form.tourists.cend(),
                                         [](const FormTourist& t) { return t.selected; });
    if (!anySelected)
        return u"请选择客户并至少录入 1 位游客"_s;
    for (const FormTourist& tourist : form.tourists) {
        if (tourist.selected && tourist.price <= 0) {
            const QString name = tourist.name.trimmed();
            return u"请选择游客 %1 的价格档位或输入价格"_s.arg(name.isEmpty() ? u"未命名"_s : name);
        }
    }
    if (form.handlerId.isEmpty())
        return u"请选择负责员工"_s;
    if (form.collection != u"unpaid" && form.paymentMethod.isEmpty())
        return u"请选择支付方式"_s;
    if (form.collection == u"deposit" && form.deposit <= 0)
        return u"请输入定金金额"_s;
    const bool mixed = form.paymentMethod == u"balance_mixed";
    if (form.collection != u"unpaid" && isBalanceMethod(form.paymentMethod)) {
        if (form.newCustomer || form.customerId.isEmpty())
            return u"余额支付仅支持已选择的正式客户"_s;
        if (form.balanceLoading)
            return u"正在加载客户可用余额，请稍后提交"_s;
        if (!form.balanceAvailable)
            return form.balanceError.isEmpty() ? u"无法读取客户可用余额，请刷新后重试"_s
                                               : form.balanceError;
        // balanceAvailable is set by this point, because the check before returned when it was
        // empty.
        const Fen balancePart = mixed ? form.split.balance : form.registered;
        if (balancePart <= 0)
            return u"请输入余额支付金额"_s;
        if (balancePart > *form.balanceAvailable)
            return u"余额支付金额不能超过客户可用余额"_s;
        if (mixed) {
            if (form.otherMethod.isEmpty())
                return u"请选择其它支付方式"_s;
            if (isBalanceMethod(form.otherMethod))
                return u"混合支付的其它方式不能选择客户余额"_s;
            if (form.split.other <= 0)
                return u"请输入其它方式支付金额"_s;
            if (form.split.balance + form.split.other != form.registered)
                return u"混合支付金额合计必须等于本次登记收款"_s;
            if (form.otherMethod == u"online_qr:")
                return u"请选择已配置的线上支付渠道"_s;
        }
    }
    // Online collection means the main method is online or, in a mixed payment, the other method
    // is. Unpaid orders never need the permission.
    const bool online =
        form.collection != u"unpaid" &&
        (isOnlineMethod(form.paymentMethod) || (mixed && isOnlineMethod(form.otherMethod)));
    if (online && !form.mayCollectOnline)
        return u"当前账号没有发起线上二维码收款的权限"_s;
    return std::nullopt;
}

}  // namespace xianyue::orders
