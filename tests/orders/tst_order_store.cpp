/*
 * Drives OrderStore against a ScriptedHttpServer that answers with queued or default JSON
 * responses and records every request, so each test can check both the store's state and exactly
 * what was sent. init builds a fresh temporary storage file, server and WindowContext for each
 * test, and cleanup tears them down in reverse order. The helpers wrap data in the service's
 * code/data envelope, build paged lists and error bodies, and make order rows. The tests cover
 * stale-page races, reset, first-load caching, filter options, deletion, id checks, create and
 * update, payments and refunds.
 */
#include "client/core/common/dates.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/modules/module_catalogue.h"
#include "client/orders/order_store.h"

#include "scripted_http_server.h"
#include "task_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::orders;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

namespace {

// Two distinct ids in UUID form. kOtherId serves as a second order: a row that a newer page must
// displace, a row already listed before a create, or an id absent from the loaded page.
const QString kOrderId = u"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012"_s;
const QString kOtherId = u"0a1b2c3d-4e5f-1a2b-8c3d-4e5f6a7b8c9d"_s;

// Wraps data in the success envelope with code 0 and HTTP 200, the shape that successful store
// requests are answered with here.
ScriptedResponse answer(const QJsonValue& data) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{u"code"_s, 0}, {u"data"_s, data}}).toJson());
}

// Builds a first-page answer with page 1 of 10 per page; total is set independently of the row
// count, so tests can show orderTotal comes from it (for example, one row with total 7 or 42).
ScriptedResponse pageAnswer(const QList<QJsonObject>& rows, qint64 total) {
    QJsonArray list;
    for (const QJsonObject& row : rows)
        list.append(row);
    return answer(QJsonObject{{u"data"_s, list},
                              {u"total"_s, double(total)},
                              {u"current_page"_s, 1},
                              {u"per_page"_s, 10}});
}

// Builds an error body whose code mirrors the HTTP status and carries a message, used to make a
// request fail.
ScriptedResponse failure(int status, const QString& message) {
    return ScriptedResponse::json(
        status, QJsonDocument(QJsonObject{{u"code"_s, status}, {u"message"_s, message}}).toJson());
}

// Builds a service-shaped row with total 1000 and paid 400, so 600 is still unpaid; the
// payment-limit cases below rely on these numbers.
QJsonObject serviceOrder(const QString& id, const QString& number,
                         const QString& status = u"deposit_paid"_s) {
    return QJsonObject{{u"order_id"_s, id},
                       {u"order_no"_s, number},
                       {u"status"_s, status},
                       {u"customer_name"_s, u"张三"_s},
                       {u"total_amount"_s, 1000},
                       {u"paid_amount"_s, 400},
                       {u"payment_method"_s, u"wechat"_s}};
}

// An invalid or non-object body yields an empty object, so a missing key then compares as absent
// instead of crashing.
QJsonObject bodyOf(const testing::RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Reads the id key of each store item, while service rows carry order_id; matching ids therefore
// show that the store renamed the key.
QStringList ids(const QList<QJsonObject>& items) {
    QStringList list;
    for (const QJsonObject& item : items)
        list.append(item.value(u"id"_s).toString());
    return list;
}

}  // namespace

class OrderStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsWithPlaceholderRows();
    void onlyNewestPageApplies_data();
    void onlyNewestPageApplies();
    void resetDropsAnswerInFlight();
    void loadOrdersLoadsFirstPageAndStatisticsOnce();
    void filterOptionsOverAllOrders();
    void deleteRemovesOrderAndItsRows_data();
    void deleteRemovesOrderAndItsRows();
    void refusesIdsThatAreNoUuid();
    void hostileIdsStayInTheirOrdersPath_data();
    void hostileIdsStayInTheirOrdersPath();
    void createThenSaveKeepsStatusCode();
    void registerPayment();
    void registerPaymentRefusedSendsNothing_data();
    void registerPaymentRefusedSendsNothing();
    void requestRefund();
    void requestRefundCheckedAgainstFreshEligibility();

private:
    // The store comes from the per-test WindowContext, so no state carries over between tests.
    OrderStore& store() { return context_->store<OrderStore>(); }
    void loadPageOf(const QList<QJsonObject>& rows, qint64 total);

    // context_ is given storage_ as a raw pointer, which is why cleanup must destroy context_
    // before storage_.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedHttpServer> server_;
    std::unique_ptr<core::LocalStorage> storage_;
    std::unique_ptr<core::WindowContext> context_;
};

void OrderStoreTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<ScriptedHttpServer>();
    QVERIFY(server_->start());
    // Storage lives in a new temporary directory, so each test starts without earlier saved data.
    storage_ = std::make_unique<core::LocalStorage>(dir_->filePath(u"storage.json"_s));
    // The API base is the scripted server, so every store request lands there and is recorded.
    context_ = std::make_unique<core::WindowContext>(
        u"main"_s, core::ApiConfig::fromSettings(server_->apiBase(), {}), nullptr, storage_.get());
}

void OrderStoreTest::cleanup() {
    // Reverse of init, so nothing is left holding a destroyed storage or server.
    context_.reset();
    storage_.reset();
    server_.reset();
    dir_.reset();
}

// Requires success with value true, meaning the answer was applied; in every test that uses this
// helper, the page load is recorded as request 0.
void OrderStoreTest::loadPageOf(const QList<QJsonObject>& rows, qint64 total) {
    server_->enqueue(pageAnswer(rows, total));
    const auto outcome = testing::finish(store().loadPage(OrderListQuery()));
    QVERIFY(outcome.finished && !outcome.failed);
    QCOMPARE(outcome.value, std::optional(true));
}

void OrderStoreTest::startsWithPlaceholderRows() {
    // Before any load, the store shows the orders module's catalogue rows as placeholders and
    // reports that nothing is loaded.
    QCOMPARE(store().items(), modules::findModule(u"orders")->rows);
    QVERIFY(!store().ordersLoaded());
    QCOMPARE(store().storeId(), u"order"_s);
}

void OrderStoreTest::onlyNewestPageApplies_data() {
    // Both rows test the same race, once with a late success and once with a late failure.
    QTest::addColumn<bool>("olderFails");
    QTest::newRow("older answer arrives late") << false;
    QTest::newRow("older request fails late") << true;
}

void OrderStoreTest::onlyNewestPageApplies() {
    QFETCH(bool, olderFails);
    const ScriptedResponse older = olderFails
                                       ? failure(500, u"服务繁忙"_s)
                                       : pageAnswer({serviceOrder(kOtherId, u"TO-OLD"_s)}, 7);
    // A held response stays queued until releaseHeld, so the second request overtakes the first.
    server_->enqueue(older.hold());
    server_->enqueue(pageAnswer({serviceOrder(kOrderId, u"TO-NEW"_s)}, 1));

    OrderListQuery first;
    first.tab = u"confirmed"_s;
    const auto olderLoad = testing::start(store().loadPage(first));
    // Waiting here makes sure the first request takes the held answer and the second request takes
    // the next one.
    QVERIFY(server_->waitForRequests(1));

    OrderListQuery second = first;
    second.statusFilterCode = u"completed"_s;
    const auto newerLoad = testing::start(store().loadPage(second));
    QVERIFY(QTest::qWaitFor([&] { return newerLoad->finished; }, 10000));
    QCOMPARE(newerLoad->value, std::optional(true));

    server_->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return olderLoad->finished; }, 10000));
    QVERIFY2(!olderLoad->failed, qPrintable(olderLoad->message));
    // A stale answer, even a failure, resolves without error and with false: it is dropped rather
    // than reported.
    QCOMPARE(olderLoad->value, std::optional(false));

    // State reflects only the newer page: its row, its total of 1 rather than 7, and its query.
    QCOMPARE(ids(store().items()), QStringList{kOrderId});
    QCOMPARE(store().orderTotal(), 1);
    QCOMPARE(store().currentQuery(), second);
    // The newer request sends the filter code as status_filter_code.
    QCOMPARE(server_->requests().at(1).query().queryItemValue(u"status_filter_code"_s),
             u"completed"_s);
}

void OrderStoreTest::resetDropsAnswerInFlight() {
    server_->enqueue(pageAnswer({serviceOrder(kOrderId, u"TO-1"_s)}, 1).hold());
    const auto load = testing::start(store().loadPage(OrderListQuery()));
    QVERIFY(server_->waitForRequests(1));
    // Reset happens while the request is pending, so its late answer must be ignored.
    store().reset();
    server_->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return load->finished; }, 10000));
    // false shows the answer was discarded, and the store falls back to its placeholder rows.
    QCOMPARE(load->value, std::optional(false));
    QVERIFY(!store().ordersLoaded());
    QCOMPARE(store().items(), modules::findModule(u"orders")->rows);
}

void OrderStoreTest::loadOrdersLoadsFirstPageAndStatisticsOnce() {
    // The two requests run together, so either may take either answer: one body serves both.
    const QJsonObject both{{u"data"_s, QJsonArray{serviceOrder(kOrderId, u"TO-1"_s)}},
                           {u"total"_s, 42},
                           {u"total_count"_s, 42},
                           {u"unpaid_amount"_s, 600}};
    // The default response answers every request that has no queued answer, so both concurrent
    // requests get this combined body.
    server_->setDefaultResponse(answer(both));

    QVERIFY(!testing::finish(store().loadOrders()).failed);
    // loadOrders sends exactly one page request and one statistics request; the targets are sorted
    // because the two may arrive in either order.
    QCOMPARE(server_->requests().size(), 2);
    QStringList targets;
    for (const auto& request : server_->requests())
        targets.append(QString::fromLatin1(request.target));
    targets.sort();
    QCOMPARE(targets,
             (QStringList{u"/api/orders/statistics"_s, u"/api/orders?page=1&per_page=10"_s}));
    QVERIFY(store().ordersLoaded());
    // orderTotal is taken from total (42), not from the single returned row.
    QCOMPARE(store().orderTotal(), 42);
    QCOMPARE(ids(store().items()), QStringList{kOrderId});
    QCOMPARE(store().orderStatistics()->value(u"unpaid_amount"_s).toInt(), 600);

    // A second call after a successful load sends nothing; passing true forces both requests
    // again, so the count goes from 2 to 4.
    QVERIFY(!testing::finish(store().loadOrders()).failed);
    QCOMPARE(server_->requests().size(), 2);
    QVERIFY(!testing::finish(store().loadOrders(true)).failed);
    QCOMPARE(server_->requests().size(), 4);
}

void OrderStoreTest::filterOptionsOverAllOrders() {
    // The answer holds a duplicated product, a product with an empty name, and a handler list with
    // a blank and a repeated name.
    server_->enqueue(answer(QJsonObject{
        {u"products"_s,
         QJsonArray{QJsonObject{{u"product_id"_s, u"p1"_s}, {u"product_name"_s, u"海滨"_s}},
                    QJsonObject{{u"product_id"_s, u"p1"_s}, {u"product_name"_s, u"海滨"_s}},
                    QJsonObject{{u"product_id"_s, u"p2"_s}, {u"product_name"_s, u""_s}}}},
        {u"handlers"_s, QJsonArray{u"周宁"_s, u""_s, u"林晓"_s, u"周宁"_s}}}));
    const auto outcome = testing::finish(store().loadFilterOptions());
    QVERIFY(outcome.finished && !outcome.failed);
    // Duplicate product ids collapse to one and the unnamed product is dropped; handlers lose the
    // blank and the repeat and keep their first-seen order.
    QCOMPARE(outcome.value->products, (QList<ProductOption>{{u"p1"_s, u"海滨"_s}}));
    QCOMPARE(outcome.value->handlers, (QStringList{u"周宁"_s, u"林晓"_s}));
    QCOMPARE(server_->requests().first().path(), u"/api/orders/filter-options"_s);
}

void OrderStoreTest::deleteRemovesOrderAndItsRows_data() {
    // Deleting the only order lowers total from 1 to 0, while a total that is already 0 stays 0
    // instead of going negative.
    QTest::addColumn<qint64>("totalBefore");
    QTest::addColumn<qint64>("totalAfter");
    QTest::newRow("last order") << qint64(1) << qint64(0);
    QTest::newRow("total already 0") << qint64(0) << qint64(0);
}

void OrderStoreTest::deleteRemovesOrderAndItsRows() {
    QFETCH(qint64, totalBefore);
    QFETCH(qint64, totalAfter);
    // Loads one row and caches one payment and one refund for it, so the test can see deletion
    // clear all three.
    loadPageOf({serviceOrder(kOrderId, u"TO-1"_s)}, totalBefore);
    server_->enqueue(
        answer(QJsonArray{QJsonObject{{u"payment_id"_s, u"pay-1"_s}, {u"amount"_s, 10}}}));
    QVERIFY(!testing::finish(store().loadRemotePayments(kOrderId)).failed);
    server_->enqueue(answer(QJsonArray{QJsonObject{{u"refund_id"_s, u"ref-1"_s}}}));
    QVERIFY(!testing::finish(store().loadRemoteRefunds(kOrderId)).failed);
    QCOMPARE(store().paymentsByOrder(kOrderId).size(), 1);

    // The delete must go as DELETE to the order's own path and then empty items, payments and
    // refunds for that id.
    const auto outcome = testing::finish(store().deleteRemote(kOrderId));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    QCOMPARE(server_->requests().last().method, QByteArray("DELETE"));
    QCOMPARE(server_->requests().last().path(), u"/api/orders/"_s + kOrderId);
    QVERIFY(store().items().isEmpty());
    QVERIFY(store().paymentsByOrder(kOrderId).isEmpty());
    QVERIFY(store().refundsByOrder(kOrderId).isEmpty());
    QCOMPARE(store().orderTotal(), totalAfter);
}

void OrderStoreTest::refusesIdsThatAreNoUuid() {
    // An id not in UUID form is refused before any request, with a separate message for delete and
    // for save.
    const auto deleted = testing::finish(store().deleteRemote(u"sample-order-001"_s));
    QCOMPARE(deleted.message, u"订单编号无效，无法删除"_s);
    const auto saved =
        testing::finish(store().updateRemote(QJsonObject{{u"id"_s, u"sample-order-001"_s}}));
    QCOMPARE(saved.message, u"订单编号无效，无法保存"_s);
    QVERIFY(server_->requests().isEmpty());
}

// An id from a record is one path segment: it never reaches another endpoint with the token.
// An empty target means nothing may be sent.
void OrderStoreTest::hostileIdsStayInTheirOrdersPath_data() {
    // Each row gives the id and the exact encoded targets expected for the order fetch and for its
    // payments list.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QByteArray>("payments");
    // Slash, question mark, hash and equals are percent-encoded inside the segment, so the id
    // cannot add path segments, a query or a fragment.
    QTest::newRow("slash") << u"a/b"_s << QByteArray("/api/orders/a%2Fb")
                           << QByteArray("/api/orders/a%2Fb/payments");
    QTest::newRow("climbing") << u"../users/current"_s
                              << QByteArray("/api/orders/..%2Fusers%2Fcurrent")
                              << QByteArray("/api/orders/..%2Fusers%2Fcurrent/payments");
    QTest::newRow("query and fragment")
        << u"x?page=1#y"_s << QByteArray("/api/orders/x%3Fpage%3D1%23y")
        << QByteArray("/api/orders/x%3Fpage%3D1%23y/payments");
    // A bare .. is refused outright, because even encoded it would remain a parent-directory
    // segment.
    QTest::newRow("parent alone") << u".."_s << QByteArray() << QByteArray();
}

void OrderStoreTest::hostileIdsStayInTheirOrdersPath() {
    QFETCH(QString, id);
    QFETCH(QByteArray, order);
    QFETCH(QByteArray, payments);
    // The queued order answers the refresh, which is sent first; the default empty array answers
    // the payments list.
    server_->setDefaultResponse(answer(QJsonArray()));
    server_->enqueue(answer(serviceOrder(id, u"TO-1"_s)));
    const auto refreshed = testing::finish(store().refreshRemoteOrder(id));
    const auto listed = testing::finish(store().loadRemotePayments(id));
    QStringList targets;
    for (const testing::RecordedRequest& request : server_->requests())
        targets.append(QString::fromLatin1(request.target));
    // A refused id must leave no request recorded, and both calls must fail with the same
    // selection message.
    if (order.isEmpty()) {
        QVERIFY(targets.isEmpty());
        QCOMPARE(refreshed.message, u"选择的数据无效，请重新选择"_s);
        QCOMPARE(listed.message, u"选择的数据无效，请重新选择"_s);
        return;
    }
    QVERIFY2(!refreshed.failed && !listed.failed, qPrintable(refreshed.message + listed.message));
    // Otherwise exactly the order fetch and then the payments list were sent, with targets
    // compared raw, before any decoding.
    QCOMPARE(targets, (QStringList{QString::fromLatin1(order), QString::fromLatin1(payments)}));
}

void OrderStoreTest::createThenSaveKeepsStatusCode() {
    // A row that is already listed shows where the newly created order is placed.
    loadPageOf({serviceOrder(kOtherId, u"TO-0"_s)}, 1);
    // The caller's idempotency key must reach the service unchanged.
    const QJsonObject record{{u"idempotency_key"_s, u"desktop-order:kept-key"_s},
                             {u"customer_name"_s, u"张三"_s},
                             {u"order_status"_s, u"待确认"_s}};
    // The service answers the create with status shipped, which differs from the record's label.
    server_->enqueue(answer(serviceOrder(kOrderId, u"TO-1"_s, u"shipped"_s)));
    const auto created = testing::finish(store().createRemote(record));
    QVERIFY2(!created.failed, qPrintable(created.message));
    QCOMPARE(bodyOf(server_->requests().last()).value(u"idempotency_key"_s).toString(),
             u"desktop-order:kept-key"_s);
    // The created order is put in front of the existing row, and total rises from 1 to 2.
    QCOMPARE(ids(store().items()), (QStringList{kOrderId, kOtherId}));
    QCOMPARE(store().orderTotal(), 2);

    // The edit form names the status by its label only.
    QJsonObject edited{{u"order_id"_s, kOrderId},
                       {u"order_status"_s, u"已付全款"_s},
                       {u"remark"_s, u"改了备注"_s}};
    // The saved answer echoes the new remark while its status stays shipped.
    QJsonObject saved = serviceOrder(kOrderId, u"TO-1"_s, u"shipped"_s);
    saved.insert(u"remark"_s, u"改了备注"_s);
    server_->enqueue(answer(saved));
    const auto updated = testing::finish(store().updateRemote(edited));
    QVERIFY2(!updated.failed, qPrintable(updated.message));
    const auto& put = server_->requests().last();
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.path(), u"/api/orders/"_s + kOrderId);
    // The body carries the code kept from the stored row, shipped, and not a code derived from the
    // form's label.
    QCOMPARE(bodyOf(put).value(u"status"_s).toString(), u"shipped"_s);
    QCOMPARE(store().getByID(kOrderId)->value(u"remark"_s).toString(), u"改了备注"_s);
    // The update replaces the row in place, so there are still two items.
    QCOMPARE(store().items().size(), 2);
}

void OrderStoreTest::registerPayment() {
    // Pins the clock to late evening in the Shanghai zone, so payment_date must be that zone's
    // local calendar day.
    const core::ScopedClock clock(
        QDateTime(QDate(2024, 6, 1), QTime(23, 30), core::shanghaiTimeZone()));
    loadPageOf({serviceOrder(kOrderId, u"TO-1"_s)}, 1);
    // The order the service returns after the payment shows 500 paid.
    QJsonObject refreshed = serviceOrder(kOrderId, u"TO-1"_s);
    refreshed.insert(u"paid_amount"_s, 500);
    // Queued in call order: the payment POST, the reload of the payments list, and then the order
    // refresh.
    server_->enqueue(answer(QJsonObject{{u"payment_id"_s, u"pay-1"_s}}));
    server_->enqueue(answer(QJsonArray{QJsonObject{
        {u"payment_id"_s, u"pay-1"_s}, {u"amount"_s, 100}, {u"receipt_no"_s, u"R-9"_s}}}));
    server_->enqueue(answer(refreshed));

    const QString key = u"desktop-order-payment:"_s + kOrderId + u":form"_s;
    const auto outcome = testing::finish(
        store().registerPayment(*store().getByID(kOrderId), 100, u"现金"_s, u"R-9"_s, key));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    // The result is the refreshed order: 500 paid of 1000 leaves a remaining_amount of 500.
    QCOMPARE(outcome.value->value(u"paid_amount"_s).toDouble(), 500.0);
    QCOMPARE(store().getByID(kOrderId)->value(u"remaining_amount"_s).toDouble(), 500.0);
    // The store maps the listed payment's receipt_no to ticket_no.
    QCOMPARE(store().paymentsByOrder(kOrderId).first().value(u"ticket_no"_s).toString(), u"R-9"_s);

    const auto& requests = server_->requests();
    // Four requests: the page load, then the POST, the list reload and the order refresh, in that
    // order.
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests.at(1).method, QByteArray("POST"));
    QCOMPARE(requests.at(1).path(), u"/api/orders/"_s + kOrderId + u"/payments"_s);
    const QJsonObject body = bodyOf(requests.at(1));
    QCOMPARE(body.value(u"idempotency_key"_s).toString(), key);
    QCOMPARE(body.value(u"payment_date"_s).toString(), u"2024-06-01"_s);
    // The cash label is sent as the method code cash.
    QCOMPARE(body.value(u"method"_s).toString(), u"cash"_s);
    QCOMPARE(requests.at(2).path(), u"/api/orders/"_s + kOrderId + u"/payments"_s);
    QCOMPARE(requests.at(3).path(), u"/api/orders/"_s + kOrderId);
}

void OrderStoreTest::registerPaymentRefusedSendsNothing_data() {
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("message");
    // kOtherId is not on the loaded page, so the lookup falls back to an empty object that has no
    // id.
    QTest::newRow("a record without its id") << kOtherId << 10.0 << u"未找到订单"_s;
    // Unpaid is 1000 minus 400, so 600 is the most allowed and 600.5 is refused.
    QTest::newRow("too much") << kOrderId << 600.5 << u"收款金额不能超过订单未收金额"_s;
    // Zero is refused because the amount must be strictly greater than 0.
    QTest::newRow("nothing") << kOrderId << 0.0 << u"收款金额必须大于 0"_s;
}

void OrderStoreTest::registerPaymentRefusedSendsNothing() {
    QFETCH(QString, orderId);
    QFETCH(double, amount);
    QFETCH(QString, message);
    loadPageOf({serviceOrder(kOrderId, u"TO-1"_s)}, 1);
    const QJsonObject order = store().getByID(orderId).value_or(QJsonObject());
    const auto outcome =
        testing::finish(store().registerPayment(order, amount, u"现金"_s, {}, u"k"_s));
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.message, message);
    // Only the page load was sent, because each refusal happens before any request.
    QCOMPARE(server_->requests().size(), 1);
}

void OrderStoreTest::requestRefund() {
    loadPageOf({serviceOrder(kOrderId, u"TO-1"_s)}, 1);
    // Queued in call order: the eligibility check, the refund POST, the reload of the refunds
    // list, and the order refresh.
    server_->enqueue(
        answer(QJsonObject{{u"available_refund_amount"_s, 400}, {u"paid_amount"_s, 400}}));
    server_->enqueue(answer(QJsonObject{{u"refund_id"_s, u"ref-1"_s}}));
    server_->enqueue(answer(QJsonArray{QJsonObject{
        {u"refund_id"_s, u"ref-1"_s}, {u"amount"_s, 150}, {u"status"_s, u"pending"_s}}}));
    server_->enqueue(answer(serviceOrder(kOrderId, u"TO-1"_s, u"refunding"_s)));

    // The submission uses camelCase keys; the POST body sends them in snake_case, for example
    // order_disposition.
    const QJsonObject submission{{u"orderId"_s, kOrderId},
                                 {u"refundScope"_s, u"order"_s},
                                 {u"amount"_s, 150},
                                 {u"reason"_s, u"自选包退款：接送；行程变更"_s},
                                 {u"refundMethod"_s, u"wechat"_s},
                                 {u"refundDate"_s, u"2024-06-02"_s},
                                 {u"orderDisposition"_s, u"financial_only"_s}};
    const auto outcome = testing::finish(store().requestRefund(submission));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    // The service codes come back as labels: refunding for the order and pending for the refund.
    QCOMPARE(outcome.value->value(u"order_status"_s).toString(), u"退款中"_s);
    QCOMPARE(store().refundsByOrder(kOrderId).first().value(u"status"_s).toString(), u"待审批"_s);

    const auto& requests = server_->requests();
    // Five requests: the page load, the eligibility check, the POST, the refunds list and the
    // order refresh.
    QCOMPARE(requests.size(), 5);
    QCOMPARE(requests.at(1).path(), u"/api/orders/"_s + kOrderId + u"/refund-eligibility"_s);
    QCOMPARE(requests.at(2).method, QByteArray("POST"));
    const QJsonObject body = bodyOf(requests.at(2));
    QCOMPARE(body.value(u"amount"_s).toDouble(), 150.0);
    QCOMPARE(body.value(u"order_disposition"_s).toString(), u"financial_only"_s);
    QCOMPARE(requests.at(3).path(), u"/api/orders/"_s + kOrderId + u"/refunds"_s);
}

void OrderStoreTest::requestRefundCheckedAgainstFreshEligibility() {
    loadPageOf({serviceOrder(kOrderId, u"TO-1"_s)}, 1);
    // An order that is absent from the store fails before any request, so only the page load is
    // recorded.
    const auto missing = testing::finish(store().requestRefund(
        QJsonObject{{u"orderId"_s, kOtherId}, {u"refundScope"_s, u"order"_s}}));
    QCOMPARE(missing.message, u"未找到订单"_s);
    QCOMPARE(server_->requests().size(), 1);

    // The dialog offered 400; meanwhile only 100 is left.
    server_->enqueue(
        answer(QJsonObject{{u"available_refund_amount"_s, 100}, {u"paid_amount"_s, 400}}));
    const auto outcome = testing::finish(store().requestRefund(
        QJsonObject{{u"orderId"_s, kOrderId}, {u"refundScope"_s, u"order"_s}, {u"amount"_s, 400}}));
    // The amount is checked against the fresh 100 rather than the 400 offered, and is refused with
    // two decimals after only the eligibility request.
    QCOMPARE(outcome.message, u"退款金额不能超过已收款可退金额 100.00 元"_s);
    QCOMPARE(server_->requests().size(), 2);
}

// Runs the tests with a non-GUI application object; the moc include supplies the generated code
// for this Q_OBJECT class.
QTEST_GUILESS_MAIN(OrderStoreTest)
#include "tst_order_store.moc"
