/*
 * Makes the event half of MarketingStore's service calls: events, their products and stats,
 * invitations, and the order, route and employee lookups the event detail needs. Whole-list reads
 * go through readEveryPage, which asks for numbered pages until activity::lastPageReached says to
 * stop. Single-page reads use rowsIn and totalIn, so an answer may be a bare array or an object
 * holding data and total. Every write and loadActivities hold a beginAction() guard. Reads of one
 * record, one page, every invitation or the order customers do not.
 */
#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/session/request_verbs.h"
#include "client/core/window/window_context.h"
#include "client/marketing/activity_records.h"
#include "client/marketing/marketing_store.h"

#include <QJsonArray>
#include <QUrl>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Page size for the whole-list walks of events and invitations, and for the single-page route and
// employee lookups.
constexpr int kAllPagesSize = 500;
// A smaller page size, used only for the order walk in loadActivityOrderCustomers.
constexpr int kOrderPageSize = 200;

QString segment(const QString& id) {
    return QString::fromUtf8(QUrl::toPercentEncoding(id));
}

// Every event-scoped path is built on this, so an id holding '/' or '?' still stays a single
// segment.
QString eventPath(const QString& id) {
    return u"huixiao/events/"_s + segment(id);
}

// Same rule as the coupon store's helper: an array answer, or the data array of an object answer,
// with entries that are not objects dropped.
QList<QJsonObject> rowsIn(const QJsonValue& answer) {
    QList<QJsonObject> rows;
    const QJsonValue data = answer.isArray() ? answer : answer.toObject().value(u"data");
    for (const QJsonValue& row : json::toArray(data))
        if (row.isObject())
            rows.append(row.toObject());
    return rows;
}

// -1 means the answer gives no total: it is a bare array, or an object whose total is missing or
// not an integer. loadInvitationPage then uses the row count, and readEveryPage passes the -1 on
// to lastPageReached.
qint64 totalIn(const QJsonValue& answer) {
    if (!answer.isObject())
        return -1;
    return json::toInteger(answer.toObject().value(u"total")).value_or(-1);
}

// DELETE without a body, used by the event, product and invitation removals.
core::RequestOptions deleteRequest() {
    core::RequestOptions options;
    options.method = QByteArrayLiteral("DELETE");
    return options;
}

}  // namespace

// Reads pages of `perPage` from page 1 until a page is empty or short, the pages cover the
// total, or the page limit is reached.
static QCoro::Task<QList<QJsonObject>> readEveryPage(core::WindowContext& context, QString path,
                                                     core::QueryItems filters, int perPage) {
    // The caller's filters are copied into each page's query, then page, per_page and page_size
    // are added. Both size names carry the same value, so page 3 of 500 sends
    // per_page=500&page_size=500.
    QList<QJsonObject> rows;
    for (int page = 1;; ++page) {
        core::RequestOptions options;
        options.query = filters;
        options.query.append({u"page"_s, page});
        options.query.append({u"per_page"_s, perPage});
        options.query.append({u"page_size"_s, perPage});
        const QJsonValue answer = co_await context.api().json(path, std::move(options));
        const QList<QJsonObject> pageRows = rowsIn(answer);
        // Rows are added before the stop test, so the test sees the running count. The loop has no
        // other exit, so a failed request ends the walk by throwing and no partial list is
        // returned.
        rows.append(pageRows);
        if (activity::lastPageReached(page, pageRows.size(), perPage, rows.size(), totalIn(answer)))
            break;
    }
    co_return rows;
}

// Reads every event page without filters and turns each event into a list row through
// activity::listRow.
QCoro::Task<QList<QJsonObject>> MarketingStore::loadActivities() {
    auto pending = beginAction();
    core::QueryItems noFilters;
    const QList<QJsonObject> events =
        co_await readEveryPage(m_context, u"huixiao/events"_s, std::move(noFilters), kAllPagesSize);
    QList<QJsonObject> rows;
    for (const QJsonObject& event : events)
        rows.append(activity::listRow(event));
    co_return rows;
}

// Fetches one event without the busy guard. An answer that is not an object gives an empty object.
QCoro::Task<QJsonObject> MarketingStore::loadActivity(QString id) {
    const QJsonValue answer = co_await m_context.api().json(eventPath(id));
    co_return answer.toObject();
}

// An empty id creates the event with a POST to huixiao/events. Otherwise the event path is updated
// with a PUT. The answer's object is returned, or an empty object for any other answer.
QCoro::Task<QJsonObject> MarketingStore::saveActivity(QString id, QJsonObject body) {
    auto pending = beginAction();
    const bool creating = id.isEmpty();
    QString path = creating ? u"huixiao/events"_s : eventPath(id);
    core::RequestOptions options =
        creating ? core::postRequest(core::jsonBody(body)) : core::putRequest(core::jsonBody(body));
    const QJsonValue answer = co_await m_context.api().json(std::move(path), std::move(options));
    co_return answer.toObject();
}

QCoro::Task<void> MarketingStore::deleteActivity(QString id) {
    auto pending = beginAction();
    co_await m_context.api().json(eventPath(id), deleteRequest());
}

// The event's products as rows. Either answer shape is accepted, and no paging is sent.
QCoro::Task<QList<QJsonObject>> MarketingStore::loadActivityProducts(QString id) {
    const QJsonValue answer = co_await m_context.api().json(eventPath(id) + u"/products"_s);
    co_return rowsIn(answer);
}

// Adds one product to the event with its event price and sort position, in a JSON body of
// product_id, price and sort.
QCoro::Task<void> MarketingStore::addActivityProduct(QString id, QString productId, double price,
                                                     int sort) {
    auto pending = beginAction();
    const QJsonObject body{{u"product_id"_s, productId}, {u"price"_s, price}, {u"sort"_s, sort}};
    co_await m_context.api().json(eventPath(id) + u"/products"_s,
                                  core::postRequest(core::jsonBody(body)));
}

// The product id is escaped as a second segment under the event's products path.
QCoro::Task<void> MarketingStore::removeActivityProduct(QString id, QString productId) {
    auto pending = beginAction();
    co_await m_context.api().json(eventPath(id) + u"/products/"_s + segment(productId),
                                  deleteRequest());
}

QCoro::Task<QJsonObject> MarketingStore::loadActivityStats(QString id) {
    const QJsonValue answer = co_await m_context.api().json(eventPath(id) + u"/stats"_s);
    co_return answer.toObject();
}

// The query is sent as given, so the caller supplies page, per_page and any filters. The total
// comes from the answer, else the number of rows. For example, 20 rows without a total report 20.
QCoro::Task<ServicePage> MarketingStore::loadInvitationPage(QString id, core::QueryItems query) {
    core::RequestOptions options;
    options.query = std::move(query);
    const QJsonValue answer =
        co_await m_context.api().json(eventPath(id) + u"/invitations"_s, std::move(options));
    ServicePage page;
    page.data = rowsIn(answer);
    const qint64 total = totalIn(answer);
    page.total = total < 0 ? page.data.size() : total;
    co_return page;
}

// The same endpoint as loadInvitationPage, but read across all pages of 500. The filters go with
// every page, next to the page keys readEveryPage adds.
QCoro::Task<QList<QJsonObject>> MarketingStore::loadAllInvitations(QString id,
                                                                   core::QueryItems filters) {
    co_return co_await readEveryPage(m_context, eventPath(id) + u"/invitations"_s,
                                     std::move(filters), kAllPagesSize);
}

// Returns the rows of the answer, which the panel counts as the invitations created.
QCoro::Task<QList<QJsonObject>> MarketingStore::inviteCustomers(QString id, QJsonObject body) {
    auto pending = beginAction();
    const QJsonValue answer = co_await m_context.api().json(
        eventPath(id) + u"/invitations"_s, core::postRequest(core::jsonBody(body)));
    co_return rowsIn(answer);
}

// Walk-in guests are posted to the temporary sub-path of the event's invitations.
QCoro::Task<void> MarketingStore::inviteWalkIn(QString id, QJsonObject body) {
    auto pending = beginAction();
    co_await m_context.api().json(eventPath(id) + u"/invitations/temporary"_s,
                                  core::postRequest(core::jsonBody(body)));
}

// Invitations are updated and deleted at their own path, not under the event. The body is whatever
// the caller gives, such as a check-in status or a new attendance date.
QCoro::Task<void> MarketingStore::updateInvitation(QString invitationId, QJsonObject body) {
    auto pending = beginAction();
    co_await m_context.api().json(u"huixiao/invitations/"_s + segment(invitationId),
                                  core::putRequest(core::jsonBody(body)));
}

QCoro::Task<void> MarketingStore::deleteInvitation(QString invitationId) {
    auto pending = beginAction();
    co_await m_context.api().json(u"huixiao/invitations/"_s + segment(invitationId),
                                  deleteRequest());
}

QCoro::Task<QStringList> MarketingStore::loadActivityOrderCustomers(QString id) {
    // Every page: a signed customer on page two must not be offered "下单" again.
    core::QueryItems filters{{u"activity_id"_s, id}, {u"is_activity_order"_s, u"true"_s}};
    const QList<QJsonObject> orders =
        co_await readEveryPage(m_context, u"orders"_s, std::move(filters), kOrderPageSize);
    QStringList ids;
    // Keeps the order of first appearance, skips orders without a customer id and drops repeats.
    // For example, orders for c1, c2, c1 and '' give [c1, c2].
    for (const QJsonObject& order : orders) {
        const QString customer = json::firstText(order, {u"customer_id"});
        if (!customer.isEmpty() && !ids.contains(customer))
            ids.append(customer);
    }
    co_return ids;
}

// Only page 1 of 500 products is read, with no filter and no walk over later pages.
QCoro::Task<QList<QJsonObject>> MarketingStore::loadActivityRoutes() {
    core::RequestOptions options;
    options.query = {{u"page"_s, 1}, {u"per_page"_s, kAllPagesSize}};
    const QJsonValue answer = co_await m_context.api().json(u"products"_s, std::move(options));
    co_return rowsIn(answer);
}

// Only page 1 of 500 employees with status active. The panel uses them to name the inviters in its
// filter.
QCoro::Task<QList<QJsonObject>> MarketingStore::loadActiveEmployees() {
    core::RequestOptions options;
    options.query = {{u"page"_s, 1}, {u"per_page"_s, kAllPagesSize}, {u"status"_s, u"active"_s}};
    const QJsonValue answer = co_await m_context.api().json(u"employees"_s, std::move(options));
    co_return rowsIn(answer);
}

}  // namespace xianyue::marketing
