// The catalogue lookup in every window (directly in the main window, over the relay from a
// dialog window) with the main window's checks and the relay's time limit, and the customer
// benefit records of the `marketing` store with the update event between windows.

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/marketing/benefit_record.h"
#include "client/marketing/catalog_lookup.h"
#include "client/marketing/customer_coupons_update.h"
#include "client/marketing/marketing_store.h"
#include "host/event_hub.h"
#include "scripted_http_server.h"
#include "service/seed/seed_registry.h"
#include "tests/customers/customer_windows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::marketing;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

namespace {

// Wraps the rows in a successful paged reply: code 0, the rows under data.data, and total set to
// the row count. For example, two rows give total 2. The tests use it both as a server's default
// reply and as queued replies.
ScriptedResponse pageAnswer(const QJsonArray& rows) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{u"code"_s, 0},
                                       {u"data"_s,
                                        QJsonObject{{u"data"_s, rows}, {u"total"_s, rows.size()}}}})
                 .toJson());
}

// Builds one record row whose item_name is derived from the id. The status is empty unless given.
// The refusal cases below expect a gift-type row with an empty status to count as one still
// waiting to be handed over.
QJsonObject issue(const QString& id, const QString& type, const QString& status = {}) {
    return {{u"record_id"_s, id},
            {u"record_type"_s, type},
            {u"item_name"_s, u"礼品"_s + id},
            {u"status"_s, status},
            {u"quantity"_s, 1}};
}

// Counts the store's records whose customer_id equals the given id exactly. This shows that a
// padded id was stored trimmed and that a second load did not add a second copy.
int recordsOf(const MarketingStore& store, const QString& customerId) {
    int count = 0;
    for (const QJsonObject& record : store.customerCoupons())
        count += record.value(u"customer_id").toString() == customerId ? 1 : 0;
    return count;
}

}  // namespace

// Every case shares one running service started in initTestCase, but each case gets a fresh set of
// windows. relays_ is only filled by signedInMain, so cases that skip it have no main-window
// answerer for dialog requests.
class CatalogLookupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dialogWindowSearchesEveryKind_data();
    void dialogWindowSearchesEveryKind();
    void queryReadsPagesAndKeywords_data();
    void queryReadsPagesAndKeywords();
    void unknownKindSendsNothing();
    void withoutGiftViewGiftsAreRefused();
    void noAnswerTimesOutAndLeavesNoListener();

    void loadingTwiceKeepsOneCopy();
    void redeemRefusalsSendNothing_data();
    void redeemRefusalsSendNothing();
    void redeemingAPendingGift();
    void updateEventSavesOnlyWellFormedRecords();

private:
    core::WindowContext& signedInMain(const QString& account);

    std::unique_ptr<testing::RunningService> service_;
    std::unique_ptr<CustomerWindows> windows_;
    std::unique_ptr<core::MainWindowRelays> relays_;
};

// Both relays are registered once for the whole run, before any window is built. A failed service
// start stops the whole test run here.
void CatalogLookupTest::initTestCase() {
    service_ = std::make_unique<testing::RunningService>();
    QVERIFY(service_->started());
    registerCatalogLookupRelay();
    registerCustomerCouponsUpdateRelay();
}

void CatalogLookupTest::init() {
    // A new set of windows per case, aimed at the shared service, so a login, store contents or an
    // open dialog from one case does not carry into the next.
    windows_ = std::make_unique<CustomerWindows>(service_->apiBase());
}

void CatalogLookupTest::cleanup() {
    // The relays were built on the main window's context from windows_, so they are released
    // before those windows.
    relays_.reset();
    windows_.reset();
}

// Logs in unless the account is empty. A failed login only warns, so the case goes on and fails
// later on its own checks. It then makes the main window listen to the shell relays, which is what
// lets a dialog window's lookups get an answer.
core::WindowContext& CatalogLookupTest::signedInMain(const QString& account) {
    core::WindowContext& main = windows_->main();
    if (!account.isEmpty() && !windows_->login(account))
        qWarning() << "could not log in" << account;
    relays_ = std::make_unique<core::MainWindowRelays>(main);
    relays_->listenToShellRelays();
    return main;
}

// Each row gives the kind to search, a keyword expected to match seeded data, and the JSON key
// that holds a row's id for that kind.
void CatalogLookupTest::dialogWindowSearchesEveryKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("idKey");
    QTest::newRow("routes") << u"products"_s << u"游"_s << u"product_id"_s;
    QTest::newRow("coupon batches") << u"coupons"_s << u"券"_s << u"batch_id"_s;
    QTest::newRow("gifts") << u"gifts"_s << u"旅行"_s << u"gift_id"_s;
}

// Runs two lookups from a dialog window, so both travel over the relay to the main window. The
// first is a keyword search on page 1. The second looks up the first hit's id, which must come
// back as exactly one row with total 1.
void CatalogLookupTest::dialogWindowSearchesEveryKind() {
    QFETCH(QString, kind);
    QFETCH(QString, keyword);
    QFETCH(QString, idKey);
    signedInMain(u"admin"_s);
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    // The fields are taken in order as kind, id, keyword, page, as the by-id query below also
    // shows.
    CatalogQuery search{kind, {}, keyword, 1};
    const auto found = testing::finish(lookupCatalog(*dialog, search));
    QVERIFY2(!found.failed, qPrintable(found.message));
    QVERIFY(!found.value->data.isEmpty());
    const QJsonObject first = found.value->data.first();
    const QString id = first.value(idKey).toString();
    QVERIFY(!id.isEmpty());

    CatalogQuery byId{kind, id, {}, 1};
    const auto one = testing::finish(lookupCatalog(*dialog, byId));
    QVERIFY2(!one.failed, qPrintable(one.message));
    QCOMPARE(one.value->total, 1);
    QCOMPARE(one.value->data.first().value(idKey).toString(), id);
}

// Anything that is not a positive whole number is sent as page 1. For example, 0, -1, a missing
// key, 2.5 and "abc" all send 1, while 3 sends 3.
void CatalogLookupTest::queryReadsPagesAndKeywords_data() {
    QTest::addColumn<QJsonValue>("page");
    QTest::addColumn<int>("sent");
    QTest::newRow("page 0") << QJsonValue(0) << 1;
    QTest::newRow("negative page") << QJsonValue(-1) << 1;
    QTest::newRow("no page") << QJsonValue() << 1;
    QTest::newRow("fraction") << QJsonValue(2.5) << 1;
    QTest::newRow("text") << QJsonValue(u"abc"_s) << 1;
    QTest::newRow("page 3") << QJsonValue(3) << 3;
}

// Uses a scripted server instead of the service so that the outgoing request can be read, and
// calls searchCatalog on the main window directly rather than over the relay. The reply is an
// empty page for every request.
void CatalogLookupTest::queryReadsPagesAndKeywords() {
    QFETCH(QJsonValue, page);
    QFETCH(int, sent);
    ScriptedHttpServer server;
    QVERIFY(server.start());
    server.setDefaultResponse(pageAnswer({}));
    CustomerWindows windows(server.apiBase());
    // The keyword has 300 characters; the last check expects only 200 of them to be sent after
    // decoding.
    QJsonObject object{{u"kind"_s, u"products"_s}, {u"keyword"_s, QString(300, u'游')}};
    // The "no page" row leaves the key out entirely rather than storing a null value.
    if (!page.isNull())
        object.insert(u"page"_s, page);
    const CatalogQuery query = CatalogQuery::fromJson(object);
    const auto outcome = testing::finish(searchCatalog(windows.main(), query));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    // A search makes exactly one request. It goes to the products path, with a fixed per_page of
    // 20.
    QCOMPARE(server.requests().size(), 1);
    const QUrlQuery sentQuery = server.requests().first().query();
    QCOMPARE(server.requests().first().path(), u"/api/products"_s);
    QCOMPARE(sentQuery.queryItemValue(u"page"_s).toInt(), sent);
    QCOMPARE(sentQuery.queryItemValue(u"per_page"_s), u"20"_s);
    QCOMPARE(sentQuery.queryItemValue(u"keyword"_s, QUrl::FullyDecoded).size(), 200);
}

// An unknown kind fails with the invalid-kind text. The 50 ms wait gives any stray request time to
// reach the server before the test checks that none arrived.
void CatalogLookupTest::unknownKindSendsNothing() {
    ScriptedHttpServer server;
    QVERIFY(server.start());
    CustomerWindows windows(server.apiBase());
    CatalogQuery orders{u"orders"_s, {}, {}, 1};
    const auto outcome = testing::finish(lookupCatalog(windows.main(), orders));
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.message, catalogInvalidKindText());
    QTest::qWait(50);
    QVERIFY(server.requests().isEmpty());
}

// Cuts the staff role down to coupon.view alone. The gifts lookup from the dialog is then refused
// with the forbidden text, while coupons still go through, because the main window checks the
// current rights when it answers.
void CatalogLookupTest::withoutGiftViewGiftsAreRefused() {
    core::WindowContext& main = signedInMain(u"staff"_s);
    core::SessionStore& session = main.store<core::SessionStore>();
    const core::CurrentUser user = session.user();
    // Keeps the user's role id, code and name but replaces the permission list, so only the rights
    // change.
    QVERIFY(session.refreshRoleAuthorization(user.role_id, user.role_code, user.role,
                                             {u"coupon.view"_s}, {}));
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    CatalogQuery gifts{u"gifts"_s, {}, {}, 1};
    const auto refused = testing::finish(lookupCatalog(*dialog, gifts));
    QVERIFY(refused.failed);
    QCOMPARE(refused.message, catalogForbiddenText());
    CatalogQuery coupons{u"coupons"_s, {}, {}, 1};
    const auto allowed = testing::finish(lookupCatalog(*dialog, coupons));
    QVERIFY2(!allowed.failed, qPrintable(allowed.message));
}

// No relays are set up here, so the dialog's request is never answered. The case shows a listener
// for the result event on the dialog's own label while it waits, no outcome yet after 14 s, a
// timeout failure within 3 s more, and the listener gone afterwards.
void CatalogLookupTest::noAnswerTimesOutAndLeavesNoListener() {
    windows_->main();  // nobody answers: the shell's relays are not listening
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    const QString resultEvent = core::windowEventName(kCatalogLookupResultTopic);
    CatalogQuery query{u"products"_s, {}, {}, 1};
    const auto outcome = testing::start(lookupCatalog(*dialog, query));
    QTRY_VERIFY(dialog->events()->hasListener(dialog->label(), resultEvent));
    QTest::qWait(14'000);
    QVERIFY(!outcome->finished);
    QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 3'000);
    QVERIFY(outcome->failed);
    QCOMPARE(outcome->message, catalogTimeoutText());
    QVERIFY(!dialog->events()->hasListener(dialog->label(), resultEvent));
}

// The store starts with sample records. Each load consumes two queued pages, three rows in all.
// After two rounds the store holds only one copy of this customer's rows, so a reload replaces the
// earlier rows instead of adding to them.
void CatalogLookupTest::loadingTwiceKeepsOneCopy() {
    ScriptedHttpServer server;
    QVERIFY(server.start());
    CustomerWindows windows(server.apiBase());
    MarketingStore& store = windows.main().store<MarketingStore>();
    const int samples = int(store.customerCoupons().size());
    QVERIFY(samples > 0);
    for (int round = 0; round < 2; ++round) {
        server.enqueue(pageAnswer({issue(u"i1"_s, u"gift"_s), issue(u"i2"_s, u"coupon"_s)}));
        server.enqueue(pageAnswer({issue(u"u1"_s, u"gift"_s)}));
        // The id is padded with spaces; the request and the stored records both carry it trimmed,
        // as the checks below show.
        const auto loaded = testing::finish(store.loadCustomerCouponRecords(u"  customer-1  "_s));
        QVERIFY2(!loaded.failed, qPrintable(loaded.message));
        QCOMPARE(loaded.value->size(), 3);
    }
    QCOMPARE(recordsOf(store, u"customer-1"_s), 3);
    QCOMPARE(store.customerCoupons().size(), samples + 3);
    // Newly loaded rows go to the front of the store, and each is tagged with the list it came
    // from.
    QCOMPARE(store.customerCoupons().first().value(u"list").toString(), u"issue-records"_s);
    const QUrlQuery query = server.requests().first().query();
    QCOMPARE(query.queryItemValue(u"customer_id"_s), u"customer-1"_s);
    QCOMPARE(query.queryItemValue(u"per_page"_s), u"500"_s);

    const int requests = int(server.requests().size());
    // A blank id yields an empty list without sending any request.
    const auto empty = testing::finish(store.loadCustomerCouponRecords(u"  "_s));
    QVERIFY(empty.value->isEmpty());
    QCOMPARE(server.requests().size(), requests);
}

// The record ids match the rows loaded in the test body. i1 is a waiting gift, i2 is a coupon
// issue, i3 and i4 are gifts with a status set, and u1 comes from the second page. Only gift
// issues are found for redeeming, so u1 and i2 give the not-found text. i1 is refused because this
// case never logs in.
void CatalogLookupTest::redeemRefusalsSendNothing_data() {
    QTest::addColumn<QString>("recordId");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown record") << u"nothing"_s << u"未找到礼品发放记录"_s;
    QTest::newRow("usage record") << u"u1"_s << u"未找到礼品发放记录"_s;
    QTest::newRow("coupon issue") << u"i2"_s << u"未找到礼品发放记录"_s;
    QTest::newRow("cancelled gift issue") << u"i3"_s << u"该礼品发放已撤销，不能核销"_s;
    QTest::newRow("handed over already") << u"i4"_s << u"该礼品已领取，不能重复兑换"_s;
    QTest::newRow("waiting, but no right to redeem")
        << u"i1"_s << MarketingStore::redeemForbiddenText();
}

// A refusal is a finished outcome with success false rather than a failed outcome. No request goes
// out after the load, which the 50 ms wait and the unchanged request count show.
void CatalogLookupTest::redeemRefusalsSendNothing() {
    QFETCH(QString, recordId);
    QFETCH(QString, message);
    ScriptedHttpServer server;
    QVERIFY(server.start());
    CustomerWindows windows(server.apiBase());
    MarketingStore& store = windows.main().store<MarketingStore>();
    server.enqueue(pageAnswer({issue(u"i1"_s, u"gift"_s), issue(u"i2"_s, u"coupon"_s),
                               issue(u"i3"_s, u"gift"_s, u"cancelled"_s),
                               issue(u"i4"_s, u"gift"_s, u"redeemed"_s)}));
    server.enqueue(pageAnswer({issue(u"u1"_s, u"gift"_s)}));
    QVERIFY(!testing::finish(store.loadCustomerCouponRecords(u"customer-1"_s)).failed);
    const int requests = int(server.requests().size());
    const auto outcome = testing::finish(store.redeemGiftRecord(recordId));
    QVERIFY(!outcome.failed);
    QVERIFY(!outcome.value->success);
    QCOMPARE(outcome.value->message, message);
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), requests);
}

// Walks the seeded customers 1 to 300 until one has a redeemable gift. The outer loop stops after
// that customer, but within that customer the last matching record is the one kept. Redeeming it
// succeeds once, a second try gets the repeat-refusal text, and the returned records show it with
// the handed-over status.
void CatalogLookupTest::redeemingAPendingGift() {
    core::WindowContext& main = signedInMain(u"admin"_s);
    MarketingStore& store = main.store<MarketingStore>();
    // A demo customer with a gift still waiting to be handed over.
    QString customer;
    QString record;
    for (int number = 1; number <= 300 && record.isEmpty(); ++number) {
        customer = service::SeedContext::stableId(u"customer:"_s + QString::number(number));
        const auto loaded = testing::finish(store.loadCustomerCouponRecords(customer));
        QVERIFY(!loaded.failed);
        for (const QJsonObject& candidate : *loaded.value) {
            if (isRedeemableGift(candidate))
                record = candidate.value(u"id").toString();
        }
    }
    QVERIFY(!record.isEmpty());
    const auto outcome = testing::finish(store.redeemGiftRecord(record));
    QVERIFY2(!outcome.failed, qPrintable(outcome.message));
    QVERIFY(outcome.value->success);
    QCOMPARE(outcome.value->message, u"礼品已领取"_s);
    const auto again = testing::finish(store.redeemGiftRecord(record));
    QCOMPARE(again.value->message, u"该礼品已领取，不能重复兑换"_s);
    QVERIFY(std::any_of(outcome.value->records.begin(), outcome.value->records.end(),
                        [&record](const QJsonObject& candidate) {
                            return candidate.value(u"id").toString() == record &&
                                   candidate.value(u"status").toString() == u"已领取";
                        }));
}

// A raw event carries one good record and one whose id is a number. The whole batch is dropped, so
// the store is unchanged after 100 ms. The publish helper with only the good record then puts it
// at the front, adding exactly one record.
void CatalogLookupTest::updateEventSavesOnlyWellFormedRecords() {
    core::WindowContext& main = signedInMain(u"admin"_s);
    MarketingStore& store = main.store<MarketingStore>();
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    const QList<QJsonObject> before = store.customerCoupons();
    const QJsonObject good{{u"id"_s, u"fresh-1"_s}, {u"customer_id"_s, u"c"_s}};
    // The event is addressed to the window named main, with the dialog's label as the sender.
    dialog->events()->emitTo(
        u"main"_s, core::windowEventName(kCustomerCouponsUpdateTopic),
        QJsonObject{{u"records"_s, QJsonArray{good, QJsonObject{{u"id"_s, 7}}}}}, dialog->label());
    QTest::qWait(100);
    QCOMPARE(store.customerCoupons(), before);

    publishCustomerCouponsUpdate(*dialog, {good});
    QTRY_COMPARE(store.customerCoupons().first().value(u"id").toString(), u"fresh-1"_s);
    QCOMPARE(store.customerCoupons().size(), before.size() + 1);
}

QTEST_MAIN(CatalogLookupTest)
#include "tst_catalog_lookup.moc"
