#pragma once

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The departure ("团期") as the client keeps it, read from the service's records, with the rules
// every view shares: the shown status, remaining seats and bookability (order creation picks
// departures by it), the trip length, and what is sent back.
namespace xianyue::tours {

// --- vocabularies

// `recruiting`, `full`, `in_progress`, `completed`, `cancelled`.
QString departureStatusLabel(const QString& code);  // "招募中", ...; "未知状态" for others
QString departureStatusTone(const QString& code);   // warn, success, info, success, danger
QStringList departureStatusCodes();
// `accounted` "已报账"; anything else "待报账".
QString accountingStatusLabel(const QString& code);

// --- parts

struct RosterTourist {
    QString id;
    QString name;
    QString gender = QStringLiteral("男");
    QString idCard;
    int age = 18;
    QString phone;
    QString touristType = QStringLiteral("成人");
    QString orderNo;
    QString customerName;
    QString handlerName;
    QString remark;

    QJsonObject toJson() const;  // the client form, for window payloads
    static RosterTourist fromJson(const QJsonObject& json);
    // What `register` and `roster/{id}` are sent (the age is not).
    QJsonObject payload() const;
};

struct CapacityTourist {
    QString name;
    QString type;
    QString phone;
    QString idCard;
    QString remark;
};

struct CapacityOrder {
    QString id;
    QString orderNo;
    QString orderDate;
    QString productName;
    QString orderRemark;
    QString customerName;
    QString contactPerson;
    QString contactPhone;
    QString handlerName;
    int touristCount = 0;
    double amount = 0;
    double confirmedPaymentAmount = 0;
    bool isFullyPaid = false;
    QString collectionStatus;  // "已确认全款", "待财务确认" or "已登记定金"
    QString capacityStatus;    // `confirmed`, `rejected` or `pending`
    QList<CapacityTourist> tourists;

    QJsonObject toJson() const;
    static CapacityOrder fromJson(const QJsonObject& json);
};

// "已确认", "已驳回", "待确认".
QString capacityStatusLabel(const QString& code);
// Fully paid as finance confirmed it and still waiting for a seat decision.
bool isConfirmable(const CapacityOrder& order);
// The orders that opening the capacity dialog selects.
QStringList confirmableOrderIds(const QList<CapacityOrder>& orders);
// The seats the chosen orders claim: the sum of their tourist counts.
int selectedSeats(const QList<CapacityOrder>& orders, const QStringList& selectedIds);

struct GroundArrangement {
    QString id;
    QString agentId;
    QString name;
    QString contactPerson;
    QString contactPhone;
    QString address;
    double totalCost = 0;
    double payableAmount = 0;
    QString confirmationStatus;  // "已确认" / "待确认"
    QString payableStatus;       // "已支付" / "部分支付" / "待支付"
    QString remark;

    // "地接社" with an agent, "其他费用" without.
    QString kindLabel() const;
    QJsonObject toJson() const;
    static GroundArrangement fromJson(const QJsonObject& json);
};

struct FinanceItem {
    QString category;
    QString counterparty;
    double amount = 0;
    QString status;
    QString remark;
};

// --- the record

struct DepartureRecord {
    QString id;
    QString productId;
    QString productName;
    QString tourCode;
    QString departureDate;
    QString returnDate;
    QString departureCity;
    double adultPrice = 0;
    int maxCapacity = 0;
    int confirmedCount = 0;
    int pendingCount = 0;
    QString status = QStringLiteral("recruiting");  // derived
    QString accountingStatus = QStringLiteral("pending");
    QString leaderName;
    QString leaderId;
    QString operatorName;
    QString internalRemark;
    QList<RosterTourist> tourists;
    QList<GroundArrangement> agencies;
    QList<CapacityOrder> capacityOrders;
    std::optional<double> settledIncome;
    std::optional<double> settledCost;
    std::optional<double> settledProfit;
    // The ledger (`finance-summary` with `income_details` and `cost_details`), once loaded.
    std::optional<QJsonObject> finance;

    QList<FinanceItem> financeItems() const;

    // The client form as JSON, for window payloads; fromJson reads it back.
    QJsonObject toJson() const;
    static DepartureRecord fromJson(const QJsonObject& json);
};

// The shown status from the service's status and the seats: `in_progress`/`departed`,
// `completed` and `cancelled` stay; anything else is `full` when the capacity is above 0 and the
// confirmed count reaches it, else `recruiting`.
QString deriveDepartureStatus(const QString& serviceStatus, int maxCapacity, int confirmedCount);

// Reads a service record (list, detail, or a save's answer). `agentNames` gives ground agents'
// names by id for arrangements that carry only the id.
DepartureRecord readDeparture(const QJsonObject& raw, const QHash<QString, QString>& agentNames = {});
RosterTourist readRosterTourist(const QJsonObject& raw);
CapacityOrder readCapacityOrder(const QJsonObject& raw);
GroundArrangement readGroundArrangement(const QJsonObject& raw,
                                        const QHash<QString, QString>& agentNames = {});

// max(0, capacity − confirmed − pending).
int remainingSeats(const DepartureRecord& departure);
// Open for orders: not running, finished, cancelled or full, seats left, and a departure day
// (first ten characters) not before `today` (the agency's day, Asia/Shanghai).
bool isBookable(const DepartureRecord& departure, const QDate& today);

// "6 天" for 2026-07-10 to 2026-07-15; "-" without both days or with the return before.
QString tripLengthText(const QString& departureDate, const QString& returnDate);

// An employee the leader can be picked from.
struct EmployeeOption {
    QString id;
    QString name;
};

// The body of `POST tour-departures` and `PUT tour-departures/{id}`. A `full` status goes out as
// `recruiting` (fullness is derived); the leader id falls back to the employee of that name;
// absent values are left out. An empty tour code is left out for the service to generate.
QJsonObject departurePayload(const DepartureRecord& departure,
                             const QList<EmployeeOption>& employees);

// The departure a form starts from: today's date, capacity 20, recruiting, pending, no seats.
DepartureRecord newDeparture(const QDate& today);

// "YYYY-MM-DD" + (days − 1), or empty when the day is not valid or days < 1.
QString returnDateFor(const QString& departureDate, int days);

// "团期游客信息_{code}.xlsx" with \ / : * ? " < > | made "_"; the tour code, else the id.
QString rosterExportFileName(const DepartureRecord& departure);

}  // namespace xianyue::tours
