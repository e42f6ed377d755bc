/*
 * Tests for the date helpers. They check today's date in Shanghai and in UTC under a replaceable
 * clock, the nesting of `ScopedClock`, a strict `yyyy-MM-dd` parse and format round trip, and the
 * formatting of server timestamps as Shanghai time to seconds or minutes. Each `ScopedClock` pins
 * `currentDateTime` for its lifetime, so the today checks do not depend on the real clock. The
 * formatting rows expect missing or blank input to give `-` and unparseable text to come back
 * unchanged.
 */
#include "client/core/common/dates.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::core;

namespace {

// Converting to UTC gives each instant the same time spec, so `currentDateTime` results can be
// compared directly.
QDateTime utc(const QString& isoText) {
    return QDateTime::fromString(isoText, Qt::ISODate).toUTC();
}

}  // namespace

class DatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void todayPerZone_data();
    void todayPerZone();
    void scopedClockRestoresThePreviousSource();
    void dayText_data();
    void dayText();
    void formatDateTime_data();
    void formatDateTime();
    void formatDate_data();
    void formatDate();
};

void DatesTest::todayPerZone_data() {
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("shanghai");
    QTest::addColumn<QString>("universal");

    // Shanghai is UTC+8, so 15:59:59Z is 23:59:59 on the same day there, while 16:00:00Z in the
    // next row is already midnight of July 1.
    QTest::newRow("same day") << u"2024-06-30T15:59:59Z"_s << u"2024-06-30"_s << u"2024-06-30"_s;
    QTest::newRow("Shanghai already tomorrow")
        << u"2024-06-30T16:00:00Z"_s << u"2024-07-01"_s << u"2024-06-30"_s;
    QTest::newRow("new year in Shanghai first")
        << u"2024-12-31T20:00:00Z"_s << u"2025-01-01"_s << u"2024-12-31"_s;
    // 2024-02-28T16:00Z plus eight hours is 2024-02-29 00:00, which checks that the day rolls into
    // a leap day.
    QTest::newRow("leap day") << u"2024-02-28T16:00:00Z"_s << u"2024-02-29"_s << u"2024-02-28"_s;
}

void DatesTest::todayPerZone() {
    QFETCH(QString, instant);
    QFETCH(QString, shanghai);
    QFETCH(QString, universal);
    // The clock pins the current time for the rest of this test; all three checks read that same
    // instant.
    const ScopedClock clock(utc(instant));
    QCOMPARE(todayInShanghaiText(), shanghai);
    QCOMPARE(todayInUtcText(), universal);
    QCOMPARE(todayInShanghai(), QDate::fromString(shanghai, Qt::ISODate));
}

// Destroying the inner clock must bring back the outer pinned time, not the real clock.
void DatesTest::scopedClockRestoresThePreviousSource() {
    const QDateTime outer = utc(u"2024-01-01T00:00:00Z"_s);
    const ScopedClock outerClock(outer);
    {
        const ScopedClock innerClock(utc(u"2030-05-05T05:05:05Z"_s));
        QCOMPARE(currentDateTime(), utc(u"2030-05-05T05:05:05Z"_s));
    }
    QCOMPARE(currentDateTime(), outer);
}

// Only zero-padded `yyyy-MM-dd` text naming a real calendar day is valid. Padding, separators,
// extra time and impossible dates are all rejected.
void DatesTest::dayText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ordinary") << u"2024-06-01"_s << true;
    QTest::newRow("leap day") << u"2024-02-29"_s << true;
    QTest::newRow("no leap day") << u"2023-02-29"_s << false;
    QTest::newRow("month 13") << u"2024-13-01"_s << false;
    QTest::newRow("short month") << u"2024-6-01"_s << false;
    QTest::newRow("with time") << u"2024-06-01 10:00"_s << false;
    QTest::newRow("slashes") << u"2024/06/01"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void DatesTest::dayText() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto day = parseDayText(text);
    QCOMPARE(day.has_value(), valid);
    // Each valid day must format back to exactly the text it was parsed from.
    if (valid)
        QCOMPARE(xianyue::core::dayText(*day), text);
}

void DatesTest::formatDateTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("minutes");

    // 02:03:04Z plus eight hours is 10:03:04 Shanghai time.
    QTest::newRow("UTC") << u"2024-06-01T02:03:04Z"_s << u"2024-06-01 10:03:04"_s
                         << u"2024-06-01 10:03"_s;
    QTest::newRow("lower-case z") << u"2024-06-01T02:03:04z"_s << u"2024-06-01 10:03:04"_s
                                  << u"2024-06-01 10:03"_s;
    QTest::newRow("Shanghai offset")
        << u"2024-06-01T18:30:00+08:00"_s << u"2024-06-01 18:30:00"_s << u"2024-06-01 18:30"_s;
    QTest::newRow("offset without colon")
        << u"2024-06-01T18:30:00+0800"_s << u"2024-06-01 18:30:00"_s << u"2024-06-01 18:30"_s;
    // 23:59:59-05:00 is 04:59:59Z on June 2, which is 12:59:59 in Shanghai.
    QTest::newRow("western offset crosses the day")
        << u"2024-06-01T23:59:59-05:00"_s << u"2024-06-02 12:59:59"_s << u"2024-06-02 12:59"_s;
    QTest::newRow("fraction of a second")
        << u"2024-06-01T02:03:04.987654Z"_s << u"2024-06-01 10:03:04"_s << u"2024-06-01 10:03"_s;
    // Text with no zone is read as Shanghai local time and is not shifted.
    QTest::newRow("no zone is Shanghai time")
        << u"2024-06-01 10:03:04"_s << u"2024-06-01 10:03:04"_s << u"2024-06-01 10:03"_s;
    QTest::newRow("no seconds") << u"2024-06-01T10:03"_s << u"2024-06-01 10:03:00"_s
                                << u"2024-06-01 10:03"_s;
    QTest::newRow("bare day") << u"2024-06-01"_s << u"2024-06-01 00:00:00"_s
                              << u"2024-06-01 00:00"_s;
    QTest::newRow("surrounding blanks")
        << u" 2024-06-01T02:03:04Z "_s << u"2024-06-01 10:03:04"_s << u"2024-06-01 10:03"_s;
    QTest::newRow("missing") << QString() << u"-"_s << u"-"_s;
    QTest::newRow("blank") << u"   "_s << u"-"_s << u"-"_s;
    QTest::newRow("words stay") << u"待定"_s << u"待定"_s << u"待定"_s;
    // Text with an impossible month, day, hour or offset is returned as written rather than as
    // `-`.
    QTest::newRow("impossible month stays")
        << u"2024-13-01 10:00:00"_s << u"2024-13-01 10:00:00"_s << u"2024-13-01 10:00:00"_s;
    QTest::newRow("impossible day stays")
        << u"2024-02-30T10:00:00Z"_s << u"2024-02-30T10:00:00Z"_s << u"2024-02-30T10:00:00Z"_s;
    QTest::newRow("impossible hour stays")
        << u"2024-06-01T25:00:00Z"_s << u"2024-06-01T25:00:00Z"_s << u"2024-06-01T25:00:00Z"_s;
    QTest::newRow("impossible offset stays")
        << u"2024-06-01T10:00:00+25:00"_s << u"2024-06-01T10:00:00+25:00"_s
        << u"2024-06-01T10:00:00+25:00"_s;
}

void DatesTest::formatDateTime() {
    QFETCH(QString, text);
    QFETCH(QString, seconds);
    QFETCH(QString, minutes);
    QCOMPARE(formatShanghaiDateTime(text), seconds);
    QCOMPARE(formatShanghaiDateTime(text, TimePrecision::Minutes), minutes);
}

void DatesTest::formatDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("day");

    // 16:30Z is 00:30 the next day in Shanghai, so the day shown is 2024-07-01.
    QTest::newRow("evening UTC is the next Shanghai day")
        << u"2024-06-30T16:30:00Z"_s << u"2024-07-01"_s;
    QTest::newRow("bare day") << u"2024-06-30"_s << u"2024-06-30"_s;
    QTest::newRow("missing") << QString() << u"-"_s;
    QTest::newRow("not a time") << u"明天"_s << u"明天"_s;
}

void DatesTest::formatDate() {
    QFETCH(QString, text);
    QFETCH(QString, day);
    QCOMPARE(formatShanghaiDate(text), day);
}

QTEST_GUILESS_MAIN(DatesTest)
#include "tst_dates.moc"
