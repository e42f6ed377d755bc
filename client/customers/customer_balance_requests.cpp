/*
 * Loads a customer's balance ledger page by page and posts manual balance adjustments, both
 * through the window's request layer. The ledger loader accepts either a bare array or an object
 * with data and total. The adjustment checks permission and input locally before any request.
 * Failures are reported as ApiRequestError carrying the text to show.
 */
#include "client/customers/customer_balance_requests.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/core/session/request_verbs.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

QCoro::Task<LedgerPage> loadBalanceLedgers(core::WindowContext& context, QString customerId,
                                           int page, int perPage) {
    core::RequestOptions options;
    // The page and page size go in the query string.
    options.query = {{u"page"_s, page}, {u"per_page"_s, perPage}};
    const QString path = core::apiPath({u"customer-balances", customerId, u"ledgers"});
    const QJsonValue data = co_await context.api().json(path, std::move(options));
    LedgerPage result;
    const QJsonObject object = data.toObject();
    // A bare array reply has no total, so the total falls back to the row count. For example,
    // three rows and no total give 3.
    result.rows = data.isArray() ? data.toArray() : json::toArray(object.value(u"data"_s));
    result.total = json::toInteger(object.value(u"total"_s)).value_or(result.rows.size());
    co_return result;
}

QCoro::Task<QString> adjustCustomerBalance(core::WindowContext& context, QJsonObject values) {
    // Checked here as well: a window's submission arrives from another window's session.
    if (!core::hasPermission(context.store<core::SessionStore>().user(), kBalanceAdjustPermission))
        throw core::ApiRequestError(u"当前账号暂无调整余额权限"_s, 403);
    const QString customerId = json::firstText(values, {u"customer_id"});
    const QString direction = json::firstText(values, {u"direction"});
    const QString amount = json::firstText(values, {u"amount"});
    const QString requestId = json::firstText(values, {u"client_request_id"});
    // These checks throw before any request is made, with status 0.
    if (customerId.isEmpty() || requestId.isEmpty())
        throw core::ApiRequestError(u"调整失败"_s, 0);
    if (direction != u"increase" && direction != u"decrease")
        throw core::ApiRequestError(u"请选择调整方向"_s, 0);
    // The amount must parse as yuan with a positive fen value. The original text, not the parsed
    // fen, is what gets posted.
    const std::optional<core::Fen> fen = core::parseYuanText(amount);
    if (!fen || *fen <= 0)
        throw core::ApiRequestError(u"请输入大于 0 且最多两位小数的金额"_s, 0);
    const QJsonObject body{{u"customer_id"_s, customerId},
                           {u"direction"_s, direction},
                           {u"amount"_s, amount},
                           {u"reason"_s, json::firstText(values, {u"reason"})},
                           {u"client_request_id"_s, requestId}};
    // The customer id appears both in the path and in the body.
    const QString path = core::apiPath({u"customer-balances", customerId, u"adjustments"});
    const QJsonValue data =
        co_await context.api().json(path, core::postRequest(core::jsonBody(body)));
    // Falls back to "0.00" when the reply has neither available nor balance_available.
    co_return json::firstText(data.toObject(), {u"available", u"balance_available"}, u"0.00"_s);
}

}  // namespace xianyue::customers
