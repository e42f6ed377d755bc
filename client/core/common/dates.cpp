/*
 * Supplies the client's "now" and "today" and converts between service time texts and
 * Shanghai-zone display texts. Every current-time read goes through one replaceable clock source
 * guarded by a mutex, which setClockSource and ScopedClock swap under that lock; the today helpers
 * build on it. Parsing turns service texts into QDateTime instants with an explicit zone, and the
 * formatters convert those instants to the Shanghai zone before printing, passing unparsable text
 * through unchanged.
 */
#include "client/core/common/dates.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <utility>

namespace xianyue::core {

namespace {

QMutex& clockMutex() {
    static QMutex mutex;
    return mutex;
}

ClockSource& installedSource() {
    static ClockSource source;
    return source;
}

// Swaps under the lock and hands back the old source, which is what lets ScopedClock restore the
// one it replaced.
ClockSource exchangeSource(ClockSource source) {
    QMutexLocker lock(&clockMutex());
    return std::exchange(installedSource(), std::move(source));
}

constexpr int kShanghaiOffsetSeconds = 8 * 3600;

// QStringView::toInt gives 0 for an empty view, which is how absent hour, minute and second groups
// become midnight below.
int toInt(QStringView digits) {
    return digits.toInt();
}

}  // namespace

QDateTime currentDateTime() {
    // The source is copied under the lock and called after the lock is released, so a source that
    // itself reads or sets the clock does not deadlock on the non-recursive mutex.
    ClockSource source;
    {
        QMutexLocker lock(&clockMutex());
        source = installedSource();
    }
    return source ? source() : QDateTime::currentDateTimeUtc();
}

void setClockSource(ClockSource source) {
    exchangeSource(std::move(source));
}

ScopedClock::ScopedClock(const QDateTime& pinned)
    : ScopedClock(ClockSource([pinned] { return pinned; })) {}

// Nested ScopedClocks each keep what they displaced, so destroying them in reverse order restores
// the original source.
ScopedClock::ScopedClock(ClockSource source) : previous_(exchangeSource(std::move(source))) {}

ScopedClock::~ScopedClock() {
    exchangeSource(std::move(previous_));
}

QTimeZone shanghaiTimeZone() {
    // Built once; falls back to a fixed offset of 28800 seconds (8 hours) when the system lacks
    // the named zone.
    static const QTimeZone zone = [] {
        QTimeZone named(QByteArrayLiteral("Asia/Shanghai"));
        return named.isValid() ? named : QTimeZone(kShanghaiOffsetSeconds);
    }();
    return zone;
}

QDate todayInShanghai() {
    return currentDateTime().toTimeZone(shanghaiTimeZone()).date();
}

QDate todayInUtc() {
    return currentDateTime().toUTC().date();
}

QString todayInShanghaiText() {
    return dayText(todayInShanghai());
}

QString todayInUtcText() {
    return dayText(todayInUtc());
}

QString dayText(QDate date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<QDate> parseDayText(QStringView text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(toInt(match.capturedView(1)), toInt(match.capturedView(2)),
                     toInt(match.capturedView(3)));
    // The pattern checks shape only; day 30 of month 02 matches it but is refused here as no
    // calendar day.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> parseServiceDateTime(QStringView text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"
                       "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
                       "\\s*(?:(Z)|([+-])(\\d{2})(?::?(\\d{2}))?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(toInt(match.capturedView(1)), toInt(match.capturedView(2)),
                     toInt(match.capturedView(3)));
    int milliseconds = 0;
    if (const QStringView fraction = match.capturedView(7); !fraction.isEmpty())
        milliseconds = QString(fraction.toString() + QStringLiteral("00")).left(3).toInt();
    const QTime time(toInt(match.capturedView(4)), toInt(match.capturedView(5)),
                     toInt(match.capturedView(6)), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    QDateTime instant;
    if (!match.capturedView(8).isEmpty()) {
        instant = QDateTime(date, time, QTimeZone::utc());
    } else if (!match.capturedView(9).isEmpty()) {
        const int hours = toInt(match.capturedView(10));
        const int minutes = toInt(match.capturedView(11));
        // The pattern accepts any two digits, so offsets such as +25:00 or +08:75 are refused
        // here.
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = match.capturedView(9) == u"-" ? -1 : 1;
        instant = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
    } else {
        instant = QDateTime(date, time, shanghaiTimeZone());
    }
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

QString formatShanghaiDateTime(QStringView text, TimePrecision precision) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("-");
    const auto instant = parseServiceDateTime(text);
    return instant ? formatShanghaiDateTime(*instant, precision) : text.toString();
}

QString formatShanghaiDateTime(const QDateTime& instant, TimePrecision precision) {
    if (!instant.isValid())
        return QStringLiteral("-");
    const QString format = precision == TimePrecision::Seconds
                               ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                               : QStringLiteral("yyyy-MM-dd HH:mm");
    return instant.toTimeZone(shanghaiTimeZone()).toString(format);
}

QString formatShanghaiDate(QStringView text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("-");
    const auto instant = parseServiceDateTime(text);
    return instant ? dayText(instant->toTimeZone(shanghaiTimeZone()).date()) : text.toString();
}

}  // namespace xianyue::core
