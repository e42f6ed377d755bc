#include "service/orders/order_indexes.h"

#include "service/storage/database.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// The texts the list's keyword searches, in the search index's column order.
const QString kSearchColumns =
    u"order_no, customer_name, product_name, store_name_snapshot, destination, handler_name,"
    " activity_name"_s;

QString prefixed(const QString& prefix) {
    QStringList columns;
    for (const QString& column : kSearchColumns.split(u", "_s)) {
        columns.append(prefix + column.trimmed());
    }
    return columns.join(u", "_s);
}

// Adds one order's figures to its tab and status (sign 1) or takes them away (sign -1).
QString tallyStatement(const QString& row, int sign) {
    const QString n = QString::number(sign);
    return u"INSERT INTO order_tallies (list_tab, status, orders, total_fen, paid_fen, owed_fen)"
           " VALUES (%1.list_tab, %1.status, %2, %2 * %1.total_fen, %2 * %1.paid_fen,"
           " %2 * MAX(0, %1.total_fen - %1.paid_fen))"
           " ON CONFLICT (list_tab, status) DO UPDATE SET orders = orders + excluded.orders,"
           " total_fen = total_fen + excluded.total_fen, paid_fen = paid_fen + excluded.paid_fen,"
           " owed_fen = owed_fen + excluded.owed_fen;"_s.arg(row, n);
}

// Counts one order under its route (name and product id) and its handler, or takes it away.
QString choiceStatement(const QString& row, int sign) {
    const QString n = QString::number(sign);
    return u"INSERT INTO order_choice_tallies (kind, name, id, orders)"
           " VALUES ('product', %1.product_name, %1.product_id, %2), ('handler', %1.handler_name,"
           " '', %2) ON CONFLICT (kind, name, id) DO UPDATE SET orders = orders + excluded.orders;"_s
               .arg(row, n);
}

QString searchInsert(const QString& row) {
    return u"INSERT INTO orders_search (rowid, "_s + kSearchColumns + u") VALUES ("_s + row +
           u".rowid, "_s + prefixed(row + u"."_s) + u");"_s;
}

QString searchDelete(const QString& row) {
    return u"INSERT INTO orders_search (orders_search, rowid, "_s + kSearchColumns +
           u") VALUES ('delete', "_s + row + u".rowid, "_s + prefixed(row + u"."_s) + u");"_s;
}

bool tableExists(const Database& database, const QString& name) {
    QSqlQuery row = database.run(u"SELECT 1 FROM sqlite_master WHERE name = ?"_s, {name});
    return row.next();
}

// A savepoint rather than a transaction: the demo seed calls this inside its own transaction.
// Either everything below is created, or nothing is.
class Savepoint {
public:
    explicit Savepoint(const Database& database) : m_db(database) {
        m_db.run(u"SAVEPOINT order_indexes"_s);
    }
    ~Savepoint() {
        if (m_released) {
            return;
        }
        try {
            m_db.run(u"ROLLBACK TO order_indexes"_s);
            m_db.run(u"RELEASE order_indexes"_s);
        } catch (const DatabaseError&) {
            // An enclosing transaction that failed has already rolled everything back.
        }
    }
    void release() {
        m_db.run(u"RELEASE order_indexes"_s);
        m_released = true;
    }

private:
    const Database& m_db;
    bool m_released = false;
};

}  // namespace

void ensureOrderIndexes(const Database& database) {
    const bool tallied = tableExists(database, u"order_tallies"_s);
    const bool searchable = tableExists(database, u"orders_search"_s);
    const bool chosen = tableExists(database, u"order_choice_tallies"_s);
    if (tallied && searchable && chosen) {
        return;
    }
    Savepoint savepoint(database);
    if (!tallied) {
        // owed_fen: what the orders still owe, before the statuses that owe nothing are left out.
        database.run(
            u"CREATE TABLE order_tallies (list_tab TEXT NOT NULL, status TEXT NOT NULL,"
            " orders INTEGER NOT NULL, total_fen INTEGER NOT NULL, paid_fen INTEGER NOT NULL,"
            " owed_fen INTEGER NOT NULL, PRIMARY KEY (list_tab, status)) WITHOUT ROWID"_s);
        database.run(
            u"INSERT INTO order_tallies SELECT list_tab, status, COUNT(*), SUM(total_fen),"
            " SUM(paid_fen), SUM(MAX(0, total_fen - paid_fen)) FROM orders"
            " GROUP BY list_tab, status"_s);
        database.run(u"CREATE TRIGGER order_tallies_insert AFTER INSERT ON orders BEGIN "_s +
                     tallyStatement(u"new"_s, 1) + u" END"_s);
        database.run(u"CREATE TRIGGER order_tallies_delete AFTER DELETE ON orders BEGIN "_s +
                     tallyStatement(u"old"_s, -1) + u" END"_s);
        database.run(
            u"CREATE TRIGGER order_tallies_update AFTER UPDATE OF list_tab, status, total_fen,"
            " paid_fen ON orders BEGIN "_s +
            tallyStatement(u"old"_s, -1) + tallyStatement(u"new"_s, 1) + u" END"_s);
    }
    if (!searchable) {
        // The index reads its texts from `orders` by rowid; the service never runs VACUUM,
        // which is what could renumber them. Trigrams keep the match case-sensitive and find
        // any substring of three characters or more, as the list's keyword does.
        database.run(u"CREATE VIRTUAL TABLE orders_search USING fts5("_s + kSearchColumns +
                     u", content = 'orders', content_rowid = 'rowid',"
                     " tokenize = 'trigram case_sensitive 1')"_s);
        database.run(u"INSERT INTO orders_search (orders_search) VALUES ('rebuild')"_s);
        database.run(u"CREATE TRIGGER orders_search_insert AFTER INSERT ON orders BEGIN "_s +
                     searchInsert(u"new"_s) + u" END"_s);
        database.run(u"CREATE TRIGGER orders_search_delete AFTER DELETE ON orders BEGIN "_s +
                     searchDelete(u"old"_s) + u" END"_s);
        database.run(u"CREATE TRIGGER orders_search_update AFTER UPDATE OF "_s + kSearchColumns +
                     u" ON orders BEGIN "_s + searchDelete(u"old"_s) + searchInsert(u"new"_s) +
                     u" END"_s);
    }
    if (!chosen) {
        // The routes and handlers the list's filters offer, with how many orders name each.
        database.run(
            u"CREATE TABLE order_choice_tallies (kind TEXT NOT NULL, name TEXT NOT NULL,"
            " id TEXT NOT NULL, orders INTEGER NOT NULL, PRIMARY KEY (kind, name, id))"
            " WITHOUT ROWID"_s);
        database.run(
            u"INSERT INTO order_choice_tallies SELECT 'product', product_name, product_id,"
            " COUNT(*) FROM orders GROUP BY product_name, product_id"_s);
        database.run(
            u"INSERT INTO order_choice_tallies SELECT 'handler', handler_name, '', COUNT(*)"
            " FROM orders GROUP BY handler_name"_s);
        database.run(u"CREATE TRIGGER order_choices_insert AFTER INSERT ON orders BEGIN "_s +
                     choiceStatement(u"new"_s, 1) + u" END"_s);
        database.run(u"CREATE TRIGGER order_choices_delete AFTER DELETE ON orders BEGIN "_s +
                     choiceStatement(u"old"_s, -1) + u" END"_s);
        database.run(
            u"CREATE TRIGGER order_choices_update AFTER UPDATE OF product_name, product_id,"
            " handler_name ON orders BEGIN "_s +
            choiceStatement(u"old"_s, -1) + choiceStatement(u"new"_s, 1) + u" END"_s);
    }
    savepoint.release();
}

QString searchPhrase(const QString& keyword) {
    // Trigrams count characters, not UTF-16 units.
    if (keyword.toUcs4().size() < 3) {
        return {};
    }
    // One quoted phrase: quotes doubled, everything else literal.
    return u"\""_s + QString(keyword).replace(u"\""_s, u"\"\""_s) + u"\""_s;
}

}  // namespace xianyue::service::orders
