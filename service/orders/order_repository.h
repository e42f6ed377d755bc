#pragma once

#include "service/orders/order_list_filter.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::service {
class Database;
}

namespace xianyue::service::orders {

struct OrderPage {
    QList<QJsonObject> rows;
    qint64 total = 0;
};

// Seats an order list claims on a departure: booked by orders that have paid or travelled,
// pending for orders still waiting; cancelled and refunded orders claim none.
struct DepartureSeats {
    int booked = 0;
    int pending = 0;
};

// The `orders` table: reads by id, key and filter, writes of whole records.
class OrderRepository {
public:
    explicit OrderRepository(const Database& database) : m_db(database) {}

    std::optional<QJsonObject> find(const QString& orderId) const;
    std::optional<QJsonObject> findByIdempotencyKey(const QString& key) const;
    // The orders with these ids, in the order given; unknown ids are skipped.
    QList<QJsonObject> findInOrder(const QStringList& orderIds) const;

    // Newest first (order date, then order number); the total counts the filtered rows.
    OrderPage list(const SqlCondition& condition, int page, int perPage) const;
    QJsonObject statistics(const SqlCondition& condition) const;
    // Distinct product names with one product id each (empty for custom tours), and
    // distinct handler names.
    QJsonObject filterOptions() const;
    QHash<QString, DepartureSeats> seatsByDeparture(const QStringList& departureIds) const;

    void insert(const QJsonObject& order) const;
    void replace(const QJsonObject& order) const;
    bool remove(const QString& orderId) const;

    // "XY" + the day + a five-digit number, one above the day's highest.
    QString nextOrderNo(const QDate& day) const;

private:
    qint64 count(const SqlCondition& condition) const;
    QJsonObject tallyStatistics(const SqlCondition& condition) const;
    std::optional<QJsonObject> findOne(const QString& column, const QString& value) const;

    const Database& m_db;
};

QString orderNoPrefix(const QDate& day);

}  // namespace xianyue::service::orders
