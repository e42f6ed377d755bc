#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

// What the client sends to create or save an order, built from an order record as the order
// forms fill it (or as the store keeps it). Empty texts and absent members are left out; 0 and
// false are sent. Ids that are no service UUID are left out rather than sent.
namespace xianyue::orders {

// The body of POST orders. The record's `idempotency_key` is used as it stands so that a resent
// form is recognised; a record without one gets a fresh random key.
QJsonObject orderCreatePayload(const QJsonObject& record);

// The body of PUT orders/{id}. `stored` is the order as the store holds it: when the record
// names its status only by label and that label is the stored status's label, the stored code is
// sent, so that saving an edit never turns one status into another that shares its label.
QJsonObject orderUpdatePayload(const QJsonObject& record,
                               const std::optional<QJsonObject>& stored = std::nullopt);

// The record's payment lines as a create payload sends them: amounts to two decimals, lines
// without an amount above 0 or without a method dropped, methods normalised, no receiving account
// on balance lines.
QJsonArray orderPaymentLines(const QJsonObject& record);

// One tourist as the payloads send it.
QJsonObject touristPayload(const QJsonObject& tourist);

}  // namespace xianyue::orders
