#pragma once

#include "service/customers/customer_repository.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace xianyue::service {
class Database;
class RecordStore;
class UserStore;
struct Caller;
}  // namespace xianyue::service

namespace xianyue::service::customers {

inline QString tagsCollection() {
    return QStringLiteral("customer_tags");
}
inline QString categoriesCollection() {
    return QStringLiteral("customer_categories");
}
inline QString fieldsCollection() {
    return QStringLiteral("customer_fields");
}

// "YYYY-MM-DD HH:mm:ss" in China Standard Time: how customer times are written, so that they
// compare as texts with the "YYYY-MM-DD" days of the list's filters.
QString customerTimeNow();

struct ImportCounts {
    qint64 imported = 0;
    qint64 skipped = 0;
    qint64 errors = 0;
};

// The customer register's writes: each keeps the derived columns, the owner and store names and
// the premium flag in line with the record.
class CustomerService {
public:
    CustomerService(const Database& database, const RecordStore& records, const UserStore& users)
        : m_db(database), m_records(records), m_users(users), m_repository(database) {}

    const CustomerRepository& repository() const { return m_repository; }

    QJsonObject detail(const QString& customerId) const;  // 404 for an unknown id
    QJsonObject create(const Caller& caller, const QJsonObject& body) const;
    QJsonObject update(const QString& customerId, const QJsonObject& body) const;
    void remove(const QString& customerId) const;
    qint64 removeMany(const QStringList& customerIds) const;
    QJsonObject assign(const QString& customerId, const QString& ownerId) const;
    qint64 assignMany(const QStringList& customerIds, const QString& ownerId,
                      const QString& storeId) const;
    qint64 moveToStore(const QStringList& customerIds, const QString& storeId) const;
    QJsonObject merge(const QString& customerId, const QString& sourceCustomerId) const;
    // Into the pool: no owner, entry source manual_reclaim.
    void abandon(const QString& customerId) const;
    QJsonObject claim(const Caller& caller, const QString& customerId) const;
    QJsonObject addFollowUp(const Caller& caller, const QString& customerId,
                            const QJsonObject& body) const;
    ImportCounts import(const QJsonArray& rows, const QString& ownerId,
                        const QString& storeId) const;

    // The stored record with its derived members (names, premium flag) made current.
    QJsonObject completed(QJsonObject customer) const;

private:
    QString ownerName(const QString& ownerId) const;
    QString storeName(const QString& storeId) const;
    QJsonObject categoryOf(const QString& categoryId, const QString& categoryName) const;
    QJsonArray tagNames(const QJsonArray& tagIds) const;
    QJsonObject requireCustomer(const QString& customerId) const;
    void requireOwner(const QString& ownerId) const;
    void requireStore(const QString& storeId) const;

    const Database& m_db;
    const RecordStore& m_records;
    const UserStore& m_users;
    CustomerRepository m_repository;
};

}  // namespace xianyue::service::customers
