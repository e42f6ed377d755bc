/*
 * Implements the shared builders that module definitions are assembled from. defineModule turns a
 * draft into a definition, and the filter, form-field, stat-card and insight helpers produce the
 * repeated parts. Every option is built from a plain value whose label equals its value, and the
 * filter variants put the "全部" entry first. The staff list is a single function-local static that
 * every owner filter reads.
 */
#include "client/modules/definition_builders.h"

#include <utility>

namespace xianyue::modules {

using namespace Qt::StringLiterals;

QStringList defaultSecondaryActions() {
    return {u"导出数据"_s};
}

QString framePathOf(const QString& route) {
    return u"/frame"_s + route;
}

ModuleDefinition defineModule(ModuleDraft draft) {
    ModuleDefinition definition;
    definition.key = std::move(draft.key);
    definition.route = std::move(draft.route);
    definition.title = std::move(draft.title);
    definition.section = std::move(draft.section);
    definition.description = std::move(draft.description);
    definition.primaryAction = std::move(draft.primaryAction);
    definition.secondaryActions =
        draft.secondaryActions ? std::move(*draft.secondaryActions) : defaultSecondaryActions();
    definition.tabs = std::move(draft.tabs);
    definition.stats = std::move(draft.stats);
    definition.filters = std::move(draft.filters);
    definition.columns = std::move(draft.columns);
    definition.rows = std::move(draft.rows);
    definition.timelineTitle = std::move(draft.timelineTitle);
    definition.timelineDesc = std::move(draft.timelineDesc);
    definition.timeline = std::move(draft.timeline);
    definition.formTitle = std::move(draft.formTitle);
    definition.formFields = std::move(draft.formFields);
    definition.insights = std::move(draft.insights);
    // Reads definition.route, not draft.route, because the draft's route has already been moved
    // out. For example, "/orders" gives "/frame/orders".
    definition.framePath = framePathOf(definition.route);
    return definition;
}

const QStringList& placeholderStaffNames() {
    // Initialised once on the first call; every caller gets a reference to the same list.
    static const QStringList names{u"周宁"_s, u"林晓"_s, u"陈默"_s, u"许言"_s};
    return names;
}

QList<Option> optionsOf(const QStringList& values) {
    QList<Option> options;
    // Reserving first avoids regrowth. The result has exactly one option per input value,
    // duplicates included.
    options.reserve(values.size());
    for (const QString& value : values)
        options.append({value, value});
    return options;
}

QList<Option> optionsWithAll(const QStringList& values) {
    // The all-option comes first and carries kAllValue as its value, so three values give four
    // options.
    QList<Option> options{{u"全部"_s, kAllValue.toString()}};
    options.append(optionsOf(values));
    return options;
}

Filter keywordFilter(const QString& label, const QString& placeholder) {
    return Filter{.key = u"keyword"_s,
                  .label = label,
                  .type = FilterType::Keyword,
                  .placeholder = placeholder};
}

Filter statusFilter(const QStringList& values) {
    return Filter{.key = u"status"_s,
                  .label = u"状态"_s,
                  .type = FilterType::Select,
                  .options = optionsWithAll(values)};
}

Filter categoryFilter(const QString& label, const QStringList& values) {
    return Filter{.key = u"category"_s,
                  .label = label,
                  .type = FilterType::Select,
                  .options = optionsWithAll(values)};
}

Filter ownerFilter(const QString& label) {
    return Filter{.key = u"owner"_s,
                  .label = label,
                  .type = FilterType::Select,
                  .options = optionsWithAll(placeholderStaffNames())};
}

FormField nameField(const QString& label, const QString& placeholder) {
    return textField(u"name"_s, label, placeholder);
}

FormField categorySelectField(const QString& label, const QStringList& values) {
    return FormField{.key = u"category"_s,
                     .label = label,
                     .type = FieldType::Select,
                     .options = optionsOf(values)};
}

FormField textField(const QString& key, const QString& label, const QString& placeholder) {
    return FormField{
        .key = key, .label = label, .type = FieldType::Text, .placeholder = placeholder};
}

FormField textareaField(const QString& key, const QString& label, const QString& placeholder) {
    return FormField{
        .key = key, .label = label, .type = FieldType::Textarea, .placeholder = placeholder};
}

FormField selectField(const QString& key, const QString& label, const QStringList& values,
                      const std::optional<QString>& defaultValue) {
    FormField field{
        .key = key, .label = label, .type = FieldType::Select, .options = optionsOf(values)};
    // An explicit default wins even when it is not among the values. With no default and no
    // values, the field keeps the value FormField starts with.
    if (defaultValue)
        field.value = QJsonValue(*defaultValue);
    else if (!values.isEmpty())
        field.value = QJsonValue(values.first());
    return field;
}

QList<StatCard> statCards(const StatCard& a, const StatCard& b, const StatCard& c,
                          const std::optional<StatCard>& d) {
    // value_or needs its fallback built before the call, so the default card is constructed even
    // when d is present, and only then discarded.
    const StatCard fourth = d.value_or(StatCard{.label = u"异常提醒"_s,
                                                .value = u"0"_s,
                                                .footLabel = u"安全状态"_s,
                                                .footValue = u"正常"_s,
                                                .tone = Tone::Success});
    // The cards keep their argument order, with the fourth always last.
    return {a, b, c, fourth};
}

QList<Insight> insights(const QString& advice, const QString& risk) {
    return {
        Insight{
            .title = u"运营建议"_s, .desc = advice, .value = u"优先处理"_s, .tone = Tone::Success},
        Insight{.title = u"风险提醒"_s, .desc = risk, .value = u"需关注"_s, .tone = Tone::Warn},
    };
}

}  // namespace xianyue::modules
