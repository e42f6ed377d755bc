#include "service/tours/tour_routes.h"

#include "service/collections/list_query.h"
#include "service/http/router.h"
#include "service/orders/order_repository.h"
#include "service/orders/order_tables.h"
#include "service/service_context.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Reading the lists is part of the product and departure pages, and of every order form.
const QStringList kProductReaders = {u"product.view"_s, u"order.view"_s, u"order.create"_s};
const QStringList kDepartureReaders = {u"tour_departure.view"_s, u"order.view"_s,
                                       u"order.create"_s};

PageSlice sliceOf(const RecordQuery& query, const RecordPage& page) {
    PageSlice slice;
    slice.page = query.page;
    slice.perPage = query.perPage;
    slice.total = page.total;
    return slice;
}

ApiResponse listProducts(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    RecordQuery query;
    query.page = paging.page;
    query.perPage = paging.perPage;
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    query.keywordFields = {u"product_name"_s, u"product_code"_s, u"destination"_s};
    if (const QString status = request.queryValue(u"status"_s).trimmed(); !status.isEmpty()) {
        query.filters.append({u"status"_s, status});
    }
    query.sortField = u"sort"_s;
    query.descending = false;
    const RecordPage page = ctx.records().list(tours::productsCollection(), query);
    PageSlice slice = sliceOf(query, page);
    for (const QJsonObject& row : page.rows) {
        slice.rows.append(row);
    }
    return ApiResponse::page(slice);
}

// The service stores `recruiting`, `in_progress`, `completed` or `cancelled`; fullness is
// always derived from the seats by the client.
QJsonObject departureRow(QJsonObject departure, const orders::DepartureSeats& seats) {
    departure.insert(u"booked_seats"_s, seats.booked);
    departure.insert(u"current_count"_s, seats.booked);
    departure.insert(u"pending_seats"_s, seats.pending);
    return departure;
}

ApiResponse listDepartures(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    RecordQuery query;
    query.page = paging.page;
    query.perPage = paging.perPage;
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    query.keywordFields = {u"product_name"_s, u"tour_code"_s};
    for (const QString& field : {u"product_id"_s, u"status"_s}) {
        if (const QString value = request.queryValue(field).trimmed(); !value.isEmpty()) {
            query.filters.append({field, value});
        }
    }
    query.sortField = u"departure_date"_s;
    query.descending = false;
    const RecordPage page = ctx.records().list(tours::departuresCollection(), query);
    QStringList ids;
    for (const QJsonObject& row : page.rows) {
        ids.append(row.value(u"departure_id"_s).toString());
    }
    const QHash<QString, orders::DepartureSeats> seats =
        orders::OrderRepository(ctx.database()).seatsByDeparture(ids);
    PageSlice slice = sliceOf(query, page);
    for (const QJsonObject& row : page.rows) {
        slice.rows.append(departureRow(row, seats.value(row.value(u"departure_id"_s).toString())));
    }
    return ApiResponse::page(slice);
}

}  // namespace

void registerTourRoutes(ServiceContext& ctx) {
    orders::ensureOrderTables(ctx.database());
    Router& router = ctx.router();
    router.add(HttpMethod::Get, u"products"_s, bindEndpoint(ctx, listProducts),
               {.access = Access::SignedIn, .anyPermission = kProductReaders});
    router.add(HttpMethod::Get, u"tour-departures"_s, bindEndpoint(ctx, listDepartures),
               {.access = Access::SignedIn, .anyPermission = kDepartureReaders});
}

}  // namespace xianyue::service
