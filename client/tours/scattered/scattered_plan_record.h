#pragma once

#include "client/core/common/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace xianyue::tours::scattered {

struct Tourist {
    QString touristId;
    QString name;
    QString gender;
    QString type;
    QString phone;
    QString idCard;
    QString passport;
    QString remark;
};

struct PlanItem {
    core::Fen costPrice = 0;
    double quantity = 0;
};

// One scattered-tour order as a plan, normalised from the service record.
struct ScatteredPlan {
    QString orderId;
    QString orderNo;
    QString storeName;
    QString customerName;
    QString contactPhone;
    QString contactPerson;
    QString productName;
    QString destination;
    QString remark;
    QString departureDate;
    QString returnDate;
    QString orderDate;
    QString createdAt;
    int adultCount = 0;
    int childCount = 0;
    int babyCount = 0;
    core::Fen totalAmount = 0;
    core::Fen costAmount = 0;
    core::Fen confirmedPaymentAmount = 0;
    QString status;
    QString financePaymentStatus;
    bool isFullyPaid = false;
    QList<PlanItem> items;
    QString planStatus = QStringLiteral("pending");
    QString decisionBy;
    QString decisionAt;
    QString decisionRemark;
    int travelDays = 0;  // 0: none
    QList<Tourist> tourists;
    QJsonObject raw;

    int travellers() const { return adultCount + childCount + babyCount; }
    // Finance confirmed at least the order amount, compared in fen.
    bool fullyConfirmed() const { return confirmedPaymentAmount >= totalAmount; }
    // The items' cost price × quantity, a quantity not above 0 counting as 1.
    core::Fen orderCostPrice() const;
};

ScatteredPlan readScatteredPlan(const QJsonObject& record);

QString planStatusLabel(const QString& status);
QString planStatusTone(const QString& status);
QString orderStatusLabel(const QString& status);
// The finance confirmation of the detail, and its tone.
QString financeConfirmationLabel(const ScatteredPlan& plan);
QString financeConfirmationTone(const ScatteredPlan& plan);
QString genderLabel(const QString& gender);
QString touristTypeLabel(const QString& type);
// "¥" with grouping and two decimals.
QString planMoney(core::Fen fen);
// The service's time with its "T" made a blank, cut to ten characters.
QString detailTime(const QString& text);

}  // namespace xianyue::tours::scattered
