#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace xianyue::service {
class ServiceContext;
}

// What the departure endpoints read and write about one departure: the record with its seats,
// the orders booked on it, its roster, its ground arrangements and its ledger.
namespace xianyue::service::tours {

// The departure with `booked_seats`, `current_count` and `pending_seats`; throws 404.
QJsonObject departureWithSeats(ServiceContext& ctx, const QString& id);
QJsonObject withSeats(ServiceContext& ctx, QJsonObject departure);

// Orders on the departure that still claim seats, newest first.
QList<QJsonObject> ordersOn(ServiceContext& ctx, const QString& departureId);
// The orders as capacity orders: seats, payment, the capacity decision.
QJsonArray capacityOrders(ServiceContext& ctx, const QString& departureId);

// The roster: tourists registered by hand and those of the departure's orders.
QList<QJsonObject> roster(ServiceContext& ctx, const QString& departureId);
QJsonArray arrangements(ServiceContext& ctx, const QString& departureId);

// The ledger's three reads.
QJsonObject financeSummary(ServiceContext& ctx, const QString& departureId);
QJsonArray incomeDetails(ServiceContext& ctx, const QString& departureId);
QJsonArray costDetails(ServiceContext& ctx, const QString& departureId);

// The roster as an .xlsx workbook; throws std::runtime_error when it cannot be written.
QByteArray rosterWorkbook(const QList<QJsonObject>& tourists);

}  // namespace xianyue::service::tours
