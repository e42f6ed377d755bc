/*
 * Checks the debounce rules with Qt Test: DebouncedText emits valueChanged once, with the latest
 * text, after a quiet period, but takes an empty text at once and drops any pending one. SearchBox
 * applies the same rules to typed keys through keywordChanged, while Return and clearing emit at
 * once. Each test builds its own object and counts emissions with a QSignalSpy.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "client/ui/debounced_text.h"
#include "client/ui/search_box.h"

using namespace xianyue::ui;

class DebounceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsAfterQuietPeriod();
    void emptyTextIsTakenAtOnce();
    void searchBoxDebouncesTyping();
    void searchBoxEnterSearchesAtOnce();
};

void DebounceTest::followsAfterQuietPeriod() {
    DebouncedText text;
    // The default delay is 250 ms, and the later waits of 350 and 400 ms are chosen to outlast it.
    QCOMPARE(text.delay(), 250);
    // A longer delay keeps the test steady on a busy machine; the rule is the same.
    text.setDelay(800);
    QSignalSpy changed(&text, &DebouncedText::valueChanged);
    QElapsedTimer sinceLastChange;
    text.setSource(QStringLiteral("林"));
    QTest::qWait(50);
    // Each change comes 50 ms after the last, well inside the delay, so each one restarts the wait
    // instead of firing.
    text.setSource(QStringLiteral("林晓"));
    QTest::qWait(50);
    text.setSource(QStringLiteral("林晓岚"));
    // The timer starts after the final change, so the elapsed time is measured from the text that
    // should be taken.
    sinceLastChange.start();
    // QTRY polls the event loop until the count is 1 or 5000 ms pass, so timers can fire while it
    // waits.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
    // Taken once, with the last text, and not before the delay after the last change.
    QVERIFY(sinceLastChange.elapsed() >= 800);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("林晓岚"));
    QCOMPARE(text.value(), QStringLiteral("林晓岚"));
}

void DebounceTest::emptyTextIsTakenAtOnce() {
    DebouncedText text;
    text.setSource(QStringLiteral("abc"));
    // flush takes the pending source at once, so the spy made next starts from a settled "abc".
    text.flush();
    QCOMPARE(text.value(), QStringLiteral("abc"));
    QSignalSpy changed(&text, &DebouncedText::valueChanged);
    text.setSource(QStringLiteral("ab"));
    text.setSource(QString());
    // No wait comes before this check, so the empty text must be emitted synchronously.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(text.value(), QString());
    // The pending "ab" does not come back later.
    QTest::qWait(350);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(text.value(), QString());
}

void DebounceTest::searchBoxDebouncesTyping() {
    SearchBox box;
    QSignalSpy keyword(&box, &SearchBox::keywordChanged);
    QTest::keyClicks(&box, QStringLiteral("dali"));
    // Nothing is emitted during typing itself; the count only rises once the keys stop.
    QCOMPARE(keyword.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(keyword.count(), 1, 3000);
    QCOMPARE(keyword.first().first().toString(), QStringLiteral("dali"));
    // Trailing spaces do not start another search.
    QTest::keyClick(&box, Qt::Key_Space);
    QTest::qWait(400);
    QCOMPARE(keyword.count(), 1);
    // Clearing gives an empty keyword with no wait, so the count is checked straight away.
    box.clear();
    QCOMPARE(keyword.count(), 2);
    QCOMPARE(keyword.last().first().toString(), QString());
}

void DebounceTest::searchBoxEnterSearchesAtOnce() {
    SearchBox box;
    QSignalSpy keyword(&box, &SearchBox::keywordChanged);
    QTest::keyClicks(&box, QStringLiteral("guilin"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(keyword.count(), 1);
    QCOMPARE(box.keyword(), QStringLiteral("guilin"));
    // The wait outlasts the delay, which proves that Return cancelled the typing timer and
    // "guilin" is not emitted twice.
    QTest::qWait(350);
    QCOMPARE(keyword.count(), 1);
}

QTEST_MAIN(DebounceTest)
#include "tst_debounce.moc"
