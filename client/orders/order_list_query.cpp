/*
 * Turns an OrderListQuery into the GET parameters of the order list. Page and per_page always come
 * first, then each text filter, then the two date ranges, then the workbench link's keys. Every
 * value is trimmed before it is tested or sent.
 */
#include "client/orders/order_list_query.h"

namespace xianyue::orders {

using namespace Qt::StringLiterals;

namespace {

bool restricts(const QString& value) {
    // A value of "all" restricts nothing, so it is left out just as an empty value is.
    return !value.isEmpty() && value != u"all";
}

void addFilter(core::QueryItems& items, const QString& name, const QString& value) {
    const QString trimmed = value.trimmed();
    if (restricts(trimmed))
        items.append({name, trimmed});
}

void addRange(core::QueryItems& items, const QString& name, const QString& from,
              const QString& to) {
    const QString start = from.trimmed();
    const QString end = to.trimmed();
    // A range is sent with both `_start` and `_end` or not at all; a range with only one end
    // filled is dropped.
    if (start.isEmpty() || end.isEmpty())
        return;
    items.append({name + u"_start"_s, start});
    items.append({name + u"_end"_s, end});
}

}  // namespace

core::QueryItems OrderListQuery::toQueryItems() const {
    // qMax keeps both at least 1, so a page of 0 or a negative per_page asks for 1.
    core::QueryItems items{{u"page"_s, qMax(1, page)}, {u"per_page"_s, qMax(1, perPage)}};
    addFilter(items, u"tab"_s, tab);
    addFilter(items, u"keyword"_s, keyword);
    addFilter(items, u"status_filter_code"_s, statusFilterCode);
    addFilter(items, u"store_id"_s, storeId);
    addFilter(items, u"product_name"_s, productName);
    addFilter(items, u"departure_id"_s, departureId);
    addFilter(items, u"handler_name"_s, handlerName);
    addRange(items, u"departure_date"_s, departureDateFrom, departureDateTo);
    addRange(items, u"order_date"_s, orderDateFrom, orderDateTo);
    // Fixed order so the same link always makes the same request.
    for (const QString& key :
         {u"start_date"_s, u"end_date"_s, u"store_id"_s, u"store_name"_s, u"status"_s}) {
        // Blank or absent workbench keys are skipped. Each sent key gets a wb_ prefix, so store_id
        // goes out as wb_store_id, apart from the list's own store_id filter.
        const QString value = workbench.value(key).trimmed();
        if (!value.isEmpty())
            items.append({u"wb_"_s + key, value});
    }
    return items;
}

}  // namespace xianyue::orders
