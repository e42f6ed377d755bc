/*
 * Holds the static list configurations keyed by module key and resolves the configuration in
 * effect on a tab. Only "orders" is configured, so every other module key yields nullptr from
 * listConfiguration. The table is built once on first use, so the pointers it hands out stay valid
 * for the rest of the program. forTab starts from a copy of the base and replaces only the members
 * that a tab override sets. pageSizeChoices merges the configured size into the fixed page-size
 * menu.
 */
#include "client/modules/list_configuration.h"

#include <algorithm>
#include <array>
#include <utility>

namespace xianyue::modules {

namespace {

using namespace Qt::StringLiterals;

// Each of the six ActionKind enumerators has one entry, and the strings are the wire names.
constexpr std::array<std::pair<ActionKind, QStringView>, 6> kActionKindNames{{
    {ActionKind::Detail, u"detail"},
    {ActionKind::Edit, u"edit"},
    {ActionKind::Review, u"review"},
    {ActionKind::Finance, u"finance"},
    {ActionKind::List, u"list"},
    {ActionKind::Share, u"share"},
}};

// These helpers keep the filter literals short. Designated initializers leave every other Filter
// member at its default, such as an empty placeholder and not disabled.
Filter selectFilter(const QString& key, const QString& label, QList<Option> options) {
    return Filter{
        .key = key, .label = label, .type = FilterType::Select, .options = std::move(options)};
}

Filter dateRangeFilter(const QString& key, const QString& label) {
    return Filter{.key = key, .label = label, .type = FilterType::DateRange};
}

// The travel-order list. The store, route, departure and employee choices after the first
// option are filled in by the page at run time.
ListConfiguration ordersListConfiguration() {
    // pageSize 10 is already one of the fixed choices, so pageSizeChoices adds nothing for it.
    ListConfiguration config;
    config.listTitle = u"订单列表"_s;
    config.listDescription = u"订单搜索、批量下单、游客资料和收退款处理"_s;
    config.selectable = true;
    config.pageSize = 10;
    // Every select filter opens with an option of value "all", which means no restriction. The
    // page appends the real choices after it.
    config.filters = {
        Filter{.key = u"keyword"_s,
               .label = u"订单/客户"_s,
               .type = FilterType::Keyword,
               .placeholder = u"请输入订单编号或客户姓名"_s},
        selectFilter(u"status_filter_code"_s, u"订单状态"_s,
                     {{u"全部订单状态"_s, u"all"_s},
                      {u"预留"_s, u"pending"_s},
                      {u"已付定金"_s, u"deposit_paid"_s},
                      {u"已付全款"_s, u"group_fee_paid"_s},
                      {u"退款中"_s, u"refunding"_s},
                      {u"已退款"_s, u"refunded"_s},
                      {u"已取消"_s, u"cancelled"_s},
                      {u"已完成"_s, u"completed"_s}}),
        selectFilter(u"store_id"_s, u"所属门店"_s, {{u"全部门店"_s, u"all"_s}}),
        selectFilter(u"product_name"_s, u"旅游线路"_s, {{u"全部线路"_s, u"all"_s}}),
        selectFilter(u"departure_id"_s, u"团期计划"_s, {{u"全部团期"_s, u"all"_s}}),
        selectFilter(u"handler_name"_s, u"负责员工"_s, {{u"全部员工"_s, u"all"_s}}),
        dateRangeFilter(u"departure_date"_s, u"团期出行时间"_s),
        dateRangeFilter(u"order_date"_s, u"下单时间"_s),
    };
    // Keys are record field names. row_no is the running row-number column and is centred, and the
    // amount is right-aligned.
    config.columns = {
        {u"row_no"_s, u"序号"_s, ColumnAlign::Center},
        {u"order_no"_s, u"订单编号"_s},
        {u"customer_name"_s, u"客户姓名"_s},
        {u"product_name"_s, u"旅游线路"_s},
        {u"order_type"_s, u"订单类型"_s},
        {u"total_amount"_s, u"订单金额"_s, ColumnAlign::Right},
        {u"order_status"_s, u"订单状态"_s},
        {u"store_name"_s, u"所属门店"_s},
        {u"activity_name"_s, u"关联活动"_s},
        {u"destination"_s, u"目的地"_s},
        {u"order_date"_s, u"下单时间"_s},
        {u"handler_name"_s, u"负责员工"_s},
    };
    config.toolbarActions = {
        {.key = u"export_orders"_s, .label = u"导出订单"_s, .kind = ActionKind::Detail},
        {.key = u"create_order"_s, .label = u"新增订单"_s, .kind = ActionKind::Edit},
        {.key = u"batch_order"_s, .label = u"批量下单"_s, .kind = ActionKind::List},
    };
    // Both flags are set, so this action works on the selected rows and is marked as needing a
    // selection.
    config.batchActions = {
        {.key = u"export_selected_orders"_s,
         .label = u"导出选中"_s,
         .kind = ActionKind::Detail,
         .batchScope = true,
         .requiresSelection = true},
    };
    // delete_order is the only row action with danger set.
    config.rowActions = {
        {.key = u"detail"_s, .label = u"详情"_s, .kind = ActionKind::Detail},
        {.key = u"finalize_order_settlement"_s, .label = u"最终结算"_s, .kind = ActionKind::Detail},
        {.key = u"edit_order"_s, .label = u"编辑"_s, .kind = ActionKind::Edit},
        {.key = u"payment_order"_s, .label = u"新增收款"_s, .kind = ActionKind::Finance},
        {.key = u"refund_order"_s, .label = u"新增退款"_s, .kind = ActionKind::Review},
        {.key = u"delete_order"_s, .label = u"删除"_s, .kind = ActionKind::Review, .danger = true},
    };
    return config;
}

const QHash<QString, ListConfiguration>& configurations() {
    // The function-local static is initialised once, on the first call, and never changes
    // afterwards.
    static const QHash<QString, ListConfiguration> all{
        {u"orders"_s, ordersListConfiguration()},
    };
    return all;
}

// Only a set optional replaces the target. An override that sets an empty list still replaces the
// base, leaving that list empty.
template <typename T>
void applyIfSet(T& target, const std::optional<T>& value) {
    if (value)
        target = *value;
}

}  // namespace

QString actionKindName(ActionKind kind) {
    for (const auto& [candidate, name] : kActionKindNames) {
        if (candidate == kind)
            return name.toString();
    }
    // Reached only for a value that has no table entry.
    return u"detail"_s;
}

std::optional<ActionKind> actionKindFromName(QStringView name) {
    for (const auto& [kind, candidate] : kActionKindNames) {
        if (candidate == name)
            return kind;
    }
    return std::nullopt;
}

ListConfiguration ListConfiguration::forTab(const QString& tabValue) const {
    ListConfiguration effective = *this;
    // The copy drops tabConfigs, so calling forTab on the result again returns it with its members
    // unchanged.
    effective.tabConfigs.clear();
    const auto found = tabConfigs.constFind(tabValue);
    // An unknown tab gets the base configuration, minus its tabConfigs.
    if (found == tabConfigs.constEnd())
        return effective;
    const ListConfigurationOverride& tab = *found;
    applyIfSet(effective.listTitle, tab.listTitle);
    applyIfSet(effective.listDescription, tab.listDescription);
    applyIfSet(effective.filters, tab.filters);
    applyIfSet(effective.columns, tab.columns);
    applyIfSet(effective.toolbarActions, tab.toolbarActions);
    applyIfSet(effective.batchActions, tab.batchActions);
    applyIfSet(effective.rowActions, tab.rowActions);
    applyIfSet(effective.selectable, tab.selectable);
    applyIfSet(effective.pageSize, tab.pageSize);
    return effective;
}

const ListConfiguration* listConfiguration(QStringView moduleKey) {
    const auto& all = configurations();
    const auto found = all.constFind(moduleKey.toString());
    // The pointer refers into the static hash, which is never modified, so it stays valid.
    return found == all.constEnd() ? nullptr : &*found;
}

// Example: 15 gives 10, 15, 20, 50. A size of 20 adds nothing, since it is already present. A size
// of 0 or less gives just 10, 20, 50.
QList<int> pageSizeChoices(int configuredPageSize) {
    QList<int> sizes{10, 20, 50};
    if (configuredPageSize > 0 && !sizes.contains(configuredPageSize))
        sizes.append(configuredPageSize);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

}  // namespace xianyue::modules
