/*
 * Serves the order form's helpers: a customer's available balance, the coupon list, and batch
 * order creation. batchCreate takes common fields and up to kMaxBatchRows rows, and batchRowBody
 * merges each row over the common fields. createBatchRow then returns the earlier order for a
 * known idempotency key, finds or registers the customer for a row without customer_id, and
 * creates the order through OrderService. A row's ApiError becomes a failed answer for that row
 * only, so one bad row does not stop the others.
 */
#include "service/orders/order_form_routes.h"

#include "service/auth/user_store.h"
#include "service/customers/customer_repository.h"
#include "service/customers/customer_service.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/order_repository.h"
#include "service/orders/order_service.h"
#include "service/service_context.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

constexpr int kMaxBatchRows = 500;

// Every route here needs a signed-in caller holding at least one of the codes.
RouteOptions needs(const QStringList& codes) {
    return {.access = Access::SignedIn, .anyPermission = codes};
}

ApiResponse customerBalance(ServiceContext& ctx, const ApiRequest& request) {
    const customers::CustomerService customers(ctx.database(), ctx.records(), ctx.users());
    const QString id = request.param(u"id"_s);
    const QJsonObject customer = customers.detail(id);
    // Going through toVariant reads the balance whether it is stored as a JSON number or a numeric
    // string; anything else gives 0.
    const double available = customer.value(u"balance_available"_s).toVariant().toDouble();
    return ApiResponse::ok(QJsonObject{{u"customer_id"_s, id}, {u"available"_s, available}});
}

// The demo agency's coupons are enterprise-wide: every customer may use them.
ApiResponse availableCoupons(ServiceContext& ctx, const ApiRequest& request) {
    // An empty customer_id is refused before any lookup.
    const QString customerId = request.queryValue(u"customer_id"_s);
    if (customerId.isEmpty())
        throw ApiError::badRequest(u"请选择客户"_s);
    // The detail result is not used; the coupon list below is the same for every customer.
    customers::CustomerService(ctx.database(), ctx.records(), ctx.users()).detail(customerId);
    const QJsonArray coupons{
        QJsonObject{{u"coupon_code"_s, u"QX-NEW-100"_s},
                    {u"coupon_name"_s, u"新客立减100"_s},
                    {u"discount_value"_s, 100}},
        QJsonObject{{u"coupon_code"_s, u"QX-3000-200"_s}, {u"coupon_name"_s, u"满3000减200"_s}},
        QJsonObject{{u"coupon_code"_s, u"QX-FAMILY-300"_s},
                    {u"coupon_name"_s, u"家庭出游券"_s},
                    {u"discount_amount"_s, 300}}};
    return ApiResponse::ok(coupons);
}

// The stand-in has no payment provider; the list of configured channels is empty.
QString textOf(const QJsonObject& object, const QString& key) {
    // Missing or non-string values give an empty string.
    return object.value(key).toString().trimmed();
}

QJsonObject batchRowBody(const QJsonObject& common, const QJsonObject& row) {
    QJsonObject body = common;
    // Row fields override common fields with the same key; client_row_no stays out of the order
    // body.
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.key() != u"client_row_no" && it.key() != u"order_packages")
            body.insert(it.key(), it.value());
    }
    QJsonArray items;
    // order_packages become items only when the list is non-empty, so a row without packages keeps
    // any items from common.
    for (const QJsonValue entry : row.value(u"order_packages"_s).toArray())
        items.append(entry);
    if (!items.isEmpty())
        body.insert(u"items"_s, items);
    return body;
}

// A new-customer row books for the customer with its identity number (or name and phone) when
// one exists, so a row sent again after a failure does not register the customer twice;
// otherwise the customer is registered under the caller.
QString customerForNewRow(ServiceContext& ctx, const Caller& caller, const QJsonObject& body) {
    const customers::CustomerService customers(ctx.database(), ctx.records(), ctx.users());
    // Upper-casing lets a trailing lowercase x match the identity card pattern below.
    const QString idCard = textOf(body, u"customer_id_card"_s).toUpper();
    const QString name = textOf(body, u"customer_name"_s);
    const QString phone = textOf(body, u"contact_phone"_s);
    if (const std::optional<QJsonObject> known =
            customers.repository().findMatch(idCard, name, phone))
        return textOf(*known, u"customer_id"_s);
    // The new customer goes into the caller's store, or into none when the caller's account is not
    // found.
    const std::optional<UserAccount> user = ctx.users().findById(caller.userId);
    // The identity number is an identity card when it reads as one, else a passport.
    static const QRegularExpression idCardPattern(u"^([0-9]{15}|[0-9]{17}[0-9X])$"_s);
    const bool isIdCard = idCardPattern.match(idCard).hasMatch();
    const QJsonObject created =
        customers.create(caller, QJsonObject{{u"customer_name"_s, name},
                                             {u"phone"_s, phone},
                                             {isIdCard ? u"id_card"_s : u"passport"_s, idCard},
                                             {u"customer_type"_s, u"individual"_s},
                                             {u"source"_s, u"other"_s},
                                             {u"store_id"_s, user ? user->storeId : QString()}});
    return textOf(created, u"customer_id"_s);
}

QJsonObject createBatchRow(ServiceContext& ctx, const ApiRequest& request,
                           const QJsonObject& common, const QJsonObject& row) {
    const QString key = textOf(row, u"idempotency_key"_s);
    // Every row needs its own idempotency key; a row without one fails with a bad request.
    if (key.isEmpty())
        throw ApiError::badRequest(u"缺少幂等键"_s);
    const orders::OrderService service(ctx.database(), ctx.records(), ctx.users());
    // A row created before answers with its order again, whatever it carries now.
    if (const std::optional<QJsonObject> first =
            orders::OrderRepository(ctx.database()).findByIdempotencyKey(key))
        return *first;
    // The replay check above runs before the body is built, so a repeated row neither registers a
    // customer nor has its payment checked again.
    QJsonObject body = batchRowBody(common, row);
    const bool newCustomer = textOf(body, u"customer_id"_s).isEmpty();
    // Balance payment is refused for a new customer before the customer is registered, so a
    // refused row leaves no new customer behind.
    if (newCustomer && textOf(body, u"payment_method"_s) == u"customer_balance")
        throw ApiError::invalid(u"新客户没有可用余额，不能使用客户余额支付"_s);
    if (newCustomer)
        body.insert(u"customer_id"_s, customerForNewRow(ctx, request.signedIn(), body));
    return service.create(request.signedIn(), body).record;
}

ApiResponse batchCreate(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QJsonObject common = body.value(u"common"_s).toObject();
    const QJsonArray rows = body.value(u"rows"_s).toArray();
    if (rows.isEmpty())
        throw ApiError::badRequest(u"请至少提交一行订单"_s);
    // Rows are capped at kMaxBatchRows per request; 501 rows fail as a whole before any order is
    // made.
    if (rows.size() > kMaxBatchRows)
        throw ApiError::badRequest(u"单次批量下单最多 %1 行"_s.arg(kMaxBatchRows));
    QJsonArray answers;
    int succeeded = 0;
    for (const QJsonValue entry : rows) {
        const QJsonObject row = entry.toObject();
        // Each answer echoes client_row_no so the client can match results to its rows; a
        // non-object entry reads as an empty row and fails for lack of an idempotency key.
        QJsonObject answer{{u"client_row_no"_s, row.value(u"client_row_no"_s)}};
        try {
            const QJsonObject created = createBatchRow(ctx, request, common, row);
            answer.insert(u"success"_s, true);
            answer.insert(u"order_id"_s, created.value(u"order_id"_s));
            answer.insert(u"order_no"_s, created.value(u"order_no"_s));
            ++succeeded;
        } catch (const ApiError& error) {
            answer.insert(u"success"_s, false);
            answer.insert(u"error_message"_s, error.message());
        }
        answers.append(answer);
    }
    // failure_count is the number of rows that did not succeed: 10 rows with 7 successes give 3.
    return ApiResponse::ok(QJsonObject{{u"rows"_s, answers},
                                       {u"success_count"_s, succeeded},
                                       {u"failure_count"_s, int(rows.size()) - succeeded}});
}

}  // namespace

void registerOrderFormRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    router.add(HttpMethod::Get, u"customer-balances/{id}"_s, bindEndpoint(ctx, customerBalance),
               needs({u"order.create"_s, u"order.update"_s, u"customer_balance.view"_s}));
    router.add(HttpMethod::Get, u"coupons/available"_s, bindEndpoint(ctx, availableCoupons),
               needs({u"order.create"_s, u"order.update"_s, u"coupon.view"_s}));
    router.add(HttpMethod::Post, u"orders/batch-create"_s, bindEndpoint(ctx, batchCreate),
               needs({u"order.create"_s}));
}

}  // namespace xianyue::service
