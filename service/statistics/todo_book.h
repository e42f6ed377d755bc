#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace xianyue::service {

class Database;
struct SeedContext;

namespace statistics {

// Personal to-do items of the workbench, one table keyed by their owner, and the monthly sales
// targets (per user, per store and for the whole enterprise) the figures measure against.
void ensureWorkbenchTables(const Database& database);
void seedWorkbench(SeedContext& seed);

// The caller's own items, open ones first, then by due date.
QJsonArray personalTodos(const Database& database, const QString& userId);
// Sets `completed` on one of the caller's items; nothing when it is not the caller's.
std::optional<QJsonObject> setTodoCompleted(const Database& database, const QString& userId,
                                            const QString& id, bool completed);
// Whether `id` names a system-generated item (they cannot be ticked off by hand).
bool isSystemTodoId(const QString& id);
QString systemTodoId(const QString& key);

// The monthly target in fen of a user, a store or (both empty) the enterprise; 0 when none.
qint64 monthlyTargetFen(const Database& database, const QString& userId, const QString& storeId);

}  // namespace statistics
}  // namespace xianyue::service
