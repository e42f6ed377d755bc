#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace xianyue::service {
class FieldErrors;
}

namespace xianyue::service::orders {

// The members of a create or update body that a client may write, checked and tidied: texts
// trimmed, amounts rounded to fen, tourists and items kept as lists of objects. Members the
// service owns (ids, order number, received amounts, payment status, ledger rows) and unknown
// members are dropped. Members that are absent stay absent, so an update keeps what it is
// not sent.
QJsonObject writableOrderFields(const QJsonObject& body, FieldErrors& errors);

// Gives every tourist a `tourist_id`: its own when `previous` has a tourist with that id,
// else a new one; refunds refer to tourists by these ids.
QJsonArray withTouristIds(const QJsonArray& tourists, const QJsonArray& previous);

// `adult_count`, `child_count` and `baby_count` from the tourists, when there are any.
QJsonObject withTouristCounts(QJsonObject order);

}  // namespace xianyue::service::orders
