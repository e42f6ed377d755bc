#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The order record as the client keeps it. The service's record is read through these functions,
// which accept the older field names and lists sent as JSON text, give every member the views
// read its default, and keep every other member the service sent.
namespace xianyue::orders {

// The normalised order: `id`/`order_id`, `title`/`order_no`, `subtitle`, customer, store, type,
// amounts, dates, status, collection status, handler, list tab, tone and tags as the list and
// the detail read them. Normalising a normalised record gives the same record.
QJsonObject normalizeOrder(const QJsonObject& raw);

// A list of records given directly or as a JSON text; elements that are no object (or a JSON
// text of one) are dropped, and anything that is no list gives an empty one.
QJsonArray objectList(const QJsonValue& value);

// "YYYY-MM-DD..." cut to its first ten characters; any other text unchanged.
QString dayPart(const QString& value);

// One registered payment of an order as the store keeps it: `payment_id`, `order_id`, `amount`,
// `payment_method`, `ticket_no`, `created_at` (a day) and `review_status` (a label; the code
// stays in `review_status_code`).
QJsonObject normalizePaymentRow(const QJsonObject& raw, const QString& orderId);

// One refund request of an order as the store keeps it: `refund_id`, `order_id`, `amount`,
// `reason`, `ticket_no`, `created_at` (a day) and `status` (a label; the code stays in
// `status_code`).
QJsonObject normalizeRefundRow(const QJsonObject& raw, const QString& orderId);

}  // namespace xianyue::orders
