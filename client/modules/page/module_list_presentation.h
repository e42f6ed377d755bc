#pragma once

#include "client/modules/list_configuration.h"
#include "client/modules/module_definition.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// How the generic module page presents its list: the statistic cards, which actions a user may
// see, the table's columns, widths and tag cells. Plain rules, no widgets.
namespace xianyue::modules {

// The four cards of the order list from the service's order statistics.
QList<StatCard> orderStatisticCards(const QJsonObject& statistics);

// The permission code an order-page action needs.
QString orderActionPermission(const ModuleAction& action);

// Whether a toolbar action is drawn in the primary style.
bool isPrimaryToolbarAction(const ModuleAction& action);

// The key of the column that names the row: the first displayed of order_no, title,
// product_name, ... It and every column whose key ends in "_id" are drawn bold.
QString mainColumnKey(const QList<Column>& columns);
bool isStrongColumn(QStringView key, QStringView mainKey);

// Columns whose cells are status tags in the row's tone.
bool isStatusColumn(QStringView key);

// The tone of an order-type tag: warn for reserved orders, success for offline adjustments,
// info for the rest.
Tone orderTypeTone(const QString& codeOrText);

// The starting width of a column of the list.
int columnWidth(QStringView pageKey, QStringView columnKey, QStringView mainKey);
// The action column: wider when a row offers more than three actions.
int actionColumnWidth(qsizetype rowActionCount);

// The actions shown as buttons in a row; the rest go into the "更多" menu.
inline constexpr int kVisibleRowActions = 3;

// Whether an action is a delete, an export or a detail view, by its kind and label.
bool isDeleteAction(const ModuleAction& action);
bool isExportAction(const ModuleAction& action);
bool isDetailAction(const ModuleAction& action);

}  // namespace xianyue::modules
