#pragma once

#include "client/modules/module_definition.h"

#include <QString>
#include <QStringList>

#include <optional>

// Builders for the parts that repeat across module definitions.
namespace xianyue::modules {

// The secondary actions a definition gets when it states none.
QStringList defaultSecondaryActions();  // ["导出数据"]

// The module definition wrapper: copies the draft, fills in the default secondary actions when the
// draft gives none (an explicitly empty list stays empty) and sets framePath to "/frame" + route.
ModuleDefinition defineModule(ModuleDraft draft);

// The frame path of a route: "/frame" followed by the route.
QString framePathOf(const QString& route);

// Placeholder staff names offered by owner filters; never sent to the service.
const QStringList& placeholderStaffNames();

Filter keywordFilter(const QString& label = QStringLiteral("关键词"),
                     const QString& placeholder = QStringLiteral("搜索名称、编号或负责人"));

// key "status", label "状态", options "全部" (all) followed by each value as label and value.
Filter statusFilter(const QStringList& values);

// key "category", options "全部" (all) followed by the values.
Filter categoryFilter(const QString& label, const QStringList& values);

// key "owner", options "全部" (all) followed by the placeholder staff names.
Filter ownerFilter(const QString& label = QStringLiteral("负责人"));

// "全部"/"all" followed by each value as label and value.
QList<Option> optionsWithAll(const QStringList& values);
// Each value as label and value.
QList<Option> optionsOf(const QStringList& values);

// Form field key "name", type text.
FormField nameField(const QString& label, const QString& placeholder);

// Form field key "category", type select, the values as options and no "all" option.
FormField categorySelectField(const QString& label, const QStringList& values);

FormField textField(const QString& key, const QString& label, const QString& placeholder = {});
FormField textareaField(const QString& key, const QString& label, const QString& placeholder = {});

// A select built from plain values: each value as label and value; the initial value is
// `defaultValue`, else the first value.
FormField selectField(const QString& key, const QString& label, const QStringList& values,
                      const std::optional<QString>& defaultValue = std::nullopt);

// Four cards; without a fourth the card "异常提醒" / "0" / "安全状态" / "正常" in tone success.
QList<StatCard> statCards(const StatCard& a, const StatCard& b, const StatCard& c,
                          const std::optional<StatCard>& d = std::nullopt);

// "运营建议" (value "优先处理", success) with the advice and "风险提醒" (value "需关注", warn)
// with the risk.
QList<Insight> insights(const QString& advice, const QString& risk);

}  // namespace xianyue::modules
