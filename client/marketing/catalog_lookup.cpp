/*
 * Serves catalogue searches over products, coupon batches and gifts, either straight from the
 * service or through a relay to the main window. lookupCatalog checks the kind first. In the main
 * window, or when the context has no events, it runs searchCatalog directly; otherwise it sends a
 * RelayRequest and rebuilds the CatalogPage from the answer. On the main window's side, the route
 * installed by registerCatalogLookupRelay runs answerCatalogLookup, which rereads the query,
 * checks login and the kind's view permission, and runs searchCatalog. It rejects the result if
 * the API generation changed meanwhile. The toJson and fromJson pairs of CatalogQuery and
 * CatalogPage form the payload passed between the two sides.
 */
#include "client/marketing/catalog_lookup.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <limits>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Maps a kind to its service path. An unknown kind yields empty, which every caller treats as an
// invalid kind.
QString pathOf(const QString& kind) {
    if (kind == u"products")
        return u"products"_s;
    if (kind == u"coupons")
        return u"coupon-batches"_s;
    if (kind == u"gifts")
        return u"coupon-gifts"_s;
    return {};
}

// Any value that toInteger cannot read, or that falls outside 1..INT_MAX, becomes page 1; for
// example, 0 and -3 both give 1.
int pageNumber(const QJsonValue& value) {
    const std::optional<qint64> page = json::toInteger(value);
    if (!page || *page < 1 || *page > std::numeric_limits<int>::max())
        return 1;
    return int(*page);
}

// Each call gets a fresh UUID as its request id, and the time limit comes from
// kLookupRelayTimeLimit.
core::RelayRequest lookupRequest(const CatalogQuery& query) {
    core::RelayRequest request;
    request.requestTopic = kCatalogLookupRequestTopic.toString();
    request.resultTopic = kCatalogLookupResultTopic.toString();
    request.payload = {{u"query"_s, query.toJson()}};
    request.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.timeLimit = core::kLookupRelayTimeLimit;
    request.timeoutMessage = catalogTimeoutText();
    return request;
}

// The relay accepts only payloads that hold an object under query.
bool hasQueryObject(const QJsonObject& request) {
    return request.value(u"query").isObject();
}

}  // namespace

QJsonObject CatalogQuery::toJson() const {
    // The keyword is cut to 200 characters and the page raised to at least 1. The id member is
    // written only when set, so a keyword search carries no id.
    QJsonObject object{{u"kind"_s, kind},
                       {u"keyword"_s, keyword.left(kCatalogKeywordLimit)},
                       {u"page"_s, qMax(1, page)}};
    if (!id.isEmpty())
        object.insert(u"id"_s, id);
    return object;
}

CatalogQuery CatalogQuery::fromJson(const QJsonObject& object) {
    CatalogQuery query;
    // Kind and id are trimmed; the keyword is only cut, so its surrounding spaces reach the
    // search.
    query.kind = json::toText(object.value(u"kind")).value_or(QString()).trimmed();
    query.id = json::toText(object.value(u"id")).value_or(QString()).trimmed();
    query.keyword =
        json::toText(object.value(u"keyword")).value_or(QString()).left(kCatalogKeywordLimit);
    query.page = pageNumber(object.value(u"page"));
    return query;
}

QJsonObject CatalogPage::toJson() const {
    QJsonArray rows;
    for (const QJsonObject& row : data)
        rows.append(row);
    // The total is written as a double because JSON numbers are doubles.
    return {{u"data"_s, rows}, {u"total"_s, double(total)}};
}

CatalogPage CatalogPage::fromJson(const QJsonObject& object) {
    CatalogPage page;
    // Entries that are not objects are dropped.
    for (const QJsonValue& row : json::toArray(object.value(u"data")))
        if (row.isObject())
            page.data.append(row.toObject());
    // A missing or unreadable total falls back to the number of rows kept; for example, three
    // object rows with no total give a total of 3.
    page.total = json::toInteger(object.value(u"total")).value_or(page.data.size());
    return page;
}

QString catalogViewPermission(const QString& kind) {
    if (kind == u"products")
        return u"product.view"_s;
    if (kind == u"coupons")
        return u"coupon.view"_s;
    if (kind == u"gifts")
        return u"gift.view"_s;
    return {};
}

QCoro::Task<CatalogPage> searchCatalog(core::WindowContext& context, CatalogQuery query) {
    const QString path = pathOf(query.kind);
    if (path.isEmpty())
        throw core::ApiRequestError(catalogInvalidKindText(), 0);
    // With an id, one record is fetched from path/<percent-encoded id> and wrapped as a one-row
    // page with total 1. Keyword and page are ignored, and a non-object answer still yields one
    // empty row.
    if (!query.id.isEmpty()) {
        const QString recordPath =
            path + u"/"_s + QString::fromUtf8(QUrl::toPercentEncoding(query.id));
        const QJsonValue record = co_await context.api().json(recordPath);
        CatalogPage page;
        page.data.append(record.toObject());
        page.total = 1;
        co_return page;
    }
    core::RequestOptions options;
    // Keyword and page are bounded again here because searchCatalog is also called directly,
    // without passing through fromJson. per_page is 20.
    options.query = {{u"keyword"_s, query.keyword.left(kCatalogKeywordLimit)},
                     {u"page"_s, qMax(1, query.page)},
                     {u"per_page"_s, kCatalogPageSize}};
    const QJsonValue answer = co_await context.api().json(path, std::move(options));
    co_return CatalogPage::fromJson(answer.toObject());
}

QCoro::Task<CatalogPage> lookupCatalog(core::WindowContext& context, CatalogQuery query) {
    if (pathOf(query.kind).isEmpty())
        throw core::ApiRequestError(catalogInvalidKindText(), 0);
    // With no relay to go through, the search runs here directly.
    if (context.isMainWindow() || !context.events()) {
        const CatalogPage page = co_await searchCatalog(context, std::move(query));
        co_return page;
    }
    core::RelayRequest request = lookupRequest(query);
    const QJsonObject answer = co_await core::requestFromMainWindow(context, std::move(request));
    const QJsonValue error = answer.value(u"error");
    // A non-blank error string from the main window is thrown as is, with status 0.
    if (error.isString() && !error.toString().trimmed().isEmpty())
        throw core::ApiRequestError(error.toString(), 0);
    const QJsonValue page = answer.value(u"page");
    // An answer without an object under page is treated as invalid rather than read as an empty
    // page.
    if (!page.isObject())
        throw core::ApiRequestError(catalogInvalidAnswerText(), 0);
    co_return CatalogPage::fromJson(page.toObject());
}

QCoro::Task<QJsonObject> answerCatalogLookup(core::RelayCall call) {
    // A QPointer becomes null if the context is destroyed during an await, which the checks below
    // rely on.
    const QPointer<core::WindowContext> context = call.context;
    const CatalogQuery query = CatalogQuery::fromJson(call.payload.value(u"query").toObject());
    // The kind is validated through its permission before the session is touched.
    const QString permission = catalogViewPermission(query.kind);
    if (permission.isEmpty())
        throw core::ApiRequestError(catalogInvalidKindText(), 0);
    if (!context)
        throw core::ApiRequestError(catalogSessionChangedText(), 0);
    core::SessionStore& session = context->store<core::SessionStore>();
    // A missing login or a missing view permission for the kind gives the forbidden text with
    // status 403.
    if (!session.authenticated() || !core::hasPermission(session.user(), permission))
        throw core::ApiRequestError(catalogForbiddenText(), 403);
    // The API generation is captured before the search. If it differs afterwards, whether the
    // search succeeded or failed, the session-changed error replaces the result.
    const quint64 generation = context->api().generation();
    CatalogPage page;
    try {
        auto awaited = co_await searchCatalog(*context, query);
        page = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        if (!context || context->api().generation() != generation)
            throw core::ApiRequestError(catalogSessionChangedText(), 0);
        // With the context and generation unchanged, the service's own error passes through.
        throw;
    }
    if (!context || context->api().generation() != generation)
        throw core::ApiRequestError(catalogSessionChangedText(), 0);
    co_return QJsonObject{{u"page"_s, page.toJson()}};
}

void registerCatalogLookupRelay() {
    core::RelayRoute route;
    route.requestTopic = kCatalogLookupRequestTopic.toString();
    route.resultTopic = kCatalogLookupResultTopic.toString();
    route.acceptsRequest = hasQueryObject;
    route.failureMessage = catalogFailedText();
    route.failureForm = core::RelayRoute::FailureForm::ErrorText;
    route.handler = &answerCatalogLookup;
    core::registerShellRelay(std::move(route));
}

}  // namespace xianyue::marketing
