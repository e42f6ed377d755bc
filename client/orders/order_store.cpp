/*
 * Keeps one page of normalised orders, the order statistics and the payment and refund rows per
 * order, and runs the order requests against the API as QCoro tasks. Each task holds a QPointer to
 * the store and, after awaiting, throws through ensureAlive when the store is gone or compares a
 * counter: listSequence_ and statisticsSequence_ let only the newest load apply, and generation_
 * lets reset() void each answer still in flight. Answers are normalised and merged with
 * replaceRemote, which inserts or replaces, or replaceOnPage, which only replaces. Money requests
 * are checked locally, sent, then followed by reloading the order's rows and the order.
 */
#include "client/orders/order_store.h"

#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/common/dates.h"
#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/modules/module_catalogue.h"
#include "client/orders/order_money_requests.h"
#include "client/orders/order_payload.h"
#include "client/orders/order_record.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace xianyue::orders {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// A store that went away while its request was in flight: whoever awaited it is leaving too.
void ensureAlive(const QPointer<OrderStore>& self) {
    // Raised as an ApiRequestError with status 0 so callers handle it like a failed request.
    if (!self)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

// orders/{id} for an empty tail, orders/{id}/{tail} otherwise.
QString orderPath(const QString& id, QStringView tail = {}) {
    return tail.isEmpty() ? core::apiPath({u"orders", id}) : core::apiPath({u"orders", id, tail});
}

core::RequestOptions jsonRequest(QByteArray method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = std::move(method);
    options.body = core::jsonBody(body);
    return options;
}

// A page answer: {data, total, ...}, or a bare list.
struct PageAnswer {
    QList<QJsonObject> rows;
    qint64 total = 0;
};

// A bare list answer has no envelope, so the total falls back to the row count; an envelope
// without total does the same, and a negative total becomes 0. Three rows with no total give a
// total of 3.
PageAnswer readPage(const QJsonValue& data) {
    PageAnswer page;
    const QJsonObject envelope = data.toObject();
    const QJsonArray list =
        data.isArray()
            ? data.toArray()
            : objectList(json::firstPresent(envelope, {u"data", u"items"}).value_or(QJsonValue()));
    for (const QJsonValue row : objectList(list))
        page.rows.append(normalizeOrder(row.toObject()));
    page.total = json::toInteger(envelope.value(u"total"_s)).value_or(page.rows.size());
    page.total = std::max<qint64>(page.total, 0);
    return page;
}

QList<QJsonObject> readRows(const QJsonValue& data, const QString& orderId,
                            QJsonObject (*normalize)(const QJsonObject&, const QString&)) {
    // Without data or items the answer itself is read as the list, and anything that is no list
    // gives no rows.
    const QJsonValue list =
        data.isArray() ? data
                       : json::firstPresent(data.toObject(), {u"data", u"items"}).value_or(data);
    QList<QJsonObject> rows;
    for (const QJsonValue row : objectList(list))
        rows.append(normalize(row.toObject(), orderId));
    return rows;
}

// Products without a name are dropped and equal ProductOptions kept once; handlers may be objects
// or bare texts and are kept once per name, in first-seen order.
OrderFilterOptions readFilterOptions(const QJsonObject& data) {
    OrderFilterOptions options;
    for (const QJsonValue entry : objectList(data.value(u"products"_s))) {
        const QJsonObject product = entry.toObject();
        const ProductOption option{json::firstText(product, {u"product_id", u"id"}),
                                   json::firstText(product, {u"product_name", u"name"})};
        if (!option.productName.isEmpty() && !options.products.contains(option))
            options.products.append(option);
    }
    for (const QJsonValue entry : json::toArray(data.value(u"handlers"_s))) {
        const QString name = entry.isObject()
                                 ? json::firstText(entry.toObject(), {u"handler_name", u"name"})
                                 : json::toText(entry).value_or(QString()).trimmed();
        if (!name.isEmpty() && !options.handlers.contains(name))
            options.handlers.append(name);
    }
    return options;
}

QJsonObject answerObject(const QJsonValue& data) {
    return json::toObject(data);
}

}  // namespace

// items_ starts as the orders module's placeholder rows, or none without that module, and keeps
// them until a page loads.
OrderStore::OrderStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"order"_s),
      api_(context.api()),
      items_(placeholderRows()) {}

QList<QJsonObject> OrderStore::placeholderRows() {
    const modules::ModuleDefinition* module = modules::findModule(u"orders");
    return module ? module->rows : QList<QJsonObject>();
}

// Bumping both sequences and the generation first makes every load and mutation still in flight
// discard its answer once it returns.
void OrderStore::reset() {
    ++listSequence_;
    ++statisticsSequence_;
    ++generation_;
    items_ = placeholderRows();
    ordersLoaded_ = false;
    orderTotal_ = 0;
    statistics_.reset();
    currentQuery_ = OrderListQuery();
    listPageSize_ = OrderListQuery().perPage;
    payments_.clear();
    refunds_.clear();
    Q_EMIT itemsChanged();
    Q_EMIT statisticsChanged();
}

// Looks only through the current page; an order not on it is not found.
std::optional<QJsonObject> OrderStore::getByID(const QString& id) const {
    if (id.isEmpty())
        return std::nullopt;
    const auto it = std::find_if(items_.cbegin(), items_.cend(), [&id](const QJsonObject& item) {
        return item.value(u"id"_s).toString() == id;
    });
    return it == items_.cend() ? std::nullopt : std::optional(*it);
}

QList<QJsonObject> OrderStore::paymentsByOrder(const QString& orderId) const {
    return payments_.value(orderId);
}

QList<QJsonObject> OrderStore::refundsByOrder(const QString& orderId) const {
    return refunds_.value(orderId);
}

// Sizes of zero or below are ignored and the previous size kept.
void OrderStore::setListPageSize(int size) {
    if (size > 0) {
        listPageSize_ = size;
    }
}

QCoro::Task<void> OrderStore::loadOrders(bool force) {
    // Once a page has loaded this does nothing unless forced; the first page asks for
    // listPageSize_ rows.
    if (ordersLoaded_ && !force)
        co_return;
    // Both requests start before either is awaited.
    OrderListQuery firstPage;
    firstPage.perPage = listPageSize_;
    QCoro::Task<bool> page = loadPage(firstPage);
    QCoro::Task<void> statistics = loadStatistics();
    co_await std::move(page);
    co_await std::move(statistics);
}

// Returns true when the page was applied and false when the store went away or a newer load or
// reset moved listSequence_ on; only an applied page becomes currentQuery_ and marks the orders
// loaded.
QCoro::Task<bool> OrderStore::loadPage(OrderListQuery query) {
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const quint64 sequence = ++listSequence_;
    core::RequestOptions options;
    options.query = query.toQueryItems();
    QJsonValue data;
    try {
        const QString path = u"orders"_s;
        auto awaited = co_await api_.json(path, std::move(options));
        data = std::move(awaited);
    } catch (const core::ApiRequestError&) {
        // A failure of a load that a newer one replaced is nobody's concern any more.
        if (!self || self->listSequence_ != sequence)
            co_return false;
        throw;
    }
    if (!self || self->listSequence_ != sequence)
        co_return false;
    PageAnswer page = readPage(data);
    items_ = std::move(page.rows);
    orderTotal_ = page.total;
    ordersLoaded_ = true;
    currentQuery_ = std::move(query);
    Q_EMIT itemsChanged();
    co_return true;
}

// Unlike loadPage, a failed request is rethrown whatever load replaced it; only the answer is
// checked against the sequence.
QCoro::Task<void> OrderStore::loadStatistics() {
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const quint64 sequence = ++statisticsSequence_;
    const QString path = u"orders/statistics"_s;
    const QJsonValue data = co_await api_.json(path);
    if (!self || self->statisticsSequence_ != sequence)
        co_return;
    statistics_ = answerObject(data);
    Q_EMIT statisticsChanged();
}

// The options are returned to the caller and never kept in the store.
QCoro::Task<OrderFilterOptions> OrderStore::loadFilterOptions() {
    auto action = beginAction();
    const QString path = u"orders/filter-options"_s;
    const QJsonValue data = co_await api_.json(path);
    co_return readFilterOptions(answerObject(data));
}

// A matching id on the page is replaced in place; otherwise, and always for an empty id, the order
// is prepended, so a new or off-page order shows first.
QJsonObject OrderStore::replaceRemote(const QJsonObject& raw) {
    const QJsonObject order = normalizeOrder(raw);
    const QString id = order.value(u"id"_s).toString();
    const auto it = std::find_if(items_.begin(), items_.end(), [&id](const QJsonObject& item) {
        return !id.isEmpty() && item.value(u"id"_s).toString() == id;
    });
    if (it != items_.end())
        *it = order;
    else
        items_.prepend(order);
    Q_EMIT itemsChanged();
    return order;
}

QCoro::Task<QJsonObject> OrderStore::createRemote(QJsonObject record) {
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const quint64 generation = generation_;
    const QString path = u"orders"_s;
    core::RequestOptions options = jsonRequest("POST", orderCreatePayload(record));
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    // After a reset the answer is returned normalised, but neither the page nor orderTotal_ is
    // touched.
    if (generation_ != generation)
        co_return normalizeOrder(answerObject(data));
    ++orderTotal_;
    co_return replaceRemote(answerObject(data));
}

QCoro::Task<QJsonObject> OrderStore::updateRemote(QJsonObject record) {
    // The id is checked before any request is made; the stored order passed on is the page's copy,
    // for the status label rule of orderUpdatePayload.
    const QString id = json::firstText(record, {u"order_id", u"id"});
    if (!core::isServiceUuid(id))
        throw core::ApiRequestError(u"订单编号无效，无法保存"_s, 0);
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const quint64 generation = generation_;
    core::RequestOptions options = jsonRequest("PUT", orderUpdatePayload(record, getByID(id)));
    const QString path = orderPath(id);
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    if (generation_ != generation)
        co_return normalizeOrder(answerObject(data));
    co_return replaceRemote(answerObject(data));
}

QCoro::Task<void> OrderStore::deleteRemote(QString id) {
    if (!core::isServiceUuid(id))
        throw core::ApiRequestError(u"订单编号无效，无法删除"_s, 0);
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const quint64 generation = generation_;
    core::RequestOptions options;
    options.method = "DELETE";
    const QString path = orderPath(id);
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    // A reset while the delete was in flight leaves the fresh page as it is.
    if (generation_ == generation)
        removeOrder(id);
}

void OrderStore::removeOrder(const QString& id) {
    items_.removeIf(
        [&id](const QJsonObject& item) { return item.value(u"id"_s).toString() == id; });
    payments_.remove(id);
    refunds_.remove(id);
    // The total is decremented even when the id was not on the page, and never below zero.
    orderTotal_ = std::max<qint64>(0, orderTotal_ - 1);
    Q_EMIT itemsChanged();
}

// Updates the page only when the order is already on it; fetchOrder reads the same path without
// touching the store at all.
QCoro::Task<QJsonObject> OrderStore::refreshRemoteOrder(QString id) {
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const quint64 generation = generation_;
    const QString path = orderPath(id);
    const QJsonValue data = co_await api_.json(path);
    ensureAlive(self);
    const QJsonObject order = normalizeOrder(answerObject(data));
    if (generation_ == generation)
        replaceOnPage(order);
    co_return order;
}

QCoro::Task<QJsonObject> OrderStore::fetchOrder(QString id) {
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const QString path = orderPath(id);
    const QJsonValue data = co_await api_.json(path);
    ensureAlive(self);
    co_return normalizeOrder(answerObject(data));
}

void OrderStore::replaceOnPage(const QJsonObject& order) {
    const QString id = order.value(u"id"_s).toString();
    const auto it = std::find_if(items_.begin(), items_.end(), [&id](const QJsonObject& item) {
        return !id.isEmpty() && item.value(u"id"_s).toString() == id;
    });
    if (it == items_.end())
        return;
    *it = order;
    Q_EMIT itemsChanged();
}

QCoro::Task<QList<QJsonObject>> OrderStore::loadRemotePayments(QString id) {
    co_return co_await loadOrderRows(std::move(id), u"payments"_s, &normalizePaymentRow,
                                     &OrderStore::payments_);
}

QCoro::Task<QList<QJsonObject>> OrderStore::loadRemoteRefunds(QString id) {
    co_return co_await loadOrderRows(std::move(id), u"refunds"_s, &normalizeRefundRow,
                                     &OrderStore::refunds_);
}

// The normaliser and the map to fill are passed in, so payments and refunds share one path; rows
// are cached under the id only if no reset happened, and returned either way.
QCoro::Task<QList<QJsonObject>> OrderStore::loadOrderRows(QString id, QString segment,
                                                          RowNormalizer normalize,
                                                          RowsByOrder OrderStore::*rows) {
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    const quint64 generation = generation_;
    const QString path = orderPath(id, segment);
    const QJsonValue data = co_await api_.json(path);
    ensureAlive(self);
    const QList<QJsonObject> loaded = readRows(data, id, normalize);
    if (generation_ == generation)
        (this->*rows).insert(id, loaded);
    co_return loaded;
}

QCoro::Task<QJsonObject> OrderStore::registerPayment(QJsonObject order, double amount,
                                                     QString method, QString receiptNo,
                                                     QString idempotencyKey) {
    const QString orderId = order.value(u"id"_s).toString();
    if (orderId.isEmpty())
        throw core::ApiRequestError(u"未找到订单"_s, 0);
    // The checks run before any request, with today's date in Shanghai as the payment date; a
    // refusal is thrown as an ApiRequestError.
    const CheckedRequest request = paymentRegistrationRequest(
        order, PaymentRegistration{amount, method, receiptNo, idempotencyKey,
                                   core::todayInShanghaiText()});
    if (!request.accepted())
        throw core::ApiRequestError(request.refusal, 0);
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    core::RequestOptions options = jsonRequest("POST", request.body);
    const QString path = orderPath(orderId, u"payments");
    // After the POST the payments are reloaded before the order, and the refreshed order is what
    // the caller gets.
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    co_await loadRemotePayments(orderId);
    ensureAlive(self);
    co_return co_await refreshRemoteOrder(orderId);
}

QCoro::Task<QJsonObject> OrderStore::requestRefund(QJsonObject submission) {
    const QString orderId = json::firstText(submission, {u"orderId", u"order_id"});
    // The order must be on the current page and have a service UUID id before eligibility is asked
    // for.
    if (!getByID(orderId))
        throw core::ApiRequestError(u"未找到订单"_s, 0);
    if (!core::isServiceUuid(orderId))
        throw core::ApiRequestError(u"订单编号无效，无法发起退款"_s, 0);
    auto action = beginAction();
    QPointer<OrderStore> self(this);
    // Checked against eligibility read now: an amount that grew too large while the dialog was
    // open is refused here.
    const QString eligibilityPath = orderPath(orderId, u"refund-eligibility");
    const QJsonValue eligibility = co_await api_.json(eligibilityPath);
    ensureAlive(self);
    const CheckedRequest request =
        refundRequest(orderId, submission, answerObject(eligibility), core::todayInShanghaiText());
    if (!request.accepted())
        throw core::ApiRequestError(request.refusal, 0);
    core::RequestOptions options = jsonRequest("POST", request.body);
    const QString refundsPath = orderPath(orderId, u"refunds");
    // As with payments, the refunds are reloaded and then the refreshed order is returned.
    co_await api_.json(refundsPath, std::move(options));
    ensureAlive(self);
    co_await loadRemoteRefunds(orderId);
    ensureAlive(self);
    co_return co_await refreshRemoteOrder(orderId);
}

}  // namespace xianyue::orders
