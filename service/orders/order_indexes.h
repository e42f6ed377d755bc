#pragma once

#include <QString>

namespace xianyue::service {
class Database;
}

// What keeps the order list quick at a million orders: running tallies per tab and status, so
// the list's total and the statistics never count the table, tallies of the routes and handlers
// its filters offer, so listing them reads a few hundred rows, and a trigram index over the
// texts the keyword searches, so a search reads its matches instead of every order. Triggers on
// `orders` keep both in step with every write, inside the writer's own transaction.
namespace xianyue::service::orders {

// Creates the tallies, the search index and their triggers when missing, filling them from the
// orders already stored (an older data folder). Safe to call on every start.
void ensureOrderIndexes(const Database& database);

// The full-text phrase that finds every order with `keyword` in one of its searchable texts,
// or an empty text when the keyword is too short for the trigram index (under three
// characters), which then cannot help.
QString searchPhrase(const QString& keyword);

}  // namespace xianyue::service::orders
