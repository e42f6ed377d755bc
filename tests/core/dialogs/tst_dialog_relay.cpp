// The request/reply exchange between windows: the asking helper and the main window's relays,
// over a real host's event hub.

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/dialogs/main_window_relays.h"
#include "dialog_test_host.h"
#include "host/command_error.h"
#include "host/event_hub.h"

#include <QApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::core;
using namespace std::chrono_literals;

namespace {

// Both sides of the exchange use these topics. windowEventName turns each one into the hub's event
// name by adding a fixed prefix, as requestIdsHaveTheirShape checks.
const QString kRequestTopic = u"test-relay:request"_s;
const QString kResultTopic = u"test-relay:result"_s;

// Records the outcome of one request from an asking window. result holds the reply, reason and
// message hold a RelayError, and done turns true once the coroutine ends either way, which the
// QTRY checks poll.
struct Exchange {
    bool done = false;
    std::optional<QJsonObject> result;
    std::optional<RelayError::Reason> reason;
    QString message;
};

// Only RelayError is caught and recorded. The record is shared so the checks can still read it
// after this coroutine has suspended and returned to the caller.
QCoro::Task<void> recordExchange(QCoro::Task<QJsonObject> asking, std::shared_ptr<Exchange> into) {
    try {
        into->result = co_await asking;
    } catch (const RelayError& error) {
        into->reason = error.reason();
        into->message = error.message();
    }
    into->done = true;
}

// Returns as soon as the request is started. The request runs on while the event loop turns, so
// callers wait on done with QTRY_VERIFY.
std::shared_ptr<Exchange> ask(WindowContext& context, RelayRequest request) {
    auto exchange = std::make_shared<Exchange>();
    recordExchange(requestFromMainWindow(context, std::move(request)), exchange);
    return exchange;
}

// Builds a request with a default limit of 2 s. Passing std::nullopt gives no time limit at all,
// which endsWhenTheAskingWindowCloses relies on.
RelayRequest testRequest(std::optional<std::chrono::milliseconds> limit = 2s) {
    RelayRequest request;
    request.requestTopic = kRequestTopic;
    request.resultTopic = kResultTopic;
    request.requestIdPrefix = u"test-relay"_s;
    // The payload carries an action the route allows and a string name, which testRoute's
    // acceptsRequest requires.
    request.payload = {{u"action"_s, u"save"_s}, {u"name"_s, u"张三"_s}};
    request.timeLimit = limit;
    request.timeoutMessage = u"测试超时"_s;
    request.connectionMessage = u"无法连接测试窗口"_s;
    return request;
}

// Handlers of the main window's side: free coroutines, as the registry requires.
QCoro::Task<QJsonObject> echoName(RelayCall call) {
    // Echoes only the name. The success, action, replyTo and requestID fields that
    // mainWindowAnswersTheAskingWindow reads are added by the relay, not here.
    co_return QJsonObject{{u"message"_s, u"已保存"_s}, {u"name"_s, call.payload.value(u"name"_s)}};
}

QCoro::Task<QJsonObject> failWithApiError(RelayCall call) {
    // The unreachable co_return is what makes this a coroutine, so the ApiRequestError, carrying
    // the payload's failure text and status 422, reaches the relay when the task is awaited.
    throw ApiRequestError(call.payload.value(u"failure"_s).toString(), 422);
    co_return QJsonObject{};
}

QCoro::Task<QJsonObject> failWithCommandError(RelayCall call) {
    // Same shape as failWithApiError, but it throws host::CommandError, so answersFailures can
    // show that both error types give the same reply.
    throw host::CommandError{call.payload.value(u"failure"_s).toString()};
    co_return QJsonObject{};
}

// Route for the main window's side of the test topics. Only save and delete are allowed actions, a
// request needs a string name, and failureMessage is the fallback text when a failure brings none.
RelayRoute testRoute(RelayHandler handler) {
    RelayRoute route;
    route.requestTopic = kRequestTopic;
    route.resultTopic = kResultTopic;
    route.actions = {u"save"_s, u"delete"_s};
    route.acceptsRequest = [](const QJsonObject& request) {
        return request.value(u"name"_s).isString();
    };
    route.failureMessage = u"测试保存失败"_s;
    route.handler = std::move(handler);
    return route;
}

}  // namespace

class DialogRelayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test slot gets a fresh host, so windows, contexts and hub listeners never carry over
    // from one slot to the next.
    void init() { windows_ = std::make_unique<DialogTestHost>(); }
    void cleanup() { windows_.reset(); }

    void requestIdsHaveTheirShape() {
        // A request id is the prefix followed by two dash-separated runs of lowercase letters and
        // digits, the last one six long. Two calls in a row must give different ids.
        static const QRegularExpression shape(
            u"^account-settings-profile-[0-9a-z]+-[0-9a-z]{6}$"_s);
        const QString first = makeRequestId(u"account-settings-profile");
        QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
        QVERIFY(makeRequestId(u"account-settings-profile") != first);
        QCOMPARE(windowEventName(u"account-settings:request"),
                 u"quillmere:account-settings:request"_s);
    }

    void actionTimeLimit_data() {
        QTest::addColumn<int>("requested");  // -1: none
        QTest::addColumn<int>("expected");
        // With no request the limit is 5000 ms. A request below one second is raised to 1000 ms,
        // and anything larger is kept, so 12000 stays 12000.
        QTest::newRow("default") << -1 << 5000;
        QTest::newRow("below one second") << 200 << 1000;
        QTest::newRow("caller's choice") << 12000 << 12000;
    }
    void actionTimeLimit() {
        QFETCH(int, requested);
        QFETCH(int, expected);
        const auto limit = actionRelayTimeLimit(
            requested < 0 ? std::nullopt : std::optional<std::chrono::milliseconds>(requested));
        QCOMPARE(limit.count(), expected);
    }

    void mainWindowAnswersTheAskingWindow() {
        WindowContext& main = windows_->main();
        MainWindowRelays relays(main);
        // listen gives a non-zero id when the route is registered. onlyTheMainWindowAnswers shows
        // that it gives 0 when the route is refused.
        QVERIFY(relays.listen(testRoute(&echoName)) != 0);

        // The dialog is opened through the host, so the content factory gives it its own
        // WindowContext, which is looked up next by label.
        const auto label = openDialogWindow(main, {.kind = u"action"_s, .title = u"操作"_s});
        QVERIFY(label);
        WindowContext* dialog = windows_->context(*label);
        QVERIFY(dialog);

        // The reply has to travel dialog to main to dialog over the hub, so QTRY_VERIFY keeps the
        // event loop running until it arrives.
        const auto exchange = ask(*dialog, testRequest());
        QTRY_VERIFY(exchange->done);
        QVERIFY2(exchange->result, qPrintable(exchange->message));
        const QJsonObject result = *exchange->result;
        // Besides the handler's own fields, the reply carries success, the action, the asking
        // window's label as replyTo, and a requestID built from the request's prefix.
        QCOMPARE(result.value(u"success"_s), QJsonValue(true));
        QCOMPARE(result.value(u"message"_s).toString(), u"已保存"_s);
        QCOMPARE(result.value(u"name"_s).toString(), u"张三"_s);
        QCOMPARE(result.value(u"action"_s).toString(), u"save"_s);
        QCOMPARE(result.value(u"replyTo"_s).toString(), *label);
        QVERIFY(result.value(u"requestID"_s).toString().startsWith(u"test-relay-"_s));
        // Once answered, the asker removes its result listener, so a finished exchange leaves
        // nothing on the hub.
        QVERIFY(!windows_->host.events().hasListener(*label, windowEventName(kResultTopic)));
    }

    // Results that are not the answer to this request leave it waiting until its time limit.
    void ignoresResultsThatDoNotMatch_data() {
        // Each row names one way the fake main window spoils its single reply. In every case the
        // reply must be ignored.
        QTest::addColumn<QString>("mismatch");
        QTest::newRow("foreign requestID") << u"requestID"_s;
        QTest::newRow("reply to another window") << u"replyTo"_s;
        QTest::newRow("refused shape") << u"shape"_s;
        QTest::newRow("not an object") << u"array"_s;
    }
    void ignoresResultsThatDoNotMatch() {
        QFETCH(QString, mismatch);
        host::EventHub& hub = windows_->host.events();
        WindowContext& main = windows_->main();
        // A main window that answers every request with one wrong result.
        hub.listen(u"main"_s, windowEventName(kRequestTopic), &main,
                   [&hub, mismatch](const host::HostEvent& event) {
                       const QJsonObject request = event.payload.toObject();
                       QJsonObject result{{u"requestID"_s, request.value(u"requestID"_s)},
                                          {u"replyTo"_s, request.value(u"replyTo"_s)},
                                          {u"success"_s, true}};
                       // The reply first copies requestID and replyTo from the request, so it
                       // would match if left alone. Each branch then breaks exactly one thing.
                       if (mismatch == u"requestID"_s) {
                           result.insert(u"requestID"_s, u"test-relay-other"_s);
                       } else if (mismatch == u"replyTo"_s) {
                           result.insert(u"replyTo"_s, u"dialog-other-1-1"_s);
                       } else if (mismatch == u"shape"_s) {
                           // Without success, the hasRelayOutcome check set below as acceptsResult
                           // refuses the reply.
                           result.remove(u"success"_s);
                       }
                       const QJsonValue payload =
                           mismatch == u"array"_s ? QJsonValue(QJsonArray{result}) : result;
                       // The reply goes, from main and on the result topic, to whichever window
                       // the request's replyTo names.
                       hub.emitTo(request.value(u"replyTo"_s).toString(),
                                  windowEventName(kResultTopic), payload, u"main"_s);
                   });

        const auto label = openDialogWindow(main, {.kind = u"action"_s});
        QVERIFY(label);
        // A 300 ms limit keeps the check short. The exchange is expected to end only through this
        // limit.
        RelayRequest request = testRequest(300ms);
        request.acceptsResult = hasRelayOutcome;
        const auto exchange = ask(*windows_->context(*label), std::move(request));
        QTRY_VERIFY(exchange->done);
        QVERIFY(!exchange->result);
        // A timeout reports TimedOut together with the request's own timeoutMessage.
        QCOMPARE(exchange->reason, RelayError::Reason::TimedOut);
        QCOMPARE(exchange->message, u"测试超时"_s);
        // The result listener is removed on timeout as well, not only on a matching reply.
        QVERIFY(!hub.hasListener(*label, windowEventName(kResultTopic)));
    }

    void matchesByOtherFieldsWhenTheRelaySaysSo() {
        host::EventHub& hub = windows_->host.events();
        WindowContext& main = windows_->main();
        // Customer relays answer without requestID; the asker matches on customerID.
        hub.listen(u"main"_s, windowEventName(kRequestTopic), &main,
                   [&hub](const host::HostEvent& event) {
                       const QJsonObject request = event.payload.toObject();
                       // Two replies are sent, the first for another customer. With requestID
                       // checks off, only acceptsResult decides, so c-2 is passed over and c-1
                       // ends the exchange.
                       for (const QString& customer : {u"c-2"_s, u"c-1"_s}) {
                           hub.emitTo(request.value(u"replyTo"_s).toString(),
                                      windowEventName(kResultTopic),
                                      QJsonObject{{u"customerID"_s, customer},
                                                  {u"replyTo"_s, request.value(u"replyTo"_s)}},
                                      u"main"_s);
                       }
                   });
        const auto label = openDialogWindow(main, {.kind = u"customer-detail"_s});
        QVERIFY(label);
        RelayRequest request = testRequest();
        // With this off, replies without a requestID reach acceptsResult instead of being dropped.
        request.requireRequestId = false;
        request.acceptsResult = [](const QJsonObject& result) {
            return result.value(u"customerID"_s).toString() == u"c-1"_s;
        };
        const auto exchange = ask(*windows_->context(*label), std::move(request));
        QTRY_VERIFY(exchange->done);
        QVERIFY(exchange->result);
        QCOMPARE(exchange->result->value(u"customerID"_s).toString(), u"c-1"_s);
    }

    void failsWhenItCannotSend() {
        // This context has a null host, so the request cannot be emitted. The exchange ends with
        // NotSent and the request's connectionMessage.
        WindowContext outsideHost(u"dialog-action-1-1"_s, DialogTestHost::config(), nullptr,
                                  &windows_->storage);
        const auto exchange = ask(outsideHost, testRequest());
        QTRY_VERIFY(exchange->done);
        QCOMPARE(exchange->reason, RelayError::Reason::NotSent);
        QCOMPARE(exchange->message, u"无法连接测试窗口"_s);
    }

    // Without a time limit the exchange still ends, and stops listening, when its window goes.
    void endsWhenTheAskingWindowCloses() {
        WindowContext& main = windows_->main();
        const auto label = openDialogWindow(main, {.kind = u"account-settings"_s});
        QVERIFY(label);
        // With no time limit, only the window closing can end this exchange.
        const auto exchange = ask(*windows_->context(*label), testRequest(std::nullopt));
        // The window is closed only once the asker is listening, so the close ends an exchange
        // that is really waiting.
        QTRY_VERIFY(windows_->host.events().hasListener(*label, windowEventName(kResultTopic)));
        QVERIFY(!exchange->done);

        // Closing the asking window ends the exchange with WindowClosed and removes its result
        // listener.
        QVERIFY(windows_->host.windows().close(*label));
        QTRY_VERIFY(exchange->done);
        QCOMPARE(exchange->reason, RelayError::Reason::WindowClosed);
        QVERIFY(!windows_->host.events().hasListener(*label, windowEventName(kResultTopic)));
    }

    void checksTheRequestBeforeHandlingIt_data() {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("accepted");
        // A request that passes every check. Each row below changes or removes one of its fields
        // while the sender stays fixed.
        const QJsonObject valid{{u"requestID"_s, u"r-1"_s},
                                {u"replyTo"_s, u"dialog-action-1-1"_s},
                                {u"action"_s, u"save"_s},
                                {u"name"_s, u"张三"_s}};
        const QString sender = u"dialog-action-1-1"_s;
        // An undefined value removes the key, and any other value replaces it.
        auto with = [&valid](const QString& key, const QJsonValue& value) {
            QJsonObject changed = valid;
            if (value.isUndefined()) {
                changed.remove(key);
            } else {
                changed.insert(key, value);
            }
            return QJsonValue(changed);
        };
        QTest::newRow("valid") << QJsonValue(valid) << sender << true;
        QTest::newRow("no requestID")
            << with(u"requestID"_s, QJsonValue::Undefined) << sender << false;
        QTest::newRow("requestID not text") << with(u"requestID"_s, 7) << sender << false;
        // replyTo must be non-empty and equal to the sending window's label, so a request cannot
        // send its reply to a different window.
        QTest::newRow("empty replyTo") << with(u"replyTo"_s, u""_s) << sender << false;
        QTest::newRow("replyTo names another window")
            << with(u"replyTo"_s, u"dialog-other-2-2"_s) << sender << false;
        QTest::newRow("action not allowed") << with(u"action"_s, u"drop"_s) << sender << false;
        QTest::newRow("action not text") << with(u"action"_s, 1) << sender << false;
        // testRoute's acceptsRequest needs name to be a string, so a number is refused.
        QTest::newRow("data of the wrong type") << with(u"name"_s, 3) << sender << false;
        QTest::newRow("not an object") << QJsonValue(u"save"_s) << sender << false;
    }
    void checksTheRequestBeforeHandlingIt() {
        QFETCH(QJsonValue, payload);
        QFETCH(QString, sender);
        QFETCH(bool, accepted);
        // checkRequest is static, so it runs without a host. It gives a call only when every check
        // passes, taking requestId, replyTo and action from the payload.
        const auto call = MainWindowRelays::checkRequest(testRoute(&echoName), payload, sender);
        QCOMPARE(call.has_value(), accepted);
        if (call) {
            QCOMPARE(call->requestId, u"r-1"_s);
            QCOMPARE(call->replyTo, sender);
            QCOMPARE(call->action, u"save"_s);
        }
    }

    void answersFailures_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("commandError");
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QJsonObject>("expected");
        // SuccessAndMessage answers a failure with success false and a message. ErrorText answers
        // with an error field only and no success, as the rows show.
        const auto successForm = int(RelayRoute::FailureForm::SuccessAndMessage);
        const auto errorForm = int(RelayRoute::FailureForm::ErrorText);
        QTest::newRow("message of the failure")
            << successForm << false << u"姓名不能为空"_s
            << QJsonObject{{u"success"_s, false}, {u"message"_s, u"姓名不能为空"_s}};
        // An empty thrown message falls back to the route's failureMessage.
        QTest::newRow("relay's text when the failure has none")
            << successForm << false << u""_s
            << QJsonObject{{u"success"_s, false}, {u"message"_s, u"测试保存失败"_s}};
        // A host::CommandError is answered the same way as an ApiRequestError.
        QTest::newRow("command failure")
            << successForm << true << u"打印机未连接"_s
            << QJsonObject{{u"success"_s, false}, {u"message"_s, u"打印机未连接"_s}};
        QTest::newRow("error form")
            << errorForm << false << u"客户不存在"_s << QJsonObject{{u"error"_s, u"客户不存在"_s}};
        // A message of one space counts as none, so the route's text is used.
        QTest::newRow("error form, relay's text")
            << errorForm << false << u" "_s << QJsonObject{{u"error"_s, u"测试保存失败"_s}};
    }
    void answersFailures() {
        QFETCH(int, form);
        QFETCH(bool, commandError);
        QFETCH(QString, thrown);
        QFETCH(QJsonObject, expected);
        WindowContext& main = windows_->main();
        MainWindowRelays relays(main);
        RelayRoute route = testRoute(commandError ? RelayHandler(&failWithCommandError)
                                                  : RelayHandler(&failWithApiError));
        route.failureForm = RelayRoute::FailureForm(form);
        relays.listen(std::move(route));

        const auto label = openDialogWindow(main, {.kind = u"action"_s});
        QVERIFY(label);
        RelayRequest request = testRequest();
        request.payload.insert(u"failure"_s, thrown);
        const auto exchange = ask(*windows_->context(*label), std::move(request));
        QTRY_VERIFY(exchange->done);
        QVERIFY(exchange->result);
        // Every expected key must match, and other keys in the reply are allowed. success is the
        // exception, and the next check handles it.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QCOMPARE(exchange->result->value(it.key()), it.value());
        }
        // The error form must not carry a success field at all.
        QCOMPARE(exchange->result->contains(u"success"_s), expected.contains(u"success"_s));
        // Whatever the form, relayFailure must read the reply as a failure.
        QVERIFY(xianyue::core::relayFailure(*exchange->result, u"测试保存失败"_s).has_value());
    }

    void relayFailure_data() {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QString>("failure");  // empty: none
        // A reply with success true, or with neither success false nor an error, has no failure.
        QTest::newRow("success") << QJsonObject{{u"success"_s, true}} << u""_s;
        QTest::newRow("data without error") << QJsonObject{{u"page"_s, QJsonObject{}}} << u""_s;
        QTest::newRow("refused with message")
            << QJsonObject{{u"success"_s, false}, {u"message"_s, u"原密码错误"_s}}
            << u"原密码错误"_s;
        // success false with no message gives the fallback text passed to relayFailure.
        QTest::newRow("refused without message")
            << QJsonObject{{u"success"_s, false}} << u"保存失败"_s;
        QTest::newRow("error text")
            << QJsonObject{{u"error"_s, u"客户不存在"_s}} << u"客户不存在"_s;
        // An empty error text counts as no failure.
        QTest::newRow("empty error text") << QJsonObject{{u"error"_s, u""_s}} << u""_s;
    }
    void relayFailure() {
        QFETCH(QJsonObject, result);
        QFETCH(QString, failure);
        // value_or(QString()) lets the rows with no failure compare against an empty expected
        // text.
        QCOMPARE(xianyue::core::relayFailure(result, u"保存失败"_s).value_or(QString()), failure);
    }

    void shellRelaysAreAnsweredWhileListening() {
        registerShellRelay(testRoute(&failWithApiError));
        // Registered routes are kept by topic, so the second replaces the first. The echo handler
        // must answer, and the failing one must not.
        registerShellRelay(testRoute(&echoName));  // the same topic: replaces the first
        WindowContext& main = windows_->main();
        auto relays = std::make_unique<MainWindowRelays>(main);
        // The main window starts listening for the registered shell routes only after this call.
        relays->listenToShellRelays();
        QVERIFY(windows_->host.events().hasListener(u"main"_s, windowEventName(kRequestTopic)));

        const auto label = openDialogWindow(main, {.kind = u"action"_s});
        QVERIFY(label);
        const auto answered = ask(*windows_->context(*label), testRequest());
        QTRY_VERIFY(answered->done);
        QVERIFY(answered->result);
        QCOMPARE(answered->result->value(u"success"_s), QJsonValue(true));

        // Once the shell is gone the request gets no answer and runs into its time limit.
        relays.reset();
        QVERIFY(!windows_->host.events().hasListener(u"main"_s, windowEventName(kRequestTopic)));
        const auto unanswered = ask(*windows_->context(*label), testRequest(200ms));
        QTRY_VERIFY(unanswered->done);
        QCOMPARE(unanswered->reason, RelayError::Reason::TimedOut);
    }

    void pageRelaysEndWithTheirPage() {
        WindowContext& main = windows_->main();
        MainWindowRelays relays(main);
        auto page = std::make_unique<QObject>();
        // Passing page ties the listener to that object. When the page is destroyed the listener
        // goes, while relays itself lives on.
        QVERIFY(relays.listen(testRoute(&echoName), page.get()) != 0);
        QVERIFY(windows_->host.events().hasListener(u"main"_s, windowEventName(kRequestTopic)));
        page.reset();
        QVERIFY(!windows_->host.events().hasListener(u"main"_s, windowEventName(kRequestTopic)));
    }

    void onlyTheMainWindowAnswers() {
        const auto label = openDialogWindow(windows_->main(), {.kind = u"action"_s});
        QVERIFY(label);
        // Relays built on a dialog's context refuse to listen: listen gives 0, and nothing is
        // registered for the dialog.
        MainWindowRelays relays(*windows_->context(*label));
        QCOMPARE(relays.listen(testRoute(&echoName)), MainWindowRelays::ListenerId(0));
        QVERIFY(!windows_->host.events().hasListener(*label, windowEventName(kRequestTopic)));
    }

private:
    std::unique_ptr<DialogTestHost> windows_;
};

QTEST_MAIN(DialogRelayTest)
#include "tst_dialog_relay.moc"
