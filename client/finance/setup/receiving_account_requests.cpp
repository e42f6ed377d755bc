/*
 * Wraps the receiving-account endpoints of the window's API client as coroutines. Each method
 * builds a path under "receiving-accounts" and fills a RequestOptions with a method, a query or a
 * JSON body. It then awaits the client's json call and, for reads, turns the answer into a typed
 * value through the receiving_account parsers. Nothing here catches exceptions, so any exception
 * thrown by the awaited call reaches the caller that awaits the task.
 */
#include "client/finance/setup/receiving_account_requests.h"

#include "client/core/api/api_client.h"
#include "client/core/api/request_options.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

// Joins the id and an optional suffix, e.g. id "a1" with suffix "balance" gives
// "receiving-accounts/a1/balance", and with no suffix gives "receiving-accounts/a1".
QString accountPath(const QString& id, const QString& suffix = {}) {
    QString path = u"receiving-accounts/"_s + id;
    if (!suffix.isEmpty())
        path += u'/' + suffix;
    return path;
}

// Options for a write: the given HTTP method and the object serialised by core::jsonBody, with no
// query.
core::RequestOptions sending(const QByteArray& method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = method;
    options.body = core::jsonBody(body);
    return options;
}

}  // namespace

QCoro::Task<AccountPage> ReceivingAccountRequests::list(AccountListQuery query) {
    core::RequestOptions options;
    options.query = {{u"page"_s, QString::number(query.page)},
                     {u"per_page"_s, QString::number(query.perPage)}};
    // A keyword that is blank after trimming is left out, and a kept keyword is sent trimmed.
    if (!query.keyword.trimmed().isEmpty())
        options.query.append({u"keyword"_s, query.keyword.trimmed()});
    if (!query.status.isEmpty())
        options.query.append({u"status"_s, query.status});
    const QJsonValue answer = co_await m_context.api().json(u"receiving-accounts"_s, options);
    AccountPage page;
    // The answer may be a bare array of rows or an object that carries them under "data".
    const QJsonArray rows = answer.isArray()
                                ? answer.toArray()
                                : core::json::toArray(answer.toObject().value(u"data"_s));
    for (const QJsonValue& row : rows)
        page.rows.append(receivingAccountFromJson(core::json::toObject(row)));
    // For a bare array the total is that array's length. For an object it is "total" read as an
    // integer, falling back to the row count, e.g. {"data": three rows} with no total gives 3.
    page.total =
        answer.isArray()
            ? rows.size()
            : core::json::toInteger(answer.toObject().value(u"total"_s)).value_or(rows.size());
    co_return page;
}

QCoro::Task<ReceivingAccount> ReceivingAccountRequests::one(QString id) {
    const QJsonValue answer = co_await m_context.api().json(accountPath(id));
    co_return receivingAccountFromJson(core::json::toObject(answer));
}

QCoro::Task<BalanceOverview> ReceivingAccountRequests::balance(QString id) {
    const QJsonValue answer = co_await m_context.api().json(accountPath(id, u"balance"_s));
    co_return balanceOverviewFromJson(core::json::toObject(answer));
}

QCoro::Task<void> ReceivingAccountRequests::create(QJsonObject body) {
    const core::RequestOptions options = sending("POST", body);
    co_await m_context.api().json(u"receiving-accounts"_s, options);
}

QCoro::Task<void> ReceivingAccountRequests::update(QString id, QJsonObject body) {
    const core::RequestOptions options = sending("PUT", body);
    co_await m_context.api().json(accountPath(id), options);
}

QCoro::Task<void> ReceivingAccountRequests::changeStatus(QString id, AccountStatusAction action,
                                                         QString reason) {
    // The reason is always sent, even when empty, and statusActionPath picks the path segment
    // after the id.
    const QJsonObject body{{u"reason"_s, reason}};
    const core::RequestOptions options = sending("POST", body);
    co_await m_context.api().json(accountPath(id, statusActionPath(action)), options);
}

}  // namespace xianyue::finance::setup
