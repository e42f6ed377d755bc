// The customer lookup relay between windows and the customer pickers built on it: a dialog
// window's search answered by the main window, the main window's checks, the relay's failures,
// and the pickers' look-ups of chosen customers in groups of 20.

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/customers/customer_lookup.h"
#include "client/customers/customer_pickers.h"
#include "client/customers/customer_store.h"
#include "client/ui/toast.h"
#include "customer_windows.h"
#include "host/event_hub.h"
#include "scripted_http_server.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

namespace {

// Builds a scripted HTTP 200 answer with code 0 and the rows and total nested under data, the
// paged shape the pickers read in these tests; the total is converted to double explicitly.
ScriptedResponse pageAnswer(const QJsonArray& rows, qint64 total) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{u"code"_s, 0},
                                       {u"data"_s, QJsonObject{{u"data"_s, rows},
                                                               {u"total"_s, double(total)}}}})
                 .toJson());
}

// Builds a service row for an id. The phone is 1390000 followed by the id's last four characters,
// padded with zeros to four. For c0007 that gives the name 客户c0007 and the phone 13900000007,
// which is the label the picker tests expect.
QJsonObject customerObject(const QString& id) {
    return {{u"customer_id"_s, id},
            {u"customer_name"_s, u"客户"_s + id},
            {u"phone"_s, u"1390000"_s + id.right(4).rightJustified(4, u'0')}};
}

// Reads the comma-separated customer_ids parameter of one recorded request, in the order it was
// sent. A request without that parameter yields a list holding one empty string.
QStringList queriedIds(const testing::RecordedRequest& request) {
    const QUrlQuery query(QUrl(QString::fromUtf8(request.target)).query());
    return query.queryItemValue(u"customer_ids"_s, QUrl::FullyDecoded).split(u',');
}

// Returns the labels in the order of the picker's selected options, so the tests can compare them
// position by position with the values they set.
QStringList shownLabels(const ui::RemoteSelect& select) {
    QStringList labels;
    for (const ui::SelectOption& option : select.selectedOptions())
        labels.append(option.label);
    return labels;
}

}  // namespace

// Each test gets fresh windows. The running service and the relay registration are shared by the
// whole test case.
class CustomerLookupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dialogWindowSearchesThroughTheMainWindow();
    void mainWindowRefuses_data();
    void mainWindowRefuses();
    void loginChangedDuringTheSearch();
    void answerWithoutPageIsInvalid();
    void requestsOfTheWrongShapeAreIgnored();
    void noAnswerTimesOut();
    void pickerInDialogWindowShowsChosenCustomers();

    void pickerLooksUpChosenIdsInGroupsOf20();
    void singlePickerShowsItsStates_data();
    void singlePickerShowsItsStates();
    void pickerSearchesOnlyNewestAndExcludes();

private:
    core::WindowContext& signedInMain(const QString& account);

    // Lives for the whole test case. windows_ and relays_ are rebuilt per test, and relays_ is set
    // only by signedInMain.
    std::unique_ptr<testing::RunningService> service_;
    std::unique_ptr<CustomerWindows> windows_;
    std::unique_ptr<core::MainWindowRelays> relays_;
};

// Starts the one service every test talks to and registers the lookup relay once, before any
// window is opened.
void CustomerLookupTest::initTestCase() {
    service_ = std::make_unique<testing::RunningService>();
    QVERIFY(service_->started());
    registerCustomerLookupRelay();
}

void CustomerLookupTest::init() {
    windows_ = std::make_unique<CustomerWindows>(service_->apiBase());
}

// relays_ was built on windows_->main(), so it is released before the windows it refers to.
void CustomerLookupTest::cleanup() {
    relays_.reset();
    windows_.reset();
}

// An empty account skips the login, so the main window stays signed out. A failed login only
// warns, and the test then fails on its own checks. The relays are created after the login and
// listen to the shell relays, which is what lets a dialog's lookup reach the main window.
core::WindowContext& CustomerLookupTest::signedInMain(const QString& account) {
    core::WindowContext& main = windows_->main();
    if (!account.isEmpty() && !windows_->login(account))
        qWarning() << "could not log in" << account;
    relays_ = std::make_unique<core::MainWindowRelays>(main);
    relays_->listenToShellRelays();
    return main;
}

// Three lookups through the relay. An empty query gives a full page with a larger total. A phone
// keyword finds exactly one record. A list of ids with one of them excluded returns only the
// other.
void CustomerLookupTest::dialogWindowSearchesThroughTheMainWindow() {
    signedInMain(u"admin"_s);
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    auto first = testing::finish(lookupCustomers(*dialog, {}));
    QVERIFY2(!first.failed, qPrintable(first.message));
    QCOMPARE(first.value->rows.size(), kLookupPageSize);
    QVERIFY(first.value->total > kLookupPageSize);

    // Row 3 is any row of the first page; its phone must match exactly this one record for the
    // keyword search to return one row.
    const CustomerRecord wanted = first.value->rows.at(3);
    CustomerLookupQuery byKeyword;
    byKeyword.keyword = wanted.phone;
    auto found = testing::finish(lookupCustomers(*dialog, byKeyword));
    QCOMPARE(found.value->rows.size(), 1);
    QCOMPARE(found.value->rows.first(), wanted);

    // Asks for two ids and excludes one of them. The exclusion wins, so only row 0 comes back.
    CustomerLookupQuery byIds;
    byIds.customerIds = {first.value->rows.at(0).customerId, wanted.customerId};
    byIds.excludedCustomerIds = {wanted.customerId};
    auto ids = testing::finish(lookupCustomers(*dialog, byIds));
    QCOMPARE(ids.value->rows.size(), 1);
    QCOMPARE(ids.value->rows.first().customerId, first.value->rows.at(0).customerId);
}

// Both rows must end in the main window's refusal: one with nobody signed in, one with a user
// whose role lacks customer.view.
void CustomerLookupTest::mainWindowRefuses_data() {
    QTest::addColumn<QString>("account");
    QTest::newRow("nobody logged in") << QString();
    QTest::newRow("without customer.view") << u"planner"_s;
}

void CustomerLookupTest::mainWindowRefuses() {
    QFETCH(QString, account);
    core::WindowContext& main = signedInMain(account);
    if (!account.isEmpty()) {
        // Every demo role may view customers: this one loses the code after its login.
        core::SessionStore& session = main.store<core::SessionStore>();
        const core::CurrentUser user = session.user();
        // Keeps the role's id, code and name from the current user but grants only order.view, so
        // customer.view is gone while the login remains.
        QVERIFY(session.refreshRoleAuthorization(user.role_id, user.role_code, user.role,
                                                 {u"order.view"_s}, {}));
    }
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    // The refusal comes back as a failed outcome with the forbidden text, not as a timeout.
    const auto outcome = testing::finish(lookupCustomers(*dialog, {}));
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.message, lookupForbiddenText());
}

void CustomerLookupTest::loginChangedDuringTheSearch() {
    core::WindowContext& main = signedInMain(u"admin"_s);
    // Runs after the relay's own listener has started the search: the token changes underneath.
    main.events()->listen(u"main"_s, core::windowEventName(kCustomerLookupRequestTopic), &main,
                          [&main](const host::HostEvent&) { main.api().setToken(u"other"_s); });
    // The search itself still runs; the dialog must get the session-changed refusal instead of
    // rows fetched under the old token.
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    const auto outcome = testing::finish(lookupCustomers(*dialog, {}));
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.message, lookupSessionChangedText());
}

// No MainWindowRelays is created here, so this hand-written listener is the only answer. It echoes
// requestID and replyTo, so the dialog takes it as its reply, but page is a string instead of an
// object.
void CustomerLookupTest::answerWithoutPageIsInvalid() {
    core::WindowContext& main = windows_->main();
    host::EventHub* hub = main.events();
    hub->listen(u"main"_s, core::windowEventName(kCustomerLookupRequestTopic), &main,
                [hub](const host::HostEvent& event) {
                    const QJsonObject request = event.payload.toObject();
                    hub->emitTo(request.value(u"replyTo"_s).toString(),
                                core::windowEventName(kCustomerLookupResultTopic),
                                QJsonObject{{u"requestID"_s, request.value(u"requestID"_s)},
                                            {u"replyTo"_s, request.value(u"replyTo"_s)},
                                            {u"page"_s, u"nothing"_s}},
                                u"main"_s);
                });
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    const auto outcome = testing::finish(lookupCustomers(*dialog, {}));
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.message, lookupInvalidAnswerText());
}

// Checks MainWindowRelays::checkRequest directly against the shell route for the lookup topic; if
// several routes matched, the last would be used.
void CustomerLookupTest::requestsOfTheWrongShapeAreIgnored() {
    core::RelayRoute route;
    for (const core::RelayRoute& candidate : core::shellRelays()) {
        if (candidate.requestTopic == kCustomerLookupRequestTopic)
            route = candidate;
    }
    // Fails the test when no route for the lookup topic was found in shellRelays.
    QVERIFY(route.handler);
    const QString sender = u"dialog-action-1-1"_s;
    const QJsonObject valid{
        {u"requestID"_s, u"r-1"_s}, {u"replyTo"_s, sender}, {u"query"_s, QJsonObject{}}};
    // The query must be a JSON object, so a query string is refused, and requestID must be a
    // string, so a number is refused.
    QVERIFY(core::MainWindowRelays::checkRequest(route, valid, sender));
    QJsonObject bad = valid;
    bad.insert(u"query"_s, u"keyword=张"_s);
    QVERIFY(!core::MainWindowRelays::checkRequest(route, bad, sender));
    bad = valid;
    bad.insert(u"requestID"_s, 7);
    QVERIFY(!core::MainWindowRelays::checkRequest(route, bad, sender));
    // The answer goes only to the window that asked.
    QVERIFY(!core::MainWindowRelays::checkRequest(route, valid, u"dialog-other-1-1"_s));
}

// Nobody answers: the picker's search fails after 15 seconds with the relay's text.
void CustomerLookupTest::noAnswerTimesOut() {
    // Only the main window is created, with no relays listening, so the dialog's request is never
    // answered.
    windows_->main();
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    // start, unlike finish, returns at once with an outcome that is polled while the event loop
    // runs the timer.
    const auto outcome = testing::start(lookupCustomers(*dialog, {}));
    // Still unfinished after 14 seconds shows the relay does not give up early. The 3-second try
    // then covers the 15-second mark.
    QTest::qWait(14'000);
    QVERIFY(!outcome->finished);
    QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 3'000);
    QCOMPARE(outcome->message, lookupTimeoutText());
    // Once it has timed out, the dialog no longer listens for the result topic.
    QVERIFY(!windows_->host.events().hasListener(
        dialog->label(), core::windowEventName(kCustomerLookupResultTopic)));
}

// Reads the first two customers straight from the main window's store. A dialog picker is then
// given three values with an id the service does not know in the middle.
void CustomerLookupTest::pickerInDialogWindowShowsChosenCustomers() {
    core::WindowContext& main = signedInMain(u"admin"_s);
    const auto page = testing::finish(
        main.store<CustomerStore>().queryCustomers({{u"page"_s, 1}, {u"per_page"_s, 2}}));
    QCOMPARE(page.value->rows.size(), 2);
    core::WindowContext* dialog = windows_->openDialog();
    QVERIFY(dialog);
    CustomerRemoteMultiSelect picker(*dialog);
    const QString unknown = u"00000000-0000-4000-8000-000000000000"_s;
    picker.setValues(
        {page.value->rows.at(0).customerId, unknown, page.value->rows.at(1).customerId});
    // Every value shows the loading text until its lookup returns.
    QCOMPARE(shownLabels(picker), QStringList(3, u"加载中…"_s));
    QTRY_VERIFY(picker.pendingLookups().isEmpty());
    // Known ids get their option labels. The unknown id keeps its place with the
    // no-longer-accessible text and stays among the values.
    QCOMPARE(shownLabels(picker),
             (QStringList{customerOptionLabel(page.value->rows.at(0)), u"客户已不可访问"_s,
                          customerOptionLabel(page.value->rows.at(1))}));
    QCOMPARE(picker.values().size(), 3);
    QVERIFY(picker.customer(page.value->rows.at(1).customerId));
}

// 45 ids c0001 to c0045 are looked up in groups of 20, 20 and 5, so exactly three requests reach
// the server.
void CustomerLookupTest::pickerLooksUpChosenIdsInGroupsOf20() {
    ScriptedHttpServer server;
    QVERIFY(server.start());
    QTemporaryDir folder;
    core::LocalStorage storage(folder.filePath(u"storage.json"_s));
    core::WindowContext main(u"main"_s, core::ApiConfig::fromSettings(server.apiBase(), {}),
                             nullptr, &storage);
    QStringList ids;
    // Pads the number to four digits: 7 becomes c0007.
    for (int i = 1; i <= 45; ++i)
        ids.append(u"c%1"_s.arg(i, 4, 10, QChar(u'0')));
    // Requests may reach the server in any order: the second to arrive fails, the others find
    // every customer but c0003.
    QJsonArray found;
    for (const QString& id : ids) {
        if (id != u"c0003"_s)
            found.append(customerObject(id));
    }
    // Each successful answer lists all 44 found customers, not just its group. The expected labels
    // show that ids of the failed group still get the failure text, so rows are applied only to
    // the ids their request asked for.
    server.enqueue(pageAnswer(found, found.size()));
    server.enqueue(ScriptedResponse::json(500, R"({"code":500,"message":"服务繁忙"})"));
    server.enqueue(pageAnswer(found, found.size()));

    QWidget window;
    auto* picker = new CustomerRemoteMultiSelect(main, &window);
    window.show();
    picker->setValues(ids);
    QCOMPARE(shownLabels(*picker), QStringList(45, u"加载中…"_s));
    QTRY_VERIFY(picker->pendingLookups().isEmpty());
    QCOMPARE(server.requests().size(), 3);
    QList<QStringList> groups;
    for (const testing::RecordedRequest& request : server.requests())
        groups.append(queriedIds(request));
    // Taken before sorting: the second recorded request received the 500, the second response
    // served.
    const QStringList failedGroup = groups.at(1);
    // Sorting by first id restores id order whatever the arrival order, so the groups can be
    // compared with consecutive slices of ids.
    std::sort(groups.begin(), groups.end(),
              [](const QStringList& a, const QStringList& b) { return a.first() < b.first(); });
    QCOMPARE(groups, (QList<QStringList>{ids.mid(0, 20), ids.mid(20, 20), ids.mid(40)}));
    const QStringList labels = shownLabels(*picker);
    for (int i = 0; i < ids.size(); ++i) {
        const QString& id = ids.at(i);
        // Failure is tested first, so c0003 shows the failure text if it lies in the failed group.
        // Otherwise it shows the no-longer-accessible text. Any other id, such as c0012, shows
        // 客户c0012（13900000012）.
        const QString expected = failedGroup.contains(id) ? u"客户加载失败"_s
                                 : id == u"c0003"_s       ? u"客户已不可访问"_s
                                                    : u"客户%1（1390000%2）"_s.arg(id, id.right(4));
        QCOMPARE(labels.at(i), expected);
    }
    // The values keep all 45 ids, including those that failed or were not found.
    QCOMPARE(picker->values(), ids);
    QVERIFY(ui::ToastStack::of(&window)->messages().contains(u"加载已选客户失败"_s));
}

// initialLabel stands in while loading. When nothing is found or the lookup fails it is kept; a
// found record replaces it.
void CustomerLookupTest::singlePickerShowsItsStates_data() {
    QTest::addColumn<int>("answer");  // 0 found, 1 missing, 2 failure
    QTest::addColumn<QString>("initialLabel");
    QTest::addColumn<QString>("shown");
    QTest::newRow("found") << 0 << u"旧名"_s << u"客户c0007（13900000007）"_s;
    QTest::newRow("missing") << 1 << QString() << u"客户已不可访问"_s;
    QTest::newRow("missing with label") << 1 << u"旧名"_s << u"旧名"_s;
    QTest::newRow("failure") << 2 << QString() << u"客户加载失败"_s;
    QTest::newRow("failure with label") << 2 << u"旧名"_s << u"旧名"_s;
}

void CustomerLookupTest::singlePickerShowsItsStates() {
    QFETCH(int, answer);
    QFETCH(QString, initialLabel);
    QFETCH(QString, shown);
    ScriptedHttpServer server;
    QVERIFY(server.start());
    QTemporaryDir folder;
    core::LocalStorage storage(folder.filePath(u"storage.json"_s));
    core::WindowContext main(u"main"_s, core::ApiConfig::fromSettings(server.apiBase(), {}),
                             nullptr, &storage);
    if (answer == 0)
        server.enqueue(pageAnswer({customerObject(u"c0007"_s)}, 1));
    else if (answer == 1)
        server.enqueue(pageAnswer({}, 0));
    else
        server.enqueue(ScriptedResponse::json(500, R"({"code":500,"message":"服务繁忙"})"));
    QWidget window;
    auto* picker = new CustomerRemoteSelect(main, &window);
    window.show();
    picker->setInitialLabel(initialLabel);
    picker->setValue(u"c0007"_s);
    // Before the answer, the initial label is shown if one is set, and the loading text otherwise.
    QCOMPARE(picker->shownText(), initialLabel.isEmpty() ? u"加载中…"_s : initialLabel);
    QTRY_VERIFY(picker->pendingLookups().isEmpty());
    QCOMPARE(picker->shownText(), shown);
    QCOMPARE(picker->value(), u"c0007"_s);
    // The toast appears only when the lookup failed, not when the customer is missing.
    QCOMPARE(ui::ToastStack::of(&window)->messages().contains(u"加载所选客户失败"_s), answer == 2);
}

// The answer to page 1 is held while page 2 is answered at once. Page 2's result must stay when
// the older answer arrives last.
void CustomerLookupTest::pickerSearchesOnlyNewestAndExcludes() {
    ScriptedHttpServer server;
    QVERIFY(server.start());
    QTemporaryDir folder;
    core::LocalStorage storage(folder.filePath(u"storage.json"_s));
    core::WindowContext main(u"main"_s, core::ApiConfig::fromSettings(server.apiBase(), {}),
                             nullptr, &storage);
    // hold() keeps this response back until releaseHeld().
    server.enqueue(pageAnswer({customerObject(u"c0001"_s)}, 41).hold());
    server.enqueue(pageAnswer({customerObject(u"c0002"_s)}, 41));
    QWidget window;
    auto* picker = new CustomerRemoteSelect(main, &window);
    window.show();
    picker->setExcludedId(u"c0009"_s);
    picker->requestPage(1);
    // Waits until the first request has reached the server, so both requests are in flight
    // together.
    QTRY_COMPARE(server.requests().size(), 1);
    picker->requestPage(2);
    QTRY_COMPARE(server.requests().size(), 2);
    QTRY_COMPARE(picker->results().size(), 1);
    server.releaseHeld();
    // Gives the released older answer time to arrive and be processed.
    QTest::qWait(100);
    // The older answer came last and changed nothing.
    QCOMPARE(picker->results().first().value, u"c0002"_s);
    QCOMPARE(picker->currentPage(), 2);
    QCOMPARE(picker->total(), 41);
    // The second request carries the excluded id, the page size of 20 and page 2.
    const QUrlQuery query(QUrl(QString::fromUtf8(server.requests().at(1).target)).query());
    QCOMPARE(query.queryItemValue(u"excluded_customer_ids"_s), u"c0009"_s);
    QCOMPARE(query.queryItemValue(u"per_page"_s), u"20"_s);
    QCOMPARE(query.queryItemValue(u"page"_s), u"2"_s);

    // Activating a result emits customerChosen once with its id, and the label is then built from
    // that result row.
    QSignalSpy chosen(picker, &CustomerRemoteSelect::customerChosen);
    picker->popup()->optionActivated(u"c0002"_s);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().at(0).toString(), u"c0002"_s);
    QCOMPARE(picker->shownText(), u"客户c0002（13900000002）"_s);
}

QTEST_MAIN(CustomerLookupTest)
#include "tst_customer_lookup.moc"
