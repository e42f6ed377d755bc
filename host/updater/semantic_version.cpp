/*
 * Parses version text in the Semantic Versioning shape and orders versions by its precedence
 * rules. parse checks the overall form with a regular expression, then applies the numeric rules
 * that the expression does not express. compareVersions compares the three core numbers first and
 * then the pre-release identifiers, and isNewerVersion applies both to two texts. Build metadata
 * after "+" is accepted but not stored, so it never affects the order.
 */
#include "host/updater/semantic_version.h"

#include <QRegularExpression>

namespace host::updater {

namespace {

// A numeric identifier: no leading zero unless it is "0".
std::optional<quint64> numericPart(const QString& text) {
    // "0" passes, while "01" and the empty string fail.
    if (text.isEmpty() || (text.size() > 1 && text.startsWith(QLatin1Char('0')))) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        // QChar::isDigit also accepts non-ASCII digits, so the code-point check restricts
        // identifiers to ASCII.
        if (!c.isDigit() || c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    // toULongLong fails on values beyond 64 bits, so a numeric part that is too large is refused.
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

bool isNumeric(const QString& identifier) {
    return numericPart(identifier).has_value();
}

int compareIdentifiers(const QString& a, const QString& b) {
    const bool aNumeric = isNumeric(a);
    const bool bNumeric = isNumeric(b);
    if (aNumeric && bNumeric) {
        const quint64 x = *numericPart(a);
        const quint64 y = *numericPart(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (aNumeric != bNumeric) {
        // For example, "1" orders before "alpha".
        return aNumeric ? -1 : 1;  // numeric identifiers have lower precedence
    }
    // Non-numeric identifiers compare as case-sensitive text, so "alpha" orders before "beta".
    // Only the sign of the result is used.
    return a.compare(b);
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
    static const QRegularExpression shape(QStringLiteral(
        R"(^(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?(?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?$)"));
    // Leading and trailing whitespace is ignored.
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto major = numericPart(match.captured(1));
    const auto minor = numericPart(match.captured(2));
    const auto patch = numericPart(match.captured(3));
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    SemanticVersion version{*major, *minor, *patch, {}};
    if (match.hasCaptured(4)) {
        version.preRelease = match.captured(4).split(QLatin1Char('.'));
        for (const QString& identifier : version.preRelease) {
            // A numeric pre-release identifier must not carry leading zeros either.
            const bool allDigits = std::all_of(identifier.begin(), identifier.end(),
                                               [](QChar c) { return c.isDigit(); });
            // "1.0.0-01" is refused, as is an all-digit identifier too large for 64 bits, while
            // "1.0.0-0a" passes because it is not all digits.
            if (allDigits && !isNumeric(identifier)) {
                return std::nullopt;
            }
        }
    }
    return version;
}

int compareVersions(const SemanticVersion& a, const SemanticVersion& b) {
    for (const auto& [x, y] :
         {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
        // The first differing core number decides, so 1.10.0 is newer than 1.9.5.
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // A release follows every pre-release of the same number.
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty()) {
        if (a.preRelease.isEmpty() && b.preRelease.isEmpty()) {
            return 0;
        }
        // For example, 1.0.0 orders after 1.0.0-rc.1.
        return a.preRelease.isEmpty() ? 1 : -1;
    }
    const qsizetype common = std::min(a.preRelease.size(), b.preRelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const int order = compareIdentifiers(a.preRelease[i], b.preRelease[i]); order != 0) {
            return order < 0 ? -1 : 1;
        }
    }
    // When every shared identifier is equal, the longer list wins: 1.0.0-alpha orders before
    // 1.0.0-alpha.1.
    return a.preRelease.size() == b.preRelease.size()
               ? 0
               : (a.preRelease.size() < b.preRelease.size() ? -1 : 1);
}

bool isNewerVersion(const QString& candidate, const QString& current) {
    const auto a = SemanticVersion::parse(candidate);
    const auto b = SemanticVersion::parse(current);
    // If either text fails to parse, the result is false, so an unreadable candidate is never
    // treated as newer.
    return a && b && compareVersions(*a, *b) > 0;
}

}  // namespace host::updater
