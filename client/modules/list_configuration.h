#pragma once

#include "client/modules/module_definition.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// How the generic module page lays out a module's record table when the module has a list
// configuration: its own filters, columns and actions instead of the definition's.
namespace xianyue::modules {

enum class ActionKind { Detail, Edit, Review, Finance, List, Share };

QString actionKindName(ActionKind kind);  // "detail", "edit", ...
std::optional<ActionKind> actionKindFromName(QStringView name);

struct ModuleAction {
    QString key;
    QString label;
    ActionKind kind = ActionKind::Detail;
    bool batchScope = false;  // scope "batch": works on the selected rows
    bool requiresSelection = false;
    bool danger = false;
    QString primaryText;

    friend bool operator==(const ModuleAction&, const ModuleAction&) = default;
};

inline constexpr int kDefaultPageSize = 10;

// Per-tab overrides; a member that is set replaces the configuration's.
struct ListConfigurationOverride {
    std::optional<QString> listTitle;
    std::optional<QString> listDescription;
    std::optional<QList<Filter>> filters;
    std::optional<QList<Column>> columns;
    std::optional<QList<ModuleAction>> toolbarActions;
    std::optional<QList<ModuleAction>> batchActions;
    std::optional<QList<ModuleAction>> rowActions;
    std::optional<bool> selectable;
    std::optional<int> pageSize;
};

struct ListConfiguration {
    QString listTitle;
    QString listDescription;
    QList<Filter> filters;
    QList<Column> columns;
    QList<ModuleAction> toolbarActions;  // replace the definition's primary and secondary actions
    QList<ModuleAction> batchActions;
    QList<ModuleAction> rowActions;
    bool selectable = false;
    int pageSize = kDefaultPageSize;
    QHash<QString, ListConfigurationOverride> tabConfigs;

    // The configuration in effect on a tab: the tab's overrides applied, without tabConfigs.
    ListConfiguration forTab(const QString& tabValue) const;
};

// The module's list configuration; nullptr when it has none (the page then uses the definition).
const ListConfiguration* listConfiguration(QStringView moduleKey);

// The page sizes offered: the configured size with 10, 20 and 50, ascending, without duplicates.
QList<int> pageSizeChoices(int configuredPageSize);

}  // namespace xianyue::modules
