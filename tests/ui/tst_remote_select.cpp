/*
 * Tests RemoteSelect against a fake service whose requests stay open until the test answers them,
 * so the order and timing of answers can be chosen freely. Service::fetch returns a RemoteFetch
 * callable that records each request as a PendingRequest, parented to the service's owner object.
 * For each request it hands back a coroutine that waits on that request's answered signal and then
 * returns the answer or throws. Only the newest request's answer or failure may be applied. Chosen
 * values must keep their labels across pages and write-backs, and unknown labels are fetched
 * through a batched lookup.
 */
#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include "client/ui/remote_select.h"

using namespace xianyue::ui;

namespace {

// One request the select made; the test decides when and how it is answered.
class PendingRequest : public QObject {
    Q_OBJECT
public:
    // The keyword and page the select asked for, recorded so tests can check what was sent.
    QString keyword;
    int page = 0;
    // Returned by waitForAnswer when fail is false; a default RemotePage means a page with no
    // options.
    RemotePage answer;
    bool fail = false;

    // Answers with a single option whose label and value are the same text. The total is the
    // overall count the select reports, not the size of this page.
    void respond(const QString& label, int total = 1) {
        answer.options = {{label, label}};
        answer.total = total;
        Q_EMIT answered();
    }
    // fail is set before the signal is emitted, so the waiting coroutine throws instead of
    // returning answer.
    void respondFailure() {
        fail = true;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();
};

// Suspends until answered is emitted, then throws if the request object has been destroyed or
// marked failed; the select therefore sees every failure as an exception.
QCoro::Task<RemotePage> waitForAnswer(QPointer<PendingRequest> request) {
    co_await qCoro(request.data(), &PendingRequest::answered);
    if (!request || request->fail)
        throw std::runtime_error("service unavailable");
    co_return request->answer;
}

// Keeps requests in creation order, so requests[0] is the oldest. Service is declared before the
// select in each test, so its owner, and with it every request, is destroyed after the select.
struct Service {
    QList<PendingRequest*> requests;
    QObject owner;

    RemoteFetch fetch() {
        // The third argument is ignored.
        return [this](QString keyword, int page, int) {
            auto* request = new PendingRequest;
            request->setParent(&owner);
            request->keyword = keyword;
            request->page = page;
            requests.append(request);
            return waitForAnswer(request);
        };
    }
};

// Reduces options to their labels, so comparisons do not depend on values.
QStringList labels(const QList<SelectOption>& options) {
    QStringList result;
    for (const SelectOption& option : options)
        result.append(option.label);
    return result;
}

}  // namespace

class RemoteSelectTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyNewestAnswerIsApplied_data();
    void onlyNewestAnswerIsApplied();
    void failures();
    void keywordIsDebounced();
    void emptyPageSaysNoData();
    void selectionKeepsLabelsAcrossPages();
    void answerAfterWidgetIsGone();
    void chosenValuesKeepTheirLabels();
    void chosenValuesAreLookedUp();
    void choiceCanBeCleared();
    void keywordIsCappedAt200();
};

// Covers both arrival orders of two overlapping requests; in each case only the second, newer one
// may reach the results.
void RemoteSelectTest::onlyNewestAnswerIsApplied_data() {
    QTest::addColumn<bool>("olderAnswersFirst");
    QTest::newRow("older answer arrives first") << true;
    QTest::newRow("older answer arrives last") << false;
}

void RemoteSelectTest::onlyNewestAnswerIsApplied() {
    QFETCH(bool, olderAnswersFirst);
    Service service;
    RemoteSelect select;
    select.setFetch(service.fetch());
    QSignalSpy applied(&select, &RemoteSelect::resultsApplied);
    // Two page requests in a row leave both outstanding, and the first becomes stale as soon as
    // the second is made.
    select.requestPage(1);
    select.requestPage(2);
    QCOMPARE(service.requests.size(), 2);
    PendingRequest* older = service.requests[0];
    PendingRequest* newer = service.requests[1];

    if (olderAnswersFirst) {
        older->respond(QStringLiteral("旧结果"), 30);
        // The short wait lets the stale answer's coroutine finish, so that the checks below would
        // see it if it were applied.
        QTest::qWait(20);
        // The older answer must not show, not even while the newer one is outstanding.
        QCOMPARE(applied.count(), 0);
        QVERIFY(select.results().isEmpty());
        QVERIFY(select.isLoading());
        newer->respond(QStringLiteral("新结果"), 30);
        QTRY_COMPARE(applied.count(), 1);
    } else {
        newer->respond(QStringLiteral("新结果"), 30);
        QTRY_COMPARE(applied.count(), 1);
        // The stale answer arrives after the newer one was applied and must not overwrite it.
        older->respond(QStringLiteral("旧结果"), 30);
        QTest::qWait(20);
    }
    QCOMPARE(applied.count(), 1);
    QCOMPARE(labels(select.results()), QStringList{QStringLiteral("新结果")});
    // Page and total come from the newer answer: page 2 and 30.
    QCOMPARE(select.currentPage(), 2);
    QCOMPARE(select.total(), 30);
    QVERIFY(!select.isLoading());
}

// Two requests are made for the same page. The first one's failure is stale and must not emit
// fetchFailed; the newest failure emits exactly once, sets the retry message and ends loading.
void RemoteSelectTest::failures() {
    Service service;
    RemoteSelect select;
    select.setFetch(service.fetch());
    QSignalSpy failed(&select, &RemoteSelect::fetchFailed);
    select.requestPage(1);
    select.requestPage(1);
    // A stale failure is as irrelevant as a stale answer.
    service.requests[0]->respondFailure();
    QTest::qWait(20);
    QCOMPARE(failed.count(), 0);
    service.requests[1]->respondFailure();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(select.statusText(), QStringLiteral("加载失败，请重试"));
    QVERIFY(!select.isLoading());
}

// Two keywords typed in quick succession start no request at once. After the debounce delay, a
// single request goes out with only the latest keyword and page 1. The 3000 ms timeout is the
// longest delay the test accepts.
void RemoteSelectTest::keywordIsDebounced() {
    Service service;
    RemoteSelect select;
    select.setFetch(service.fetch());
    select.setKeyword(QStringLiteral("林"));
    select.setKeyword(QStringLiteral("林晓"));
    QCOMPARE(service.requests.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(service.requests.size(), 1, 3000);
    QCOMPARE(service.requests[0]->keyword, QStringLiteral("林晓"));
    QCOMPARE(service.requests[0]->page, 1);
    // Clearing the keyword searches at once.
    select.setKeyword(QString());
    // The count is checked without waiting, so the request for the empty keyword must be made
    // synchronously.
    QCOMPARE(service.requests.size(), 2);
    QCOMPARE(service.requests[1]->keyword, QString());
}

// While a request is outstanding the status reads as loading; an answer with no options switches
// it to the no-data text.
void RemoteSelectTest::emptyPageSaysNoData() {
    Service service;
    RemoteSelect select;
    select.setFetch(service.fetch());
    select.requestPage(1);
    QCOMPARE(select.statusText(), QStringLiteral("加载中…"));
    // The request is answered by setting answer and emitting answered directly, because respond()
    // always adds one option.
    service.requests[0]->answer = RemotePage{};
    Q_EMIT service.requests[0]->answered();
    QTRY_VERIFY(!select.isLoading());
    QCOMPARE(select.statusText(), QStringLiteral("暂无数据"));
    QCOMPARE(select.popup()->message(), QString());  // popup closed: nothing shown
}

// In multiple mode, options chosen from page 1 and from page 2 both stay chosen with their labels,
// even though the second answer replaced the results that held the first option. Each
// optionActivated emission counts as one selectionChanged.
void RemoteSelectTest::selectionKeepsLabelsAcrossPages() {
    Service service;
    RemoteSelect select;
    select.setMultiple(true);
    select.setFetch(service.fetch());
    QSignalSpy changed(&select, &RemoteSelect::selectionChanged);
    select.requestPage(1);
    service.requests[0]->respond(QStringLiteral("林晓岚"), 2);
    QTRY_VERIFY(!select.isLoading());
    // optionActivated carries a value; respond() makes value and label equal, so the label also
    // serves as the value here.
    Q_EMIT select.popup()->optionActivated(QStringLiteral("林晓岚"));
    select.requestPage(2);
    service.requests[1]->respond(QStringLiteral("周子墨"), 2);
    QTRY_VERIFY(!select.isLoading());
    Q_EMIT select.popup()->optionActivated(QStringLiteral("周子墨"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(labels(select.selectedOptions()),
             (QStringList{QStringLiteral("林晓岚"), QStringLiteral("周子墨")}));
    // Choosing a chosen option again removes it.
    Q_EMIT select.popup()->optionActivated(QStringLiteral("周子墨"));
    QCOMPARE(select.values(), QStringList{QStringLiteral("林晓岚")});
}

// The select is deleted while its request is still pending. The test passes if answering
// afterwards neither crashes nor reaches the destroyed widget.
void RemoteSelectTest::answerAfterWidgetIsGone() {
    Service service;
    auto* select = new RemoteSelect;
    select->setFetch(service.fetch());
    select->requestPage(1);
    delete select;
    service.requests[0]->respond(QStringLiteral("迟到的结果"));
    QTest::qWait(20);  // the request finishes without touching the deleted select
}

// A form that writes its own values back (as the form builder does) keeps the labels it has.
void RemoteSelectTest::chosenValuesKeepTheirLabels() {
    Service service;
    RemoteSelect select;
    select.setMultiple(true);
    select.setFetch(service.fetch());
    select.requestPage(1);
    service.requests[0]->respond(QStringLiteral("林晓岚"));
    QTRY_VERIFY(!select.isLoading());
    Q_EMIT select.popup()->optionActivated(QStringLiteral("林晓岚"));
    // Writing back a value list that includes the already chosen value must not lose that value's
    // label.
    select.setValues({QStringLiteral("林晓岚"), QStringLiteral("id-9")});
    // Known from the results; unknown without a lookup: the value itself.
    QCOMPARE(labels(select.selectedOptions()),
             (QStringList{QStringLiteral("林晓岚"), QStringLiteral("id-9")}));
    QCOMPARE(select.values(), (QStringList{QStringLiteral("林晓岚"), QStringLiteral("id-9")}));
}

// The lookup receives at most two values per call, the limit passed to setLookup, so three unknown
// values are asked for in the batches {v1, v2} and {v3}. It answers every value except v2, which
// then shows the second lookup text, while the first is the text shown during the wait. Each call
// returns an already finished coroutine made by an immediately invoked lambda.
void RemoteSelectTest::chosenValuesAreLookedUp() {
    QList<QStringList> asked;
    RemoteSelect select;
    select.setLookup(
        [&asked](QStringList values) -> QCoro::Task<QList<SelectOption>> {
            asked.append(values);
            QList<SelectOption> found;
            for (const QString& value : values) {
                if (value != QStringLiteral("v2"))
                    found.append({QStringLiteral("名") + value, value});
            }
            return [](QList<SelectOption> result) -> QCoro::Task<QList<SelectOption>> {
                co_return result;
            }(found);
        },
        2);
    select.setLookupTexts({QStringLiteral("加载中…"), QStringLiteral("已不可访问"), {}});
    select.setMultiple(true);
    select.setValues({QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3")});
    // pendingLookups becomes empty only once every batch has answered.
    QTRY_VERIFY(select.pendingLookups().isEmpty());
    QCOMPARE(asked, (QList<QStringList>{{QStringLiteral("v1"), QStringLiteral("v2")},
                                        {QStringLiteral("v3")}}));
    QCOMPARE(labels(select.selectedOptions()),
             (QStringList{QStringLiteral("名v1"), QStringLiteral("已不可访问"),
                          QStringLiteral("名v3")}));
    // Known labels are not asked for again.
    select.setValues({QStringLiteral("v3")});
    // Only v3 remains and its label is already known, so no third call is made.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(labels(select.selectedOptions()), QStringList{QStringLiteral("名v3")});
}

// A single select shows the chosen option's label. Delete, pressed with focus, clears the choice
// once; a second Delete with nothing chosen emits no further selectionChanged.
void RemoteSelectTest::choiceCanBeCleared() {
    Service service;
    RemoteSelect select;
    select.setFetch(service.fetch());
    select.setSelectedOptions({{QStringLiteral("林晓岚"), QStringLiteral("u1")}});
    QCOMPARE(select.shownText(), QStringLiteral("林晓岚"));
    QSignalSpy changed(&select, &RemoteSelect::selectionChanged);
    // The select is shown and focused so that the key events reach it.
    select.show();
    select.setFocus();
    QTest::keyClick(&select, Qt::Key_Delete);
    QCOMPARE(changed.count(), 1);
    QVERIFY(select.value().isEmpty());
    QCOMPARE(select.shownText(), QString());
    QTest::keyClick(&select, Qt::Key_Delete);
    QCOMPARE(changed.count(), 1);  // nothing left to clear
}

// With the debounce delay set to 0, a keyword of 250 characters must be cut to kKeywordLimit
// characters before it is sent.
void RemoteSelectTest::keywordIsCappedAt200() {
    Service service;
    RemoteSelect select;
    select.setFetch(service.fetch());
    select.setSearchDelay(0);
    select.setKeyword(QString(250, QChar(u'林')));
    QTRY_COMPARE(service.requests.size(), 1);
    QCOMPARE(service.requests[0]->keyword.size(), RemoteSelect::kKeywordLimit);
}

QTEST_MAIN(RemoteSelectTest)
#include "tst_remote_select.moc"
