#pragma once

#include "client/workbench/workbench_rules.h"

#include <QCoro/QCoroTask>

namespace xianyue::core {
class ApiClient;
}

// The workbench's service calls. A load fetches what its type shows together and fails as a
// whole (except the finance overview of the store and admin types, whose failure is ignored).
namespace xianyue::workbench {

struct WorkbenchRequest {
    WorkbenchType type = WorkbenchType::Employee;
    QString storeId;  // empty: all stores
    QString storeName;
    QString status;  // the finance status tab; "all" or empty: every status
    DayRange range;
};

struct WorkbenchData {
    WorkbenchFigures figures;
    QList<BoardRow> rows;
    QList<TodoItem> todos;
    QList<Reminder> reminders;
};

QCoro::Task<WorkbenchData> loadWorkbench(core::ApiClient& api, WorkbenchRequest request);
QCoro::Task<StoreChoices> loadStoreChoices(core::ApiClient& api);
QCoro::Task<void> completeTodo(core::ApiClient& api, QString id, bool completed);

// The query of the finance records list for a page (100 rows).
QList<std::pair<QString, QVariant>> financeRecordsQuery(const WorkbenchRequest& request, int page);

}  // namespace xianyue::workbench
