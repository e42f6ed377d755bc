/*
 * Builds the customer search query and runs it in one of two ways: against the window's own
 * CustomerStore, or, from a window other than the main one, over a relay that the main window
 * answers. CustomerLookupQuery travels as JSON between windows (toJson, fromJson) and as query
 * items to the store (toQueryItems). lookupCustomers is the asking side. answerCustomerLookup,
 * installed by registerCustomerLookupRelay, is the main-window side; it replies {page:
 * customerPageJson(...)}, which lookupCustomers turns back into a CustomerPage with
 * readCustomerPage. Failures on either side reach the caller as ApiRequestError.
 */
#include "client/customers/customer_lookup.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// A text value is taken as comma-joined ids, so "a,b" becomes two items; any other value, such as
// an array, goes to toTextList unchanged.
QStringList idList(const QJsonValue& value) {
    if (value.isString())
        return json::toTextList(QJsonArray::fromStringList(value.toString().split(u',')));
    return json::toTextList(value);
}

// Route filter: only a payload whose "query" member is a JSON object is handed to
// answerCustomerLookup.
bool hasLookupQuery(const QJsonObject& request) {
    return request.value(u"query").isObject();
}

// Each request gets a fresh UUID as its id, plus the lookup relay time limit and the text carried
// for a timeout.
core::RelayRequest lookupRequest(const CustomerLookupQuery& query) {
    core::RelayRequest request;
    request.requestTopic = kCustomerLookupRequestTopic.toString();
    request.resultTopic = kCustomerLookupResultTopic.toString();
    request.payload = {{u"query"_s, query.toJson()}};
    request.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.timeLimit = core::kLookupRelayTimeLimit;
    request.timeoutMessage = lookupTimeoutText();
    return request;
}

}  // namespace

// The keyword goes out already cut to 200 characters and the page raised to at least 1, so page 0
// is sent as 1; the page size sent is kLookupPageSize.
QJsonObject CustomerLookupQuery::toJson() const {
    return {{u"keyword"_s, keyword.left(kLookupKeywordLimit)},
            {u"page"_s, qMax(1, page)},
            {u"per_page"_s, kLookupPageSize},
            {u"excluded_customer_ids"_s, QJsonArray::fromStringList(excludedCustomerIds)},
            {u"customer_ids"_s, QJsonArray::fromStringList(customerIds)},
            {u"match_field"_s, matchField},
            {u"match_value"_s, matchValue}};
}

CustomerLookupQuery CustomerLookupQuery::fromJson(const QJsonObject& object) {
    CustomerLookupQuery query;
    query.keyword =
        json::toText(object.value(u"keyword")).value_or(QString()).left(kLookupKeywordLimit);
    // A missing or non-integer page falls back to 1; the clamp then keeps it in 1..INT_MAX before
    // the int cast, so -3 becomes 1 and 5000000000 becomes 2147483647.
    const qint64 page = json::toInteger(object.value(u"page")).value_or(1);
    query.page = int(std::clamp<qint64>(page, 1, std::numeric_limits<int>::max()));
    query.excludedCustomerIds = idList(object.value(u"excluded_customer_ids"));
    query.customerIds = idList(object.value(u"customer_ids"));
    query.matchField = json::firstText(object, {u"match_field"});
    query.matchValue = json::firstText(object, {u"match_value"});
    return query;
}

core::QueryItems CustomerLookupQuery::toQueryItems() const {
    // Unlike toJson, the keyword is trimmed before the 200-character cut, so "  ab " is sent as
    // "ab".
    core::QueryItems items{{u"keyword"_s, keyword.trimmed().left(kLookupKeywordLimit)},
                           {u"page"_s, qMax(1, page)},
                           {u"per_page"_s, kLookupPageSize}};
    // Each id list is sent as one comma-joined item and left out when empty, whereas match_field
    // and match_value are always sent, even when blank.
    if (!excludedCustomerIds.isEmpty())
        items.append({u"excluded_customer_ids"_s, excludedCustomerIds.join(u',')});
    if (!customerIds.isEmpty())
        items.append({u"customer_ids"_s, customerIds.join(u',')});
    items.append({u"match_field"_s, matchField});
    items.append({u"match_value"_s, matchValue});
    return items;
}

// Serializes each row with CustomerRecord::toJson, in page order, next to the total.
QJsonObject customerPageJson(const CustomerPage& page) {
    QJsonArray rows;
    for (const CustomerRecord& record : page.rows)
        rows.append(record.toJson());
    return {{u"data"_s, rows}, {u"total"_s, page.total}};
}

QCoro::Task<CustomerPage> lookupCustomers(core::WindowContext& context, CustomerLookupQuery query) {
    // The main window, or a context without an event channel, has no one to relay to, so it
    // queries its own CustomerStore.
    if (context.isMainWindow() || !context.events()) {
        CustomerStore& store = context.store<CustomerStore>();
        core::QueryItems items = query.toQueryItems();
        const CustomerPage page = co_await store.queryCustomers(std::move(items));
        co_return page;
    }
    core::RelayRequest request = lookupRequest(query);
    // A dialog window waits for the main window's answer; a non-blank "error" text in it becomes
    // an ApiRequestError with status 0, so the caller sees that message.
    const QJsonObject answer = co_await core::requestFromMainWindow(context, std::move(request));
    const QJsonValue error = answer.value(u"error");
    if (error.isString() && !error.toString().trimmed().isEmpty())
        throw core::ApiRequestError(error.toString(), 0);
    // An answer without a "page" object counts as invalid rather than as an empty page.
    const QJsonValue page = answer.value(u"page");
    if (!page.isObject())
        throw core::ApiRequestError(lookupInvalidAnswerText(), 0);
    co_return readCustomerPage(page);
}

QCoro::Task<QJsonObject> answerCustomerLookup(core::RelayCall call) {
    // The context is held weakly because the window may close while this coroutine is suspended;
    // every later check then sees null.
    const QPointer<core::WindowContext> context = call.context;
    if (!context)
        throw core::ApiRequestError(lookupSessionChangedText(), 0);
    core::SessionStore& session = context->store<core::SessionStore>();
    // The answering window's own session must be signed in and hold customer.view; otherwise the
    // request fails with status 403.
    if (!session.authenticated() || !core::hasPermission(session.user(), u"customer.view"_s))
        throw core::ApiRequestError(lookupForbiddenText(), 403);
    // The API generation is captured before the query so that any change of it during the await
    // can be detected afterwards and reported as a session change.
    const quint64 generation = context->api().generation();
    const CustomerLookupQuery query =
        CustomerLookupQuery::fromJson(call.payload.value(u"query").toObject());
    CustomerStore& store = context->store<CustomerStore>();
    core::QueryItems items = query.toQueryItems();
    CustomerPage page;
    try {
        auto awaited = co_await store.queryCustomers(std::move(items));
        page = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        // A failed query after the context vanished or the generation moved is reported as a
        // session change instead of its own error; exceptions of other types pass through
        // unchanged.
        if (!context || context->api().generation() != generation)
            throw core::ApiRequestError(lookupSessionChangedText(), 0);
        throw;
    }
    // The same check after success keeps a page fetched under the old generation from being sent
    // back.
    if (!context || context->api().generation() != generation)
        throw core::ApiRequestError(lookupSessionChangedText(), 0);
    co_return QJsonObject{{u"page"_s, customerPageJson(page)}};
}

// The topics match those lookupRequest uses, so requests from dialog windows reach
// answerCustomerLookup, after hasLookupQuery has filtered their payloads.
void registerCustomerLookupRelay() {
    core::RelayRoute route;
    route.requestTopic = kCustomerLookupRequestTopic.toString();
    route.resultTopic = kCustomerLookupResultTopic.toString();
    route.acceptsRequest = hasLookupQuery;
    route.failureMessage = lookupFailedText();
    route.failureForm = core::RelayRoute::FailureForm::ErrorText;
    route.handler = &answerCustomerLookup;
    core::registerShellRelay(std::move(route));
}

}  // namespace xianyue::customers
