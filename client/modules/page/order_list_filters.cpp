/*
 * Turns the order list's tab, filter values and route query into a service query, and shapes
 * service answers into select options for the store, route, staff and departure filters. A value
 * that is blank or equal to kAllValue puts no limit on the list, and a date range filters only
 * when both ends are set. Each option list starts with an "all" entry carrying kAllValue. Entries
 * without an id or name are dropped, as are repeats. Stores sort by primary flag and then sort
 * number, names by Chinese collation, and departures by date.
 */
#include "client/modules/page/order_list_filters.h"

#include "client/core/common/json_read.h"
#include "client/modules/module_definition.h"

#include <QCollator>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {
namespace json = core::json;
namespace {

// A value made only of whitespace counts as no restriction, just like kAllValue.
bool restricts(const QString& value) {
    const QString trimmed = value.trimmed();
    return !trimmed.isEmpty() && trimmed != kAllValue;
}

QString restriction(const OrderFilterValues& filters, const QString& key) {
    const QString value = filters.value(key);
    return restricts(value) ? value.trimmed() : QString();
}

// A half-filled range gives two empty strings, which clears both ends of the query. For example, a
// start with an empty end sends neither date.
std::pair<QString, QString> bothEnds(const OrderFilterValues& filters, const QString& key) {
    const auto range = filters.ranges.value(key);
    if (range.first.trimmed().isEmpty() || range.second.trimmed().isEmpty()) {
        return {};
    }
    return {range.first.trimmed(), range.second.trimmed()};
}

// Accepts a bare array, or an object that wraps it under data, items or list, checked in that
// order. An object with none of these gives an empty list.
QJsonArray listOf(const QJsonValue& answer) {
    if (answer.isObject()) {
        const QJsonObject object = answer.toObject();
        for (const QStringView key : {u"data", u"items", u"list"}) {
            if (object.value(key).isArray()) {
                return object.value(key).toArray();
            }
        }
        return {};
    }
    return json::toArray(answer);
}

// Trims, drops repeats (keeping the first), then sorts with a Chinese-locale collator, so names
// follow that locale's order rather than code points.
QList<Option> sortedNameOptions(const QStringList& names, const QString& allLabel) {
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            distinct.append(trimmed);
        }
    }
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    std::sort(distinct.begin(), distinct.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    QList<Option> options{{allLabel, kAllValue.toString()}};
    for (const QString& name : distinct) {
        options.append({name, name});
    }
    return options;
}

}  // namespace

orders::OrderListQuery orderListQuery(const QString& tab, const OrderFilterValues& filters,
                                      int page, int pageSize,
                                      const QHash<QString, QString>& routeQuery) {
    orders::OrderListQuery query;
    // Page and page size are clamped to at least 1; for example, page 0 asks for page 1.
    query.page = std::max(1, page);
    query.perPage = std::max(1, pageSize);
    // A blank tab or the all value becomes kAllValue. Any other tab passes through as given,
    // untrimmed.
    query.tab = restricts(tab) ? tab : kAllValue.toString();
    query.keyword = restriction(filters, u"keyword"_s);
    query.statusFilterCode = restriction(filters, u"status_filter_code"_s);
    query.storeId = restriction(filters, u"store_id"_s);
    query.productName = restriction(filters, u"product_name"_s);
    query.departureId = restriction(filters, u"departure_id"_s);
    query.handlerName = restriction(filters, u"handler_name"_s);
    std::tie(query.departureDateFrom, query.departureDateTo) =
        bothEnds(filters, u"departure_date"_s);
    std::tie(query.orderDateFrom, query.orderDateTo) = bothEnds(filters, u"order_date"_s);

    // Workbench keys are copied only when the route came from the orders workbench context, and
    // blank values are dropped.
    if (routeQuery.value(u"workbench_context"_s) == u"orders") {
        for (const QStringView key :
             {u"start_date", u"end_date", u"store_id", u"store_name", u"status"}) {
            const QString value = routeQuery.value(key.toString()).trimmed();
            if (!value.isEmpty()) {
                query.workbench.insert(key.toString(), value);
            }
        }
    }
    return query;
}

QList<Option> storeFilterOptions(const QJsonValue& stores) {
    struct Store {
        QString id;
        QString name;
        bool primary = false;
        double sort = 0;
    };
    QList<Store> usable;
    for (const QJsonValue& item : listOf(stores)) {
        const QJsonObject store = json::toObject(item);
        // Stores whose status is "disabled", in any letter case, are skipped. A store with no
        // status is kept.
        if (json::firstText(store, {u"status"}).compare(u"disabled"_s, Qt::CaseInsensitive) == 0) {
            continue;
        }
        Store entry;
        entry.id = json::firstText(store, {u"store_id", u"id"});
        // The name falls back to the id when the store has no name field.
        entry.name = json::firstText(store, {u"store_name", u"name", u"title"}, entry.id);
        entry.primary = json::isSet(store.value(u"is_current_user_primary"_s)) ||
                        json::isSet(store.value(u"is_primary"_s));
        entry.sort = json::firstNumber(store, {u"sort"}).value_or(0);
        if (!entry.id.isEmpty()) {
            usable.append(entry);
        }
    }
    // Primary stores come first, then ascending sort number. The stable sort keeps the service's
    // order for ties.
    std::stable_sort(usable.begin(), usable.end(), [](const Store& a, const Store& b) {
        if (a.primary != b.primary) {
            return a.primary;
        }
        return a.sort < b.sort;
    });
    QList<Option> options{{u"全部门店"_s, kAllValue.toString()}};
    // For a repeated id, the first entry after sorting wins, so a primary entry beats a
    // non-primary one for the same id.
    QSet<QString> seen;
    for (const Store& store : usable) {
        if (!seen.contains(store.id)) {
            seen.insert(store.id);
            options.append({store.name, store.id});
        }
    }
    return options;
}

QList<Option> routeFilterOptions(const QStringList& productNames) {
    return sortedNameOptions(productNames, u"全部线路"_s);
}

QList<Option> staffFilterOptions(const QStringList& handlerNames) {
    return sortedNameOptions(handlerNames, u"全部员工"_s);
}

QList<Option> departureFilterOptions(const QJsonValue& departures, const QString& onlyProductName) {
    struct Departure {
        QString id;
        QString date;
    };
    QList<Departure> kept;
    for (const QJsonValue& item : listOf(departures)) {
        const QJsonObject departure = json::toObject(item);
        // With a product name given, only departures whose product name matches it exactly are
        // kept. An empty name keeps them all.
        if (!onlyProductName.isEmpty() &&
            json::firstText(departure, {u"product_name", u"productName"}) != onlyProductName) {
            continue;
        }
        Departure entry;
        entry.id = json::firstText(departure, {u"departure_id", u"id"});
        // Keeps only the first ten characters, which is the date part of a year-first date-time
        // string.
        entry.date = json::firstText(departure, {u"departure_date", u"departureDate"}).left(10);
        if (!entry.id.isEmpty()) {
            kept.append(entry);
        }
    }
    // Undated departures sort last, so the dated ones read as a calendar.
    std::stable_sort(kept.begin(), kept.end(), [](const Departure& a, const Departure& b) {
        // Dates compare as plain strings, so the order is chronological only for zero-padded,
        // year-first dates.
        if (a.date.isEmpty() != b.date.isEmpty()) {
            return b.date.isEmpty();
        }
        return a.date < b.date;
    });
    QList<Option> options{{u"全部团期"_s, kAllValue.toString()}};
    for (const Departure& departure : kept) {
        // An undated departure gets the placeholder label but still carries its own id as the
        // value.
        options.append(
            {departure.date.isEmpty() ? u"未设置出发日期"_s : departure.date, departure.id});
    }
    return options;
}

}  // namespace xianyue::modules
