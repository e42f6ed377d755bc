#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <functional>
#include <optional>

// Days travel as "YYYY-MM-DD" texts; date-times are shown in the agency's zone, Asia/Shanghai.
// Every "now" and "today" of the client is read from one clock that tests can pin.
namespace xianyue::core {

using ClockSource = std::function<QDateTime()>;

// The current instant, from the wall clock unless a source has been installed.
QDateTime currentDateTime();

// Installs the clock source; an empty function restores the wall clock.
void setClockSource(ClockSource source);

// Pins the clock for the lifetime of the object and restores the previous source afterwards.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime& pinned);
    explicit ScopedClock(ClockSource source);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    ClockSource previous_;
};

// Asia/Shanghai; a fixed UTC+8 when the system has no zone data (the zone keeps no summer time).
QTimeZone shanghaiTimeZone();

QDate todayInShanghai();
QDate todayInUtc();
QString todayInShanghaiText();  // "YYYY-MM-DD"
QString todayInUtcText();

// "YYYY-MM-DD"; empty for an invalid date.
QString dayText(QDate date);

// A strict "YYYY-MM-DD" text naming a real calendar day.
std::optional<QDate> parseDayText(QStringView text);

// Reads a service time: "YYYY-MM-DD", or that followed by "T" or a blank and "HH:mm",
// "HH:mm:ss" or "HH:mm:ss.fraction", then optionally "Z" or an offset (+08:00, +0800, +08).
// Times without a zone are Shanghai local time, as are bare days (at midnight).
std::optional<QDateTime> parseServiceDateTime(QStringView text);

enum class TimePrecision { Seconds, Minutes };

// "YYYY-MM-DD HH:mm:ss" (or "... HH:mm") in Asia/Shanghai. A blank or missing text gives "-";
// a text that is no valid time is returned unchanged.
QString formatShanghaiDateTime(QStringView text, TimePrecision precision = TimePrecision::Seconds);
QString formatShanghaiDateTime(const QDateTime& instant,
                               TimePrecision precision = TimePrecision::Seconds);

// The Shanghai day of a service time as "YYYY-MM-DD", with the same "-" and unchanged rules.
QString formatShanghaiDate(QStringView text);

}  // namespace xianyue::core
