#include "service/orders/order_form_routes.h"

#include "service/customers/customer_service.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/order_service.h"
#include "service/service_context.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

constexpr int kMaxBatchRows = 500;

RouteOptions needs(const QStringList& codes) {
    return {.access = Access::SignedIn, .anyPermission = codes};
}

ApiResponse customerBalance(ServiceContext& ctx, const ApiRequest& request) {
    const customers::CustomerService customers(ctx.database(), ctx.records(), ctx.users());
    const QString id = request.param(u"id"_s);
    const QJsonObject customer = customers.detail(id);
    const double available = customer.value(u"balance_available"_s).toVariant().toDouble();
    return ApiResponse::ok(QJsonObject{{u"customer_id"_s, id}, {u"available"_s, available}});
}

// The demo agency's coupons are enterprise-wide: every customer may use them.
ApiResponse availableCoupons(ServiceContext& ctx, const ApiRequest& request) {
    const QString customerId = request.queryValue(u"customer_id"_s);
    if (customerId.isEmpty())
        throw ApiError::badRequest(u"请选择客户"_s);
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
ApiResponse paymentChannels(ServiceContext&, const ApiRequest&) {
    return ApiResponse::ok(QJsonObject{{u"items"_s, QJsonArray()}, {u"total"_s, 0}});
}

QJsonObject batchRowBody(const QJsonObject& common, const QJsonObject& row) {
    QJsonObject body = common;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.key() != u"client_row_no" && it.key() != u"order_packages")
            body.insert(it.key(), it.value());
    }
    if (row.value(u"customer_id"_s).toString().isEmpty())
        body.insert(u"auto_create_customer"_s, true);
    QJsonArray items;
    for (const QJsonValue entry : row.value(u"order_packages"_s).toArray())
        items.append(entry);
    if (!items.isEmpty())
        body.insert(u"items"_s, items);
    return body;
}

ApiResponse batchCreate(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QJsonObject common = body.value(u"common"_s).toObject();
    const QJsonArray rows = body.value(u"rows"_s).toArray();
    if (rows.isEmpty())
        throw ApiError::badRequest(u"请至少提交一行订单"_s);
    if (rows.size() > kMaxBatchRows)
        throw ApiError::badRequest(u"单次批量下单最多 %1 行"_s.arg(kMaxBatchRows));
    const orders::OrderService service(ctx.database(), ctx.records(), ctx.users());
    QJsonArray answers;
    int succeeded = 0;
    for (const QJsonValue entry : rows) {
        const QJsonObject row = entry.toObject();
        QJsonObject answer{{u"client_row_no"_s, row.value(u"client_row_no"_s)}};
        try {
            if (row.value(u"idempotency_key"_s).toString().isEmpty())
                throw ApiError::badRequest(u"缺少幂等键"_s);
            const QJsonObject created =
                service.create(request.signedIn(), batchRowBody(common, row)).record;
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
    router.add(HttpMethod::Get, u"payments/tenant/payment-channels"_s,
               bindEndpoint(ctx, paymentChannels), needs({u"order.create"_s}));
    router.add(HttpMethod::Post, u"orders/batch-create"_s, bindEndpoint(ctx, batchCreate),
               needs({u"order.create"_s}));
}

}  // namespace xianyue::service
