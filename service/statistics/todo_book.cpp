#include "service/statistics/todo_book.h"

#include "service/orders/business_day.h"
#include "service/seed/seed_registry.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service::statistics {
namespace {

// `isSystemTodoId` and `systemTodoId` share this one prefix, so an id built by one is always
// recognised by the other.
constexpr QStringView kSystemPrefix = u"system:";

// One demo item, placed relative to the business day: `dayOffset` counts days from today, and -1
// means yesterday.
struct TodoSeed {
    int dayOffset;
    QString time;  // empty: the whole day
    QString title;
    QString description;
    QString priority;
    bool completed;
};

// The function-local static is built once, on the first call, and every later call returns the
// same list.
const QList<TodoSeed>& todoSeeds() {
    static const QList<TodoSeed> seeds = {
        {0, u"09:30"_s, u"回访上周出团客户"_s, u"电话确认行程体验并记录满意度"_s, u"high"_s, false},
        {0, QString(), u"整理本周报名名单"_s, QString(), u"medium"_s, false},
        {1, u"14:00"_s, u"确认地接用车安排"_s, u"核对车型、司机联系方式与接站时间"_s, u"urgent"_s,
         false},
        {2, QString(), u"提交合同归档"_s, u"上周签约的三份合同扫描归档"_s, u"low"_s, false},
        {-1, u"16:00"_s, u"发送出团通知书"_s, u"含集合时间、地点与注意事项"_s, u"medium"_s, true},
        {5, u"10:00"_s, u"准备说明会物料"_s, u"宣传单页与报名表各五十份"_s, u"medium"_s, false},
        {9, QString(), u"核对月度业绩"_s, QString(), u"low"_s, false},
    };
    return seeds;
}

// Column indexes follow the select order of `kTodoColumns` (id, title, description, due_date,
// priority, completed); reordering either breaks the other. `completed` is stored as an integer,
// and any nonzero value reads as true. Stored rows always report `readonly` false.
QJsonObject todoFrom(const QSqlQuery& row) {
    return {{u"id"_s, row.value(0).toString()},
            {u"title"_s, row.value(1).toString()},
            {u"description"_s, row.value(2).toString()},
            {u"due_date"_s, row.value(3).toString()},
            {u"priority"_s, row.value(4).toString()},
            {u"completed"_s, row.value(5).toInt() != 0},
            {u"readonly"_s, false}};
}

// The trailing space lets callers append a WHERE clause directly and still get valid SQL.
const QString kTodoColumns =
    u"SELECT id, title, description, due_date, priority, completed FROM workbench_todos "_s;

}  // namespace

// IF NOT EXISTS makes every statement safe to repeat on each call. The index columns (user_id,
// completed, due_date) match the filter and sort order of `personalTodos`.
void ensureWorkbenchTables(const Database& database) {
    database.run(
        u"CREATE TABLE IF NOT EXISTS workbench_todos (id TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
        " title TEXT NOT NULL, description TEXT NOT NULL, due_date TEXT NOT NULL,"
        " priority TEXT NOT NULL, completed INTEGER NOT NULL)"_s);
    database.run(
        u"CREATE INDEX IF NOT EXISTS workbench_todos_by_user ON workbench_todos "
        "(user_id, completed, due_date)"_s);
    // There is one row per scope: "user:<id>", "store:<id>" or "enterprise". Amounts are whole
    // fen.
    database.run(
        u"CREATE TABLE IF NOT EXISTS workbench_targets (scope TEXT PRIMARY KEY,"
        " monthly_target_fen INTEGER NOT NULL)"_s);
}

// Each run inserts to-do rows under fresh UUIDs, so seeding twice duplicates the items. The
// targets are overwritten through INSERT OR REPLACE.
void seedWorkbench(SeedContext& seed) {
    ensureWorkbenchTables(seed.database);
    const QDate today = orders::businessToday();
    QSqlQuery users = seed.database.run(u"SELECT user_id FROM users"_s);
    QStringList userIds;
    while (users.next())
        userIds.append(users.value(0).toString());
    for (const QString& userId : userIds) {
        for (const TodoSeed& item : todoSeeds()) {
            const QString day = orders::dayText(today.addDays(item.dayOffset));
            // With offset 1 and time "14:00", the due value is the day text of tomorrow followed
            // by "T14:00:00". An item with no time keeps the bare day text.
            const QString due = item.time.isEmpty() ? day : day + u'T' + item.time + u":00"_s;
            // A null description is replaced by empty text to satisfy the column's NOT NULL
            // constraint.
            seed.database.run(u"INSERT INTO workbench_todos VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                              {QUuid::createUuid().toString(QUuid::WithoutBraces), userId,
                               item.title, item.description.isNull() ? u""_s : item.description,
                               due, item.priority, item.completed ? 1 : 0});
        }
        // A user's target is 150 000 yuan × 100 = 15 000 000 fen, and the seed scale does not
        // apply to it.
        seed.database.run(u"INSERT OR REPLACE INTO workbench_targets VALUES (?, ?)"_s,
                          {u"user:"_s + userId, qint64(150'000) * 100});
    }
    for (const QJsonObject& store : seed.records.all(collection_names::stores())) {
        seed.database.run(
            u"INSERT OR REPLACE INTO workbench_targets VALUES (?, ?)"_s,
            {u"store:"_s + store.value(u"id"_s).toString(), qint64(600'000) * 100 * seed.scale});
    }
    // The single enterprise row uses the literal scope "enterprise", which matches what
    // `monthlyTargetFen` looks up when both ids are empty.
    seed.database.run(u"INSERT OR REPLACE INTO workbench_targets VALUES ('enterprise', ?)"_s,
                      {qint64(1'500'000) * 100 * seed.scale});
}

QJsonArray personalTodos(const Database& database, const QString& userId) {
    // Because completed is 0 or 1, open items sort first. Due dates then sort as text, and the
    // title breaks ties.
    QSqlQuery rows = database.run(
        kTodoColumns + u"WHERE user_id = ? ORDER BY completed, due_date, title"_s, {userId});
    QJsonArray items;
    while (rows.next())
        items.append(todoFrom(rows));
    return items;
}

std::optional<QJsonObject> setTodoCompleted(const Database& database, const QString& userId,
                                            const QString& id, bool completed) {
    // Requiring user_id in the WHERE clause means another user's id, or an unknown one, updates
    // nothing. The select below then finds no row, and the function returns nullopt.
    database.run(u"UPDATE workbench_todos SET completed = ? WHERE id = ? AND user_id = ?"_s,
                 {completed ? 1 : 0, id, userId});
    QSqlQuery row = database.run(kTodoColumns + u"WHERE id = ? AND user_id = ?"_s, {id, userId});
    if (!row.next())
        return std::nullopt;
    return todoFrom(row);
}

bool isSystemTodoId(const QString& id) {
    return id.startsWith(kSystemPrefix);
}

// `systemTodoId("x")` gives "system:x".
QString systemTodoId(const QString& key) {
    return kSystemPrefix.toString() + key;
}

qint64 monthlyTargetFen(const Database& database, const QString& userId, const QString& storeId) {
    // A user id wins over a store id, and only when both are empty does the enterprise scope
    // apply.
    const QString scope = !userId.isEmpty()    ? u"user:"_s + userId
                          : !storeId.isEmpty() ? u"store:"_s + storeId
                                               : u"enterprise"_s;
    QSqlQuery row = database.run(
        u"SELECT monthly_target_fen FROM workbench_targets WHERE scope = ?"_s, {scope});
    // A scope with no stored row yields 0.
    return row.next() ? row.value(0).toLongLong() : 0;
}

}  // namespace xianyue::service::statistics
