#pragma once

// How the order detail shows the service's order: "-" for anything missing, money with the
// full-width sign, dates cut to their day, the detail's vocabularies, masked identity, mobile and
// account numbers, and the accounts of payments and refunds.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <initializer_list>

namespace xianyue::orders::detail {

// The first non-empty text among the keys, else "-".
QString shownText(const QJsonObject& record, std::initializer_list<QStringView> keys);
// "￥1,234.50" for a number or numeric text, "-" otherwise.
QString shownMoney(const QJsonValue& value);
QString shownMoney(const QJsonObject& record, std::initializer_list<QStringView> keys);
// The first 19 characters with "T" as a blank; the first 10 characters; "-" when empty.
QString shownDateTime(const QString& text);
QString shownDate(const QString& text);

enum class Vocabulary {
    OrderStatus,
    CollectionStatus,
    PaymentMethod,
    RefundMethod,
    PaymentReview,
    RefundStatus,
    FinanceSync,
    Gender,
    Relation,
    TouristType,
    SettlementStatus,
    SettlementLineType,
    PrecheckItemStatus,
    CommissionStatus,
    CalculationMethod,
};
// The label of a code (compared without case); an unlisted code unchanged; "-" for none.
QString vocabularyLabel(Vocabulary vocabulary, const QString& code);
QString orderTypeText(const QString& code);

// Identity cards, mobile numbers and account numbers masked; other values unchanged.
QString maskIdentityNumber(const QString& value);
QString maskMobile(const QString& value);
QString maskAccountNumber(const QString& value);

// "alias · bank · holder · number" of an account snapshot; the id when all are empty; else
// "未关联实际账户".
QString accountText(const QJsonValue& snapshot, const QString& accountId);

// A list member of the order (or a JSON text of one); only its objects.
QList<QJsonObject> detailList(const QJsonObject& order, QStringView key);
// `selected_fee_packages`, or those of every element of `items` when it is empty.
QList<QJsonObject> selectedPackages(const QJsonObject& order);

}  // namespace xianyue::orders::detail
