#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Base-cost sheets as the service returns them, read with defaults for every missing member.
namespace xianyue::tours {

struct BaseCostItem {
    QString itemId;
    QString categoryName;
    QString amount;
    QString remark;
    int sort = 0;
};

struct BaseCostRun {
    int runNo = 0;
    QString status;
    int orderCount = 0;
    QString totalAmount;
    QString allocatedTotal;
    QString orderFingerprint;
    QString confirmedAt;
};

struct BaseCostSheet {
    QString poolId;
    QString poolNo;
    QString status;
    qint64 version = 0;
    QString remark;
    QList<BaseCostItem> items;  // the page the service answered
    int itemsTotal = 0;
    QString totalAmount;
    int currentRunNo = 0;
    int currentOrderCount = 0;
    QString confirmedAt;
    QList<BaseCostRun> runs;

    bool isDraft() const { return status == u"draft"; }
};

struct BaseCostSheetRow {
    QString poolId;
    QString poolNo;
    QString totalAmount;
    std::optional<int> itemCount;
    int currentOrderCount = 0;
    int currentRunNo = 0;
    QString status;
    bool settlementReferenced = false;
    QString createdByName;
    QString createdAt;
};

struct ItemAllocation {
    QString categoryName;
    QString allocatedAmount;
};

struct AllocationRow {
    QString orderId;
    QString orderNo;
    QString customerName;
    QString status;
    QString createdAt;
    QList<ItemAllocation> itemAllocations;
};

struct AllocationPage {
    QList<AllocationRow> rows;
    int total = 0;
};

struct AllocationPreview {
    int eligibleOrderCount = 0;
    QString totalAmount;
    qint64 version = 0;
    QString orderFingerprint;
    QString previewToken;
    AllocationPage page;
};

struct ReallocationPreview {
    bool isStale = false;
    int currentOrderCount = 0;
    int eligibleOrderCount = 0;
    qint64 version = 0;
    QString orderFingerprint;
    QString previewToken;
};

struct SettlementImpact {
    bool hasSettledImpact = false;
    QString reason;
};

struct SheetListPage {
    QList<BaseCostSheetRow> rows;
    int total = 0;
};

BaseCostSheet readBaseCostSheet(const QJsonObject& object);
SheetListPage readSheetListPage(const QJsonObject& object);
AllocationPage readAllocationPage(const QJsonObject& object);
AllocationPreview readAllocationPreview(const QJsonObject& object);
ReallocationPreview readReallocationPreview(const QJsonObject& object);
SettlementImpact readSettlementImpact(const QJsonObject& object);

// "草稿", "已生效", "待重新分摊", "已作废"; "-" for anything else.
QString sheetStatusLabel(const QString& status);
// The tag tone of a sheet status ("success", "warn", "" ...).
QString sheetStatusTone(const QString& status);
// "待处理", "已确认", ...; another value itself, an empty one "-".
QString allocationOrderStatusLabel(const QString& status);
// "V3"; "-" when there is no run.
QString runLabel(int runNo);
// The service's time with its T made a blank, cut to 19 characters; "-" when empty.
QString baseCostTimeText(const QString& text);

}  // namespace xianyue::tours
