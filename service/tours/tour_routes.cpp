/*
 * Registers the HTTP endpoints of the tour departure area and implements them over the shared
 * record store. Each handler takes the service context and the request, and reads the departure id
 * from the path. It works on the departures, roster and capacity collections. Seat counts come
 * from the order repository. They are merged into departure rows on the way out and removed again
 * before a record is saved. Departure create and update share one validator that collects every
 * field error before throwing, and capacity decisions check all chosen orders before any decision
 * record is written.
 */
#include "service/tours/tour_routes.h"

#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/order_repository.h"
#include "service/orders/order_tables.h"
#include "service/orders/order_workbook.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"
#include "service/tours/departure_book.h"
#include "service/tours/product_routes.h"
#include "service/tours/tour_collections.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// A route accepts a caller holding any one of the permissions in its set, as passed to
// anyPermission in registerTourRoutes. Departure list and detail also accept order viewers and
// creators.
const QStringList kDepartureReaders = {u"tour_departure.view"_s, u"order.view"_s,
                                       u"order.create"_s};
const QStringList kViewers = {u"tour_departure.view"_s};
const QStringList kEditors = {u"tour_departure.update"_s, u"tour_departure.create"_s};
const QStringList kCapacity = {u"tour_departure.capacity_confirm"_s};
// Allowed departure statuses. checkedDeparture rejects any other non-empty value and stores
// recruiting when none is given.
const QStringList kStatuses = {u"recruiting"_s, u"in_progress"_s, u"completed"_s, u"cancelled"_s};

// Reads a field as text. Strings are trimmed. Numbers go through QString::number with six
// significant digits, so 12.0 becomes "12". Anything else, including a missing key, gives an empty
// string, which callers treat as absent.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

QString idOf(const ApiRequest& request) {
    return request.param(u"id"_s);
}

// --- lists

bool matchesKeyword(const QJsonObject& departure, const QString& keyword) {
    // An empty keyword matches every departure. Otherwise it is a case-insensitive substring test
    // over five fields, and numeric fields match by their formatted digits.
    if (keyword.isEmpty())
        return true;
    for (const QString& key :
         {u"product_name"_s, u"tour_code"_s, u"leader_name"_s, u"departure_city"_s, u"id"_s}) {
        if (text(departure, key).contains(keyword, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Fetches every departure matching the exact filters in one store query of up to a million rows.
// The date range and keyword are applied here in memory, and the total must count only the rows
// that pass them, so paging is done by hand afterwards. Seat counts are fetched only for the rows
// on the requested page.
ApiResponse listDepartures(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    RecordQuery query;
    query.page = 1;
    query.perPage = 1'000'000;
    // An empty value, or the value all, means no filter on that field.
    for (const QString& field : {u"product_id"_s, u"status"_s}) {
        if (const QString value = request.queryValue(field).trimmed();
            !value.isEmpty() && value != u"all"_s) {
            query.filters.append({field, value});
        }
    }
    query.sortField = u"departure_date"_s;
    query.descending = false;
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    // Dates are compared as their first ten characters, so a timestamp with a time part compares
    // by its YYYY-MM-DD prefix. Both bounds are inclusive, and an empty bound is ignored.
    const QString from = request.queryValue(u"start_date"_s).left(10);
    const QString to = request.queryValue(u"end_date"_s).left(10);
    QList<QJsonObject> rows;
    // Rows arrive sorted by departure_date ascending, and the filtering keeps that order.
    for (const QJsonObject& row : ctx.records().list(tours::departuresCollection(), query).rows) {
        const QString day = text(row, u"departure_date"_s).left(10);
        if ((!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
            continue;
        if (matchesKeyword(row, keyword))
            rows.append(row);
    }
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = rows.size();
    QStringList ids;
    QList<QJsonObject> page;
    // Page 2 with 20 per page takes indices 20 through 39 of the filtered rows. A page past the
    // end yields no rows, while the total still reports the full filtered count.
    for (qsizetype i = qsizetype(paging.page - 1) * paging.perPage;
         i < rows.size() && i < qsizetype(paging.page) * paging.perPage; ++i) {
        page.append(rows[i]);
        ids.append(text(rows[i], u"departure_id"_s));
    }
    // One repository call covers the whole page. A departure missing from the result gets a
    // default-constructed DepartureSeats from QHash::value.
    const QHash<QString, orders::DepartureSeats> seats =
        orders::OrderRepository(ctx.database()).seatsByDeparture(ids);
    for (QJsonObject row : page) {
        const orders::DepartureSeats s = seats.value(text(row, u"departure_id"_s));
        // booked_seats and current_count carry the same booked figure.
        row.insert(u"booked_seats"_s, s.booked);
        row.insert(u"current_count"_s, s.booked);
        row.insert(u"pending_seats"_s, s.pending);
        slice.rows.append(row);
    }
    return ApiResponse::page(slice);
}

// --- one departure

QString employeeName(ServiceContext& ctx, const QString& id) {
    // An empty id skips the lookup, and an unknown id gives an empty name.
    const std::optional<QJsonObject> employee =
        id.isEmpty() ? std::nullopt : ctx.records().find(tours::employeesCollection(), id);
    return employee ? text(*employee, u"name"_s) : QString();
}

// A tour code no other departure has: the product's code (else "XY"), the day and a number.
QString generatedTourCode(ServiceContext& ctx, const QString& productCode, const QString& day) {
    // A day written YYYY-MM-DD becomes YYMMDD, so product code AB gives AB-YYMMDD-01, then -02,
    // and so on until a code not yet used by any departure is found. Past 99 the number grows to
    // three digits, because rightJustified pads but does not cut.
    const QString base =
        (productCode.isEmpty() ? u"XY"_s : productCode) + u'-' + QString(day).remove(u'-').mid(2);
    for (int n = 1;; ++n) {
        const QString code = base + u'-' + QString::number(n).rightJustified(2, u'0');
        if (!ctx.records().hasValue(tours::departuresCollection(), u"tour_code"_s, code))
            return code;
    }
}

// Validates the body of a create (previous empty) or an update, and returns the record to store.
// All field errors are gathered and thrown together before anything is built. On update the body
// overwrites the previous record, so text fields, leader and price absent from the body become
// empty or zero. Product, tour code and accounting status are the exceptions and keep their stored
// values.
QJsonObject checkedDeparture(ServiceContext& ctx, const QJsonObject& body,
                             const std::optional<QJsonObject>& previous) {
    FieldErrors errors;
    QJsonObject departure = previous.value_or(QJsonObject());
    const QString productId = text(body, u"product_id"_s);
    std::optional<QJsonObject> product;
    // The product is required on create. On update an empty product_id keeps the stored product.
    if (productId.isEmpty() && !previous) {
        errors.add(u"product_id"_s, u"所属线路：不能为空"_s);
    } else if (!productId.isEmpty()) {
        product = ctx.records().find(tours::productsCollection(), productId);
        if (!product)
            errors.add(u"product_id"_s, u"所属线路：不存在或已被删除"_s);
    }
    const QString departureDate = text(body, u"departure_date"_s).left(10);
    const QString returnDate = text(body, u"return_date"_s).left(10);
    // An unparsable date also fails here. The return date is compared only as a string.
    if (!QDate::fromString(departureDate, Qt::ISODate).isValid())
        errors.add(u"departure_date"_s, u"出发日期：请选择出发日期"_s);
    if (!returnDate.isEmpty() && returnDate < departureDate)
        errors.add(u"return_date"_s, u"返程日期：不能早于出发日期"_s);
    // total_seats wins over max_capacity when it is numeric. int() truncates, so 12.7 becomes 12.
    // A missing or non-numeric value gives 0 and fails the 1 to 999 range.
    const int seats =
        int(body.value(u"total_seats"_s).toDouble(body.value(u"max_capacity"_s).toDouble()));
    if (seats < 1 || seats > 999)
        errors.add(u"total_seats"_s, u"计划名额：需为 1 到 999 的整数"_s);
    if (previous) {
        // On update the plan may not shrink below the seats already booked, as withSeats counts
        // them on the previous record.
        const QJsonObject current = tours::withSeats(ctx, *previous);
        if (seats < current.value(u"booked_seats"_s).toInt())
            errors.add(u"total_seats"_s, u"计划名额：不能小于已确认人数"_s);
    }
    const QString status = text(body, u"status"_s);
    if (!status.isEmpty() && !kStatuses.contains(status))
        errors.add(u"status"_s, u"团期状态：不在可选范围内"_s);
    const QString tourCode = text(body, u"tour_code"_s);
    // The uniqueness check excludes the departure being updated by passing its own id.
    if (!tourCode.isEmpty() &&
        ctx.records().hasValue(tours::departuresCollection(), u"tour_code"_s, tourCode,
                               previous ? text(*previous, u"id"_s) : QString()))
        errors.add(u"tour_code"_s, u"团号：已被其他团期使用"_s);
    errors.throwIfAny();

    // Only a product that was found is copied. Its name is kept on the departure, where the
    // keyword search reads it.
    if (product) {
        departure.insert(u"product_id"_s, productId);
        departure.insert(u"product_name"_s, product->value(u"product_name"_s));
    }
    departure.insert(u"departure_date"_s, departureDate);
    departure.insert(u"return_date"_s, returnDate.isEmpty() ? departureDate : returnDate);
    departure.insert(u"departure_city"_s, text(body, u"departure_city"_s));
    // As with seats, the price is read from either name and written under both, so readers of
    // either field agree.
    const double price =
        body.value(u"adult_price"_s).toDouble(body.value(u"price_adult"_s).toDouble());
    departure.insert(u"adult_price"_s, price);
    departure.insert(u"price_adult"_s, price);
    departure.insert(u"total_seats"_s, seats);
    departure.insert(u"max_capacity"_s, seats);
    departure.insert(u"status"_s, status.isEmpty() ? u"recruiting"_s : status);
    const QString leaderId = text(body, u"leader_id"_s);
    departure.insert(u"leader_id"_s, leaderId);
    departure.insert(u"leader_name"_s, employeeName(ctx, leaderId));
    departure.insert(u"internal_remark"_s, text(body, u"internal_remark"_s));
    // A code given in the body replaces the stored one. Otherwise a stored code is kept, and only
    // a departure with no code gets a generated one.
    if (!tourCode.isEmpty()) {
        departure.insert(u"tour_code"_s, tourCode);
    } else if (text(departure, u"tour_code"_s).isEmpty()) {
        departure.insert(
            u"tour_code"_s,
            generatedTourCode(ctx, product ? text(*product, u"product_code"_s) : QString(),
                              departureDate));
    }
    // New departures start as pending. Updates keep the stored state, which only markAccounted
    // advances here.
    if (!departure.contains(u"accounting_status"_s))
        departure.insert(u"accounting_status"_s, u"pending"_s);
    return departure;
}

// Inserts, then updates once more to copy the id the store assigned into departure_id, the key
// that seat counts are looked up by. The response carries seat counts, but the stored record does
// not.
ApiResponse createDeparture(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject departure = checkedDeparture(ctx, request.jsonObject(), std::nullopt);
    QJsonObject stored = ctx.records().insert(tours::departuresCollection(), departure);
    stored.insert(u"departure_id"_s, stored.value(u"id"_s));
    stored = ctx.records().update(tours::departuresCollection(), text(stored, u"id"_s), stored);
    return ApiResponse::ok(tours::withSeats(ctx, stored), 201);
}

ApiResponse updateDeparture(ServiceContext& ctx, const ApiRequest& request) {
    // The previous record comes with seat fields merged in. They are stripped again so the derived
    // counts are not saved with the departure.
    const QJsonObject previous = tours::departureWithSeats(ctx, idOf(request));
    QJsonObject departure = checkedDeparture(ctx, request.jsonObject(), previous);
    for (const QString& derived : {u"booked_seats"_s, u"current_count"_s, u"pending_seats"_s})
        departure.remove(derived);
    const QJsonObject stored =
        ctx.records().update(tours::departuresCollection(), idOf(request), departure);
    return ApiResponse::ok(tours::withSeats(ctx, stored));
}

ApiResponse deleteDeparture(ServiceContext& ctx, const ApiRequest& request) {
    tours::departureWithSeats(ctx, idOf(request));
    // A departure with any order gets a conflict instead of being removed.
    if (!tours::ordersOn(ctx, idOf(request)).isEmpty())
        throw ApiError::conflict(u"该团期已有订单，不能删除"_s);
    ctx.records().remove(tours::departuresCollection(), idOf(request));
    return ApiResponse::noContent();
}

ApiResponse departureDetail(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(tours::departureWithSeats(ctx, idOf(request)));
}

ApiResponse departureRoster(ServiceContext& ctx, const ApiRequest& request) {
    tours::departureWithSeats(ctx, idOf(request));
    QJsonArray list;
    for (const QJsonObject& tourist : tours::roster(ctx, idOf(request)))
        list.append(tourist);
    return ApiResponse::ok(QJsonObject{{u"tourists"_s, list}, {u"total"_s, list.size()}});
}

// Name and phone are required. Every other listed field is copied as trimmed text and left blank
// when absent. Gender is reduced to two values: any input other than 女 becomes 男.
QJsonObject checkedTourist(const QJsonObject& body) {
    FieldErrors errors;
    if (text(body, u"name"_s).isEmpty())
        errors.add(u"name"_s, u"游客姓名：不能为空"_s);
    if (text(body, u"phone"_s).isEmpty())
        errors.add(u"phone"_s, u"手机号：不能为空"_s);
    errors.throwIfAny();
    QJsonObject tourist;
    for (const QString& key : {u"name"_s, u"gender"_s, u"id_card"_s, u"phone"_s, u"tourist_type"_s,
                               u"order_no"_s, u"customer_name"_s, u"handler_name"_s, u"remark"_s}) {
        tourist.insert(key, text(body, key));
    }
    tourist.insert(u"gender"_s, text(body, u"gender"_s) == u"女"_s ? u"女"_s : u"男"_s);
    return tourist;
}

// Entries are validated and inserted one at a time. An invalid entry throws after the entries
// before it have already been stored. roster_id mirrors the store id in the response only.
ApiResponse registerTourists(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = idOf(request);
    tours::departureWithSeats(ctx, id);
    const QJsonArray tourists = request.jsonObject().value(u"tourists"_s).toArray();
    if (tourists.isEmpty())
        throw ApiError::invalid(u"请填写要登记的游客"_s);
    QJsonArray saved;
    for (const QJsonValue entry : tourists) {
        QJsonObject tourist = checkedTourist(entry.toObject());
        tourist.insert(u"departure_id"_s, id);
        QJsonObject stored = ctx.records().insert(tours::rosterCollection(), tourist);
        stored.insert(u"roster_id"_s, stored.value(u"id"_s));
        saved.append(stored);
    }
    return ApiResponse::ok(QJsonObject{{u"tourists"_s, saved}}, 201);
}

QJsonObject rosterEntry(ServiceContext& ctx, const ApiRequest& request) {
    // Resolves the rosterId path parameter. An entry belonging to another departure, or one
    // already tombstoned, gets the same not-found error, so a removed tourist can be neither
    // edited nor removed again.
    const std::optional<QJsonObject> entry =
        ctx.records().find(tours::rosterCollection(), request.param(u"rosterId"_s));
    if (!entry || text(*entry, u"departure_id"_s) != idOf(request) ||
        entry->value(u"deleted"_s).toBool())
        throw ApiError::notFound(u"游客不存在或已被删除"_s);
    return *entry;
}

ApiResponse updateTourist(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject entry = rosterEntry(ctx, request);
    // The changes always hold every tourist field, so an update replaces them all. Fields outside
    // that set, such as departure_id and deleted, are kept.
    const QJsonObject changes = checkedTourist(request.jsonObject());
    for (auto it = changes.begin(); it != changes.end(); ++it)
        entry.insert(it.key(), it.value());
    QJsonObject stored =
        ctx.records().update(tours::rosterCollection(), text(entry, u"id"_s), entry);
    stored.insert(u"roster_id"_s, stored.value(u"id"_s));
    return ApiResponse::ok(stored);
}

ApiResponse removeTourist(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject entry = rosterEntry(ctx, request);
    // Kept as a tombstone: a tourist of an order would otherwise come back on the next read.
    entry.insert(u"deleted"_s, true);
    ctx.records().update(tours::rosterCollection(), text(entry, u"id"_s), entry);
    return ApiResponse::noContent();
}

ApiResponse exportRoster(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject departure = tours::departureWithSeats(ctx, idOf(request));
    const QList<QJsonObject> tourists = tours::roster(ctx, idOf(request));
    // An empty roster is a bad request rather than an empty workbook.
    if (tourists.isEmpty())
        throw ApiError::badRequest(u"暂无可导出的游客数据"_s);
    QString code = text(departure, u"tour_code"_s);
    // The file name falls back to the departure id when the departure has no tour code.
    if (code.isEmpty())
        code = idOf(request);
    return ApiResponse::file(orders::kXlsxContentType, tours::rosterWorkbook(tourists),
                             u"团期游客信息_"_s + code + u".xlsx"_s, false);
}

ApiResponse listCapacityOrders(ServiceContext& ctx, const ApiRequest& request) {
    tours::departureWithSeats(ctx, idOf(request));
    return ApiResponse::ok(tours::capacityOrders(ctx, idOf(request)));
}

// Collects the trimmed, non-empty string ids from order_ids and ignores other entries. An empty
// result is rejected, and duplicates are not removed.
QStringList orderIdsOf(const ApiRequest& request) {
    QStringList ids;
    for (const QJsonValue entry : request.jsonObject().value(u"order_ids"_s).toArray()) {
        if (entry.isString() && !entry.toString().trimmed().isEmpty())
            ids.append(entry.toString().trimmed());
    }
    if (ids.isEmpty())
        throw ApiError::invalid(u"请选择可确认容量的订单"_s);
    return ids;
}

// Shared by confirm and reject. Every chosen order is checked against the departure's capacity
// list before any decision is written, so one failing order leaves all of them unchanged. Each
// order must belong to the departure and still be pending, and confirmation also needs it fully
// paid.
ApiResponse decideCapacity(ServiceContext& ctx, const ApiRequest& request, bool confirm) {
    const QString id = idOf(request);
    const QJsonObject departure = tours::departureWithSeats(ctx, id);
    const QJsonArray orders = tours::capacityOrders(ctx, id);
    const QString remark = text(request.jsonObject(), u"remark"_s);
    int seats = 0;
    const QStringList ids = orderIdsOf(request);
    for (const QString& orderId : ids) {
        const auto it = std::find_if(orders.begin(), orders.end(), [&orderId](const QJsonValue& o) {
            return o.toObject().value(u"order_id"_s).toString() == orderId;
        });
        if (it == orders.end())
            throw ApiError::invalid(u"订单不属于该团期"_s);
        const QJsonObject order = (*it).toObject();
        if (confirm && !order.value(u"is_fully_paid"_s).toBool())
            throw ApiError::conflict(u"仅已由财务确认全款的订单可确认容量"_s);
        if (order.value(u"capacity_status"_s).toString() != u"pending"_s)
            throw ApiError::conflict(u"订单容量已处理，请刷新后重试"_s);
        // The sum of capacity_seats over the chosen orders is used for the plan check and returned
        // to the caller.
        seats += order.value(u"capacity_seats"_s).toInt();
    }
    // Only confirmation with a positive plan is checked: seats already confirmed plus the chosen
    // seats may not exceed total_seats. With 30 planned, 25 confirmed and two chosen orders of 3
    // seats each, 25 + 6 = 31 is refused. Rejection, and a plan of 0 or less, skip the check.
    if (confirm && departure.value(u"total_seats"_s).toInt() > 0) {
        int confirmed = 0;
        for (const QJsonValue o : orders) {
            if (o.toObject().value(u"capacity_status"_s).toString() == u"confirmed"_s)
                confirmed += o.toObject().value(u"capacity_seats"_s).toInt();
        }
        if (confirmed + seats > departure.value(u"total_seats"_s).toInt())
            throw ApiError::conflict(u"确认后将超出计划名额，请先调整名额"_s);
    }
    // One decision record per order, keyed by the order id. An existing decision for that order is
    // overwritten.
    for (const QString& orderId : ids) {
        const QJsonObject decision{{u"id"_s, orderId},
                                   {u"departure_id"_s, id},
                                   {u"capacity_status"_s, confirm ? u"confirmed"_s : u"rejected"_s},
                                   {u"remark"_s, remark},
                                   {u"decided_at"_s, nowText()}};
        if (ctx.records().find(tours::capacityCollection(), orderId))
            ctx.records().update(tours::capacityCollection(), orderId, decision);
        else
            ctx.records().insert(tours::capacityCollection(), decision);
    }
    return ApiResponse::ok(QJsonObject{{u"departure_id"_s, id},
                                       {u"order_ids"_s, QJsonArray::fromStringList(ids)},
                                       {u"seats"_s, seats}});
}

ApiResponse confirmCapacity(ServiceContext& ctx, const ApiRequest& request) {
    return decideCapacity(ctx, request, true);
}

ApiResponse rejectCapacity(ServiceContext& ctx, const ApiRequest& request) {
    return decideCapacity(ctx, request, false);
}

ApiResponse listArrangements(ServiceContext& ctx, const ApiRequest& request) {
    tours::departureWithSeats(ctx, idOf(request));
    return ApiResponse::ok(tours::arrangements(ctx, idOf(request)));
}

// Moves accounting_status from any other value to accounted, and stamps the time and the signed-in
// user. A departure already accounted or settled gets a conflict. Seat fields merged in by the
// lookup are stripped before saving.
ApiResponse markAccounted(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject departure = tours::departureWithSeats(ctx, idOf(request));
    const QString accounting = text(departure, u"accounting_status"_s);
    if (accounting == u"accounted"_s || accounting == u"settled"_s)
        throw ApiError::conflict(u"该团期已完成报账"_s);
    departure.insert(u"accounting_status"_s, u"accounted"_s);
    departure.insert(u"accounted_at"_s, nowText());
    departure.insert(u"accounted_by"_s, request.signedIn().userId);
    for (const QString& derived : {u"booked_seats"_s, u"current_count"_s, u"pending_seats"_s})
        departure.remove(derived);
    const QJsonObject stored =
        ctx.records().update(tours::departuresCollection(), idOf(request), departure);
    return ApiResponse::ok(tours::withSeats(ctx, stored));
}

ApiResponse financeSummary(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(tours::financeSummary(ctx, idOf(request)));
}

ApiResponse incomeDetails(ServiceContext& ctx, const ApiRequest& request) {
    tours::departureWithSeats(ctx, idOf(request));
    return ApiResponse::ok(tours::incomeDetails(ctx, idOf(request)));
}

ApiResponse costDetails(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(tours::costDetails(ctx, idOf(request)));
}

}  // namespace

// Creates the order tables and registers the product routes before the departure routes. Every
// route goes through one helper that binds the handler to the context and lets in a caller holding
// any listed permission.
void registerTourRoutes(ServiceContext& ctx) {
    orders::ensureOrderTables(ctx.database());
    registerProductRoutes(ctx);
    Router& router = ctx.router();
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"tour-departures"_s, listDepartures, kDepartureReaders);
    add(HttpMethod::Post, u"tour-departures"_s, createDeparture, {u"tour_departure.create"_s});
    add(HttpMethod::Put, u"tour-departures/{id}"_s, updateDeparture, kEditors);
    add(HttpMethod::Delete, u"tour-departures/{id}"_s, deleteDeparture,
        {u"tour_departure.delete"_s});
    add(HttpMethod::Get, u"tour-departures/{id}/detail"_s, departureDetail, kDepartureReaders);
    add(HttpMethod::Get, u"tour-departures/{id}/roster"_s, departureRoster, kViewers);
    add(HttpMethod::Get, u"tour-departures/{id}/roster/export"_s, exportRoster,
        {u"tour_departure.export"_s});
    add(HttpMethod::Post, u"tour-departures/{id}/register"_s, registerTourists, kEditors);
    add(HttpMethod::Put, u"tour-departures/{id}/roster/{rosterId}"_s, updateTourist, kEditors);
    add(HttpMethod::Delete, u"tour-departures/{id}/roster/{rosterId}"_s, removeTourist, kEditors);
    add(HttpMethod::Get, u"tour-departures/{id}/capacity-orders"_s, listCapacityOrders, kViewers);
    add(HttpMethod::Post, u"tour-departures/{id}/capacity-confirm"_s, confirmCapacity, kCapacity);
    add(HttpMethod::Post, u"tour-departures/{id}/capacity-reject"_s, rejectCapacity, kCapacity);
    add(HttpMethod::Get, u"tour-departures/{id}/ground-arrangements"_s, listArrangements, kViewers);
    add(HttpMethod::Put, u"tour-departures/{id}/account"_s, markAccounted, kEditors);
    add(HttpMethod::Get, u"statistics/departures/{id}/finance-summary"_s, financeSummary, kViewers);
    add(HttpMethod::Get, u"statistics/departures/{id}/income-details"_s, incomeDetails, kViewers);
    add(HttpMethod::Get, u"statistics/departures/{id}/cost-details"_s, costDetails, kViewers);
}

}  // namespace xianyue::service
