#pragma once

#include "client/modules/form_field.h"
#include "client/orders/order_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// What the order list's tab, filter bar and route query mean for the service's list query, and
// the choices its select filters offer at run time.
namespace xianyue::modules {

// The values of the filter bar: one text per filter key ("all" or empty means no restriction);
// a date range as its two ends.
struct OrderFilterValues {
    QHash<QString, QString> values;
    QHash<QString, std::pair<QString, QString>> ranges;

    QString value(const QString& key) const { return values.value(key); }
    bool operator==(const OrderFilterValues&) const = default;
};

// The query that lists `page` of the rows passing the tab and the filters. A date range counts
// only with both ends set. `routeQuery` is the page address's query: a workbench link
// (`workbench_context` = "orders") adds its period, store and status.
orders::OrderListQuery orderListQuery(const QString& tab, const OrderFilterValues& filters,
                                      int page, int pageSize,
                                      const QHash<QString, QString>& routeQuery = {});

// The store filter: "全部门店" first, then the stores not disabled (any case), the primary store
// first, then by `sort`; one option per store id.
QList<Option> storeFilterOptions(const QJsonValue& stores);

// "全部线路" / "全部员工" first, then the names, distinct and without blanks, in zh-CN collation.
QList<Option> routeFilterOptions(const QStringList& productNames);
QList<Option> staffFilterOptions(const QStringList& handlerNames);

// "全部团期" first, then the departures by departure date ascending, labelled with the date or
// "未设置出发日期". With `onlyProductName` set, only departures of that product name remain.
QList<Option> departureFilterOptions(const QJsonValue& departures,
                                     const QString& onlyProductName = {});

}  // namespace xianyue::modules
