#pragma once

#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <optional>

// Tour amounts travel as yuan numbers with two decimals; the service keeps and sums them as
// whole fen so that totals and comparisons are exact.
namespace xianyue::service::orders {

using Fen = qint64;

// A yuan amount sent as a JSON number or as a numeric text ("1280.50"), rounded to whole fen.
// Nothing for any other value, for texts that are no number and for amounts beyond ±10^13 yuan.
std::optional<Fen> fenOf(const QJsonValue& value);
// The JSON number of an amount in fen: at most two decimals.
double yuanOf(Fen fen);
// "1280.50", for messages and spreadsheets.
QString yuanText(Fen fen);

}  // namespace xianyue::service::orders
