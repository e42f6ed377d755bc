#pragma once

#include "client/core/common/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The rules of the single order form that do not depend on its widgets: who counts as the same
// person, the tourists a customer brings, the price options of a product, the amounts, the split
// of a collection between the customer's balance and another method, and the order in which the
// form's fields are checked. All amounts are whole fen.
namespace xianyue::orders {

// --- people

struct PersonKeys {
    QString name;
    QString phone;
    QString idCard;
};

// Same identity card (digits and X, upper case) when both have one; otherwise same trimmed
// name and same phone digits, all present.
bool isSamePerson(const PersonKeys& a, const PersonKeys& b);

struct FormTourist {
    QString key;        // stable within the form
    QString touristId;  // the service's id of a restored tourist
    QString name;
    QString phone;
    QString idCard;
    QString passport;
    QString gender;
    QString birthday;
    QString relation = QStringLiteral("self");
    QString type = QStringLiteral("adult");
    QString remark;
    QString optionId;
    QString optionLabel;
    core::Fen price = 0;
    bool selected = true;

    // The tourist as the order record carries it.
    QJsonObject toRecord() const;
    static FormTourist fromRecord(const QJsonObject& tourist);
};

// A relative as the service sends it; nothing when it lacks an id, a name or a relation.
std::optional<FormTourist> readRelative(const QJsonObject& raw);

// The customer as first tourist ("客户档案"), then the relatives that are not the same person as
// anyone already listed ("客户关系人" unless they carry a remark).
QList<FormTourist> touristsForCustomer(const PersonKeys& customer, const QJsonArray& relatives);

// --- prices

struct FormPriceOption {
    QString value;
    QString label;
    core::Fen price = 0;
    core::Fen settlement = 0;
};

inline const QString kManualPriceOption = QStringLiteral("manual");

// Whole yuan of fen × factor (in hundredths), halves up, as fen.
core::Fen wholeYuanShare(core::Fen fen, int percent);

// The options of a product: its active price options by `sort`, else the three derived from the
// base price (the event's price when given, else `adult_price`, else `amount`), then "手动输入".
// A custom order offers only "手动输入"; without a product nothing is offered.
QList<FormPriceOption> priceOptionsFor(const std::optional<QJsonObject>& product,
                                       std::optional<double> activityPrice, bool customOrder);

// The option a tourist of this type starts on.
QString defaultPriceOption(const QList<FormPriceOption>& options, const QString& touristType,
                           bool customOrder);

// Applies an option (or keeps a manual price); a missing option clears option and price.
void applyPriceOption(FormTourist& tourist, const QList<FormPriceOption>& options,
                      const QString& value);
// Keeps the tourist's option when still offered, else the default.
void repriceTourist(FormTourist& tourist, const QList<FormPriceOption>& options, bool customOrder);

// --- amounts

struct AmountInputs {
    QList<FormTourist> tourists;
    core::Fen packageTotal = 0;
    bool needVehicle = false;
    core::Fen vehicleFee = 0;
    core::Fen couponDiscount = 0;
    QString collection = QStringLiteral("unpaid");  // unpaid, deposit, full
    core::Fen deposit = 0;
    bool onlineRequested = false;
    // The offline payment lines the form sends (balance and other part); empty when none.
    QList<core::Fen> paymentLines;
    bool customOrder = false;
    core::Fen customSettlement = 0;
    QList<FormPriceOption> options;
};

struct OrderAmounts {
    core::Fen touristTotal = 0;
    core::Fen packageTotal = 0;
    core::Fen vehicleFee = 0;
    core::Fen orderAmount = 0;
    core::Fen registered = 0;
    core::Fen initiallyRegistered = 0;
    core::Fen remaining = 0;
    int quantity = 1;
    core::Fen settlement = 0;
};

OrderAmounts computeOrderAmounts(const AmountInputs& inputs);

// --- the balance split

struct BalanceSplit {
    core::Fen balance = 0;
    core::Fen other = 0;
};

// The most the balance part may take: one fen below the registered amount, and no more than the
// available balance when it is known.
core::Fen balanceCap(core::Fen registered, std::optional<core::Fen> available);
// After the registered amount or the balance changed (or the method was chosen).
BalanceSplit rebalance(core::Fen registered, std::optional<core::Fen> available,
                       core::Fen currentBalance);
BalanceSplit typedBalancePart(core::Fen registered, std::optional<core::Fen> available,
                              core::Fen typed);
BalanceSplit typedOtherPart(core::Fen registered, std::optional<core::Fen> available,
                            core::Fen typed);

// --- coupons and channels

struct CouponOption {
    QString code;
    QString name;
    core::Fen discount = 0;
    QString label;
};
// The coupons with a code, named and labelled as the coupon selector shows them.
QList<CouponOption> readCoupons(const QJsonArray& coupons);
core::Fen couponDiscountOf(const QJsonObject& coupon);
QString couponCodeOf(const QJsonObject& coupon);
QString couponNameOf(const QJsonObject& coupon);

struct OnlineChannel {
    QString bindingId;
    QString label;
};
// The channels a new order may collect through, labelled (masked identity added where labels
// repeat).
QList<OnlineChannel> readOnlineChannels(const QJsonArray& channels);

// --- checking the form

struct OrderFormCheck {
    bool newCustomer = false;
    QString customerName;  // typed (new) or the chosen customer's label
    QString customerId;
    QString storeId;
    QString contactPhone;
    QString newCustomerIdCard;
    QString orderType;
    bool customOrder = false;
    QString productName;
    QString destination;
    QString departureDate;
    core::Fen orderAmount = 0;
    core::Fen customSettlement = 0;
    QString productId;
    QString departureId;
    QList<FormTourist> tourists;
    QString handlerId;
    QString collection;
    QString paymentMethod;  // a base method, customer_balance, balance_mixed or online_qr:{id}
    core::Fen deposit = 0;
    core::Fen registered = 0;
    bool balanceLoading = false;
    std::optional<core::Fen> balanceAvailable;
    QString balanceError;
    BalanceSplit split;
    QString otherMethod;
    bool mayCollectOnline = false;
};

bool isBalanceMethod(const QString& method);  // customer_balance or balance_mixed
bool isOnlineMethod(const QString& method);   // online_qr:{binding}

// The first failure in the form's order, or nothing when it may be sent.
std::optional<QString> checkOrderForm(const OrderFormCheck& form);

}  // namespace xianyue::orders
