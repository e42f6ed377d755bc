#pragma once

#include "service/customers/customer_list_filter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::service {
class Database;
}

namespace xianyue::service::customers {

struct CustomerPage {
    QList<QJsonObject> rows;
    qint64 total = 0;
};

struct CustomerCounts {
    qint64 customers = 0;
    qint64 ordered = 0;  // with at least one order
    qint64 spentFen = 0;
};

// The `customers` table and its follow-ups and relatives.
class CustomerRepository {
public:
    explicit CustomerRepository(const Database& database) : m_db(database) {}

    std::optional<QJsonObject> find(const QString& customerId) const;
    // The customers with these ids, in the order given; unknown ids are skipped.
    QList<QJsonObject> findInOrder(const QStringList& customerIds) const;
    // The first customer with this identity number, else with this name and phone.
    std::optional<QJsonObject> findMatch(const QString& idCard, const QString& name,
                                         const QString& phone) const;

    // Last followed up first (never followed up last), then newest.
    CustomerPage list(const SqlCondition& condition, int page, int perPage) const;
    CustomerCounts counts(const SqlCondition& condition) const;

    void insert(const QJsonObject& customer) const;
    void replace(const QJsonObject& customer) const;
    bool remove(const QString& customerId) const;

    QJsonArray followUps(const QString& customerId) const;
    void addFollowUp(const QJsonObject& followUp) const;
    // Moves the follow-ups and relatives of one customer to another (a merge).
    void moveChildren(const QString& fromCustomerId, const QString& toCustomerId) const;
    QJsonArray relatives(const QString& customerId) const;

private:
    const Database& m_db;
};

}  // namespace xianyue::service::customers
