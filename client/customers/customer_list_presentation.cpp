/*
 * Turns customer records, statistics and filter values into what the list page shows: column
 * definitions, table rows, statistic card texts, the range line, filter field definitions and the
 * status tabs. customerTableRow fills cells in the same order as customerTableColumns, resolving
 * tag labels through customerTagNames and formatting amounts through totalSpentText.
 * customerFilterFields declares each filter under a key string, and customerFiltersFrom reads the
 * filter bar's values back under those same keys, so the two must change together. None of the
 * functions keeps state between calls.
 */
#include "client/customers/customer_list_presentation.h"

#include "client/core/common/dates.h"
#include "client/core/common/money.h"
#include "client/ui/data_table.h"

#include <QLocale>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// Whitespace-only text counts as empty and shows "-"; any other text is returned untrimmed.
QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

// The leading choice carries the value "all", which is also the select default and is the value
// the query builder leaves out, so choosing it applies no restriction.
QList<ui::SelectOption> withAll(const QString& allLabel, const QList<ReferenceOption>& options) {
    QList<ui::SelectOption> choices{{allLabel, u"all"_s}};
    for (const ReferenceOption& option : options)
        choices.append({option.label, option.value});
    return choices;
}

ui::FilterField keyword(QString key, QString label, QString placeholder) {
    ui::FilterField field;
    field.key = std::move(key);
    field.label = std::move(label);
    field.kind = ui::FilterKind::Keyword;
    field.placeholder = std::move(placeholder);
    return field;
}

// An untouched select starts at "all", so it restricts nothing until the user picks an option.
ui::FilterField select(QString key, QString label, QList<ui::SelectOption> options) {
    ui::FilterField field;
    field.key = std::move(key);
    field.label = std::move(label);
    field.kind = ui::FilterKind::Select;
    field.options = std::move(options);
    field.defaultValue = u"all"_s;
    return field;
}

}  // namespace

// Each cell list from customerTableRow is matched to these columns by position, so adding,
// removing or reordering a column means changing the cells in the same way.
QList<ui::TableColumn> customerTableColumns() {
    return {{u"customer"_s, u"客户"_s, Qt::AlignLeft, 180},
            {u"tags"_s, u"标签"_s, Qt::AlignLeft, 150},
            {u"category_name"_s, u"客户级别"_s, Qt::AlignLeft, 100},
            {u"latest_destination"_s, u"最近目的地"_s, Qt::AlignLeft, 108},
            {u"last_follow_up_at"_s, u"最近跟进"_s, Qt::AlignLeft, 138},
            {u"owner_name"_s, u"负责人"_s, Qt::AlignLeft, 100},
            {u"store_name"_s, u"所属门店"_s, Qt::AlignLeft, 140},
            {u"total_spent"_s, u"成交额"_s, Qt::AlignRight, 100},
            {u"__actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 150}};
}

// tagIds and tagNames are read as parallel lists by index. A label from the reference list wins,
// and the stored name at the same index is the fallback. Empty names and duplicates are dropped.
// Example: ids [a, b], names [A, B, C], and the list knows only a as "VIP": the result is "VIP",
// then "B", then the id-less "C".
QStringList customerTagNames(const CustomerRecord& customer, const QList<ReferenceOption>& tags) {
    QStringList names;
    for (qsizetype i = 0; i < customer.tagIds.size(); ++i) {
        const QString label = optionLabel(tags, customer.tagIds.at(i));
        // value(i) gives an empty string when tagNames is shorter than tagIds, so an unknown id
        // past the stored names adds nothing.
        const QString name = label.isEmpty() ? customer.tagNames.value(i) : label;
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    // Names the record carries without ids.
    for (qsizetype i = customer.tagIds.size(); i < customer.tagNames.size(); ++i) {
        if (!names.contains(customer.tagNames.at(i)))
            names.append(customer.tagNames.at(i));
    }
    return names;
}

ui::TableRow customerTableRow(const CustomerRecord& customer, const QList<ReferenceOption>& tags) {
    ui::TableRow row;
    row.id = customer.customerId;
    const QString badge = genderBadge(customer.gender);
    // The name and gender badge form the main text, and the phone goes in the cell's second field.
    ui::TableCell person{customer.customerName + u" · "_s + badge, customer.phone, {}, true};
    const QStringList tagNames = customerTagNames(customer, tags);
    // Tags are joined with the Chinese enumeration comma; an empty list is replaced by "-" below.
    ui::TableCell tagCell{tagNames.join(u"、"_s), {}, {}, false};
    if (!tagNames.isEmpty()) {
        // The first tag's colour names the cell; the others follow it in the text.
        tagCell.tone = u"info"_s;
    } else {
        tagCell.text = u"-"_s;
    }
    // The final empty cell stands in the action column, which keeps the cell count equal to the
    // column count.
    row.cells = {
        person,
        tagCell,
        {customer.categoryName, {}, {}, false},
        {orDash(customer.latestDestination), {}, {}, false},
        {customer.lastFollowUpAt.isEmpty()
             ? u"-"_s
             : core::formatShanghaiDateTime(customer.lastFollowUpAt, core::TimePrecision::Minutes),
         {},
         {},
         false},
        {customer.ownerName, {}, {}, false},
        {orDash(customer.storeName), {}, {}, false},
        {totalSpentText(customer.totalSpent), {}, {}, false},
        {}};
    return row;
}

// The amount goes through a conversion to fen; when that yields no value, the cell shows a zero
// amount instead of failing the row.
QString totalSpentText(double yuan) {
    return core::formatYuan(core::fenFromYuan(yuan).value_or(0), core::Decimals::None);
}

// A total of zero or less returns early, which avoids dividing by zero. Example: 3 ordered out of
// 8 gives 3 × 100 ÷ 8 = 37.5, shown as "37.5%".
QString orderedRateText(qint64 ordered, qint64 total) {
    if (total <= 0)
        return u"0.0%"_s;
    return QString::number(double(ordered) * 100.0 / double(total), 'f', 1) + u'%';
}

QList<StatisticCardText> customerStatisticCards(const CustomerStatistics& statistics,
                                                int rowsOnPage) {
    // The card values use the Chinese locale's digit grouping, while the foot values use plain
    // QString::number with no grouping.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The first card's foot shows the number of rows on the current page, not the total, so it has
    // to be rebuilt whenever a page is shown.
    return {{u"客户总数"_s, chinese.toString(statistics.total), u"当前页"_s,
             QString::number(rowsOnPage) + u" 位"_s},
            {u"本月生日客户"_s, chinese.toString(statistics.birthday), u"当前列表"_s,
             QString::number(statistics.birthday) + u" 位"_s},
            {u"30天未跟进"_s, chinese.toString(statistics.pending), u"需要跟进"_s,
             QString::number(statistics.pending) + u" 位"_s},
            {u"客户下单率"_s, orderedRateText(statistics.ordered, statistics.total), u"已有订单"_s,
             QString::number(statistics.ordered) + u" 位"_s}};
}

// page and pageSize are clamped to at least 1, and the arithmetic is done in qint64. Example: page
// 3, size 10, total 25 gives first = 2 × 10 + 1 = 21 and last = min(25, 30) = 25, so the line
// reads "21-25".
QString customerRangeText(int page, int pageSize, qint64 total) {
    if (total <= 0)
        return u"当前显示 0 位客户"_s;
    const qint64 first = qint64(qMax(1, page) - 1) * qMax(1, pageSize) + 1;
    const qint64 last = qMin<qint64>(total, first + qMax(1, pageSize) - 1);
    return u"当前显示 %1-%2 位，共 %3 位客户"_s.arg(first).arg(last).arg(total);
}

QList<ui::FilterField> customerFilterFields(const FilterChoices& choices) {
    // Owners are built inline because OwnerCandidate has a name and an id instead of a
    // ReferenceOption's label and value.
    QList<ui::SelectOption> owners{{u"全部员工"_s, u"all"_s}};
    for (const OwnerCandidate& owner : choices.owners)
        owners.append({owner.name, owner.id});
    // The spending range is two free-text keyword fields; customerFiltersFrom validates them when
    // the values are read.
    ui::FilterField minimum = keyword(u"min_total_spent"_s, u"消费额区间"_s, u"最低"_s);
    ui::FilterField maximum = keyword(u"max_total_spent"_s, u"至"_s, u"最高"_s);
    return {
        keyword(u"customer_keyword"_s, u"客户信息"_s, u"请输入客户姓名或电话"_s),
        keyword(u"visited_destination"_s, u"去过目的地"_s, u"请输入目的地"_s),
        keyword(u"wanted_destination"_s, u"想去目的地"_s, u"请输入目的地"_s),
        select(u"tag_id"_s, u"标签"_s, withAll(u"全部标签"_s, choices.tags)),
        select(u"owner_id"_s, u"员工"_s, owners),
        select(u"store_id"_s, u"所属门店"_s, withAll(u"全部门店"_s, choices.stores)),
        select(u"customer_type"_s, u"客户类型"_s, withAll(u"全部类型"_s, choices.customerTypes)),
        select(u"category_id"_s, u"客户级别"_s, withAll(u"全部级别"_s, choices.categories)),
        minimum,
        maximum};
}

// A key missing from values yields an empty string, which the query later leaves out.
CustomerListFilters customerFiltersFrom(const QHash<QString, QString>& values) {
    CustomerListFilters filters;
    filters.keyword = values.value(u"customer_keyword"_s);
    filters.visitedDestination = values.value(u"visited_destination"_s);
    filters.wantedDestination = values.value(u"wanted_destination"_s);
    filters.tagId = values.value(u"tag_id"_s);
    filters.ownerId = values.value(u"owner_id"_s);
    filters.storeId = values.value(u"store_id"_s);
    filters.customerType = values.value(u"customer_type"_s);
    filters.categoryId = values.value(u"category_id"_s);
    // A bound that is no amount restricts nothing rather than failing the whole list.
    const auto amount = [&values](const QString& key) {
        bool ok = false;
        const QString text = values.value(key).trimmed();
        const double yuan = text.toDouble(&ok);
        return ok && yuan >= 0 ? text : QString();
    };
    filters.minTotalSpent = amount(u"min_total_spent"_s);
    filters.maxTotalSpent = amount(u"max_total_spent"_s);
    return filters;
}

// The values here are the codes that statusFilterFromCode understands.
QList<ui::SelectOption> customerStatusTabs() {
    return {
        {u"全部客户"_s, u"all"_s}, {u"待跟进客户"_s, u"pending"_s}, {u"生日客户"_s, u"birthday"_s}};
}

}  // namespace xianyue::customers
