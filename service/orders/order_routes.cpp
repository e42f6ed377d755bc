/*
 * Registers the order endpoints on the router, each under a sign-in requirement and a set of
 * permission codes. Every handler builds a fresh OrderService from the context and delegates to it
 * or to its repository and ledger. List, statistics and filtered export all derive their
 * SqlCondition through readOrderListFilter and orderListCondition, so they see the same orders for
 * the same query. registerOrderRoutes makes sure the order tables exist before adding any route.
 */
#include "service/orders/order_routes.h"

#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/business_day.h"
#include "service/orders/order_list_filter.h"
#include "service/orders/order_service.h"
#include "service/orders/order_tables.h"
#include "service/orders/order_workbook.h"
#include "service/service_context.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using orders::OrderService;

// Permission code shared by the read-only routes.
const QString kView = u"order.view"_s;
// A workbook larger than this is of no use to anyone opening it in an office program.
constexpr int kMaxExportedOrders = 200'000;

// Built per request from the context's database, records and users; no service outlives a request.
OrderService orderService(ServiceContext& ctx) {
    return OrderService(ctx.database(), ctx.records(), ctx.users());
}

QString orderIdOf(const ApiRequest& request) {
    return request.param(u"id"_s);
}

// A replayed write answers 200 with the stored record, and a fresh one answers 201.
ApiResponse written(const orders::WriteOutcome& outcome) {
    return ApiResponse::ok(outcome.record, outcome.replayed ? 200 : 201);
}

// Paging is read first, and the repository's rows are copied into the slice that the page response
// is built from.
ApiResponse listOrders(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const orders::SqlCondition condition =
        orders::orderListCondition(orders::readOrderListFilter(request));
    const orders::OrderPage page =
        orderService(ctx).repository().list(condition, paging.page, paging.perPage);
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = page.total;
    for (const QJsonObject& row : page.rows) {
        slice.rows.append(row);
    }
    return ApiResponse::page(slice);
}

ApiResponse statistics(ServiceContext& ctx, const ApiRequest& request) {
    const orders::SqlCondition condition =
        orders::orderListCondition(orders::readOrderListFilter(request));
    return ApiResponse::ok(orderService(ctx).repository().statistics(condition));
}

ApiResponse filterOptions(ServiceContext& ctx, const ApiRequest&) {
    return ApiResponse::ok(orderService(ctx).repository().filterOptions());
}

// order_ids is split on commas, trimmed, and stripped of empties and repeats, keeping first-seen
// order: "b, a,b," gives [b, a]. When ids are given, the list filters are ignored.
ApiResponse exportOrders(ServiceContext& ctx, const ApiRequest& request) {
    QStringList ids;
    for (const QString& part : request.queryValue(u"order_ids"_s).split(u',')) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !ids.contains(id)) {
            ids.append(id);
        }
    }
    const OrderService service = orderService(ctx);
    QList<QJsonObject> rows;
    if (ids.isEmpty()) {
        // Without ids the export covers every order the list's filters pass, in list order, so
        // a filtered list can be exported whole and not only its page on screen.
        const orders::SqlCondition condition =
            orders::orderListCondition(orders::readOrderListFilter(request));
        // Page 1 with kMaxExportedOrders per page, so orders past that many are not exported.
        rows = service.repository().list(condition, 1, kMaxExportedOrders).rows;
    } else {
        rows = service.repository().findInOrder(ids);
    }
    // An empty selection or filter result answers 400 instead of an empty workbook.
    if (rows.isEmpty()) {
        throw ApiError::badRequest(u"请选择要导出的订单"_s);
    }
    const QByteArray bytes = orders::orderWorkbook(rows);
    const QString fileName =
        u"orders_"_s + orders::businessToday().toString(u"yyyyMMdd"_s) + u".xlsx"_s;
    return ApiResponse::file(orders::kXlsxContentType, bytes, fileName, false);
}

ApiResponse getOrder(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(orderService(ctx).detail(orderIdOf(request)));
}

ApiResponse createOrder(ServiceContext& ctx, const ApiRequest& request) {
    return written(orderService(ctx).create(request.signedIn(), request.jsonObject()));
}

// An update always answers 200, unlike create, which can answer 201.
ApiResponse updateOrder(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(orderService(ctx).update(orderIdOf(request), request.jsonObject()));
}

ApiResponse deleteOrder(ServiceContext& ctx, const ApiRequest& request) {
    orderService(ctx).remove(orderIdOf(request));
    return ApiResponse::noContent();
}

ApiResponse listPayments(ServiceContext& ctx, const ApiRequest& request) {
    const OrderService service = orderService(ctx);
    // detail is called only for its error; its result is discarded.
    service.detail(orderIdOf(request));  // 404 for an unknown order
    return ApiResponse::ok(service.ledger().payments(orderIdOf(request)));
}

ApiResponse registerPayment(ServiceContext& ctx, const ApiRequest& request) {
    return written(orderService(ctx).registerPayment(request.signedIn(), orderIdOf(request),
                                                     request.jsonObject()));
}

ApiResponse listRefunds(ServiceContext& ctx, const ApiRequest& request) {
    const OrderService service = orderService(ctx);
    // Same guard as listPayments: an unknown order fails here before the ledger is read.
    service.detail(orderIdOf(request));
    return ApiResponse::ok(service.ledger().refunds(orderIdOf(request)));
}

ApiResponse refundEligibility(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(orderService(ctx).refundEligibilityOf(orderIdOf(request)));
}

ApiResponse requestRefund(ServiceContext& ctx, const ApiRequest& request) {
    return written(orderService(ctx).requestRefund(request.signedIn(), orderIdOf(request),
                                                   request.jsonObject()));
}

// Signed in and holding any one of the codes.
RouteOptions needs(const QStringList& codes) {
    return {.access = Access::SignedIn, .anyPermission = codes};
}

}  // namespace

// Tables are ensured before routes so that no handler can run against a missing table.
void registerOrderRoutes(ServiceContext& ctx) {
    orders::ensureOrderTables(ctx.database());
    Router& router = ctx.router();
    router.add(HttpMethod::Get, u"orders"_s, bindEndpoint(ctx, listOrders), needs({kView}));
    router.add(HttpMethod::Get, u"orders/statistics"_s, bindEndpoint(ctx, statistics),
               needs({kView}));
    router.add(HttpMethod::Get, u"orders/filter-options"_s, bindEndpoint(ctx, filterOptions),
               needs({kView}));
    router.add(HttpMethod::Get, u"orders/export"_s, bindEndpoint(ctx, exportOrders),
               needs({kView}));
    router.add(HttpMethod::Get, u"orders/{id}"_s, bindEndpoint(ctx, getOrder), needs({kView}));
    router.add(HttpMethod::Post, u"orders"_s, bindEndpoint(ctx, createOrder),
               needs({u"order.create"_s}));
    router.add(HttpMethod::Put, u"orders/{id}"_s, bindEndpoint(ctx, updateOrder),
               needs({u"order.update"_s}));
    router.add(HttpMethod::Delete, u"orders/{id}"_s, bindEndpoint(ctx, deleteOrder),
               needs({u"order.delete"_s}));
    router.add(HttpMethod::Get, u"orders/{id}/payments"_s, bindEndpoint(ctx, listPayments),
               needs({kView}));
    // Registering a payment is an edit of the order, or the work of whoever uploads its
    // payment vouchers.
    router.add(HttpMethod::Post, u"orders/{id}/payments"_s, bindEndpoint(ctx, registerPayment),
               needs({u"order.update"_s, u"order.payment_voucher.upload"_s}));
    router.add(HttpMethod::Get, u"orders/{id}/refunds"_s, bindEndpoint(ctx, listRefunds),
               needs({kView, u"order.refund.view"_s}));
    // Besides the permission, this route also needs the tourist_refund capability.
    router.add(HttpMethod::Get, u"orders/{id}/refund-eligibility"_s,
               bindEndpoint(ctx, refundEligibility),
               {.access = Access::SignedIn,
                .anyPermission = {u"order.refund.create"_s},
                .capability = u"tourist_refund"_s});
    router.add(HttpMethod::Post, u"orders/{id}/refunds"_s, bindEndpoint(ctx, requestRefund),
               needs({u"order.refund.create"_s}));
}

}  // namespace xianyue::service
