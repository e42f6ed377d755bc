#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace xianyue::service {
class Database;
}

// The issue and usage records of coupons, gifts and packages. They are the one list that grows
// with the customers (a hundred thousand at the large demo scale), so they live in a table of
// their own with indexes for the page's tabs and a customer's benefits, instead of JSON
// documents filtered one by one.
namespace xianyue::service::marketing {

struct CouponRecord {
    QString recordId;
    QString recordType;  // coupon, gift, package
    QString action;      // issue, use
    QString status;
    QString itemId;  // the batch, gift or package
    QString itemName;
    QString itemType;  // the batch's or gift's own type code
    QString couponId;
    QString parentId;  // the package issue a coupon or gift came with
    QString customerId;
    QString customerName;
    int quantity = 1;
    QString scene;
    QString orderNo;
    QString operatorName;
    QString createdAt;
    bool canCancel = false;

    QJsonObject toJson() const;
};

struct RecordPageQuery {
    QString action;      // issue or use; empty for both
    QString recordType;  // empty for every type
    QString status;      // empty for every status
    QString day;         // "YYYY-MM-DD" of created_at; empty for every day
    QString keyword;
    QStringList itemTypes;  // empty: any
    bool itemTypesGiven = false;
    QString customerId;
    int page = 1;
    int perPage = 20;
};

struct RecordPage {
    QList<CouponRecord> rows;
    qint64 total = 0;
};

void ensureCouponRecordTables(const Database& database);

RecordPage listRecords(const Database& database, const RecordPageQuery& query);
std::optional<CouponRecord> findRecord(const Database& database, const QString& recordId);
std::optional<CouponRecord> findIssuedCoupon(const Database& database, const QString& couponId);
// The records a package issue brought with it.
QList<CouponRecord> childRecords(const Database& database, const QString& parentId);
void insertRecord(const Database& database, const CouponRecord& record);
void setStatus(const Database& database, const QString& recordId, const QString& status,
               bool canCancel);
// Valid issues (not cancelled nor expired), for the summary card.
qint64 countValidIssues(const Database& database);
// How many live (not cancelled) issues of a package one customer holds.
int packageIssuesOf(const Database& database, const QString& packageId, const QString& customerId);

// True (and nothing else happens) when `key` was used before; else remembers it.
bool idempotencyKeySeen(const Database& database, const QString& key);

// Column order of the bulk seeder.
QStringList recordColumns();
QVariantList recordValues(const CouponRecord& record);

}  // namespace xianyue::service::marketing
