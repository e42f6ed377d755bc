/*
 * Checks resident identity numbers and reads the birth date, age and gender from valid ones.
 * deriveIdentity chains the checks: shape, then check character for 18-character numbers, then a
 * real date, then an age range.
 */
#include "client/customers/identity_number.h"

#include <array>

namespace xianyue::customers {

namespace {

constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
constexpr std::array<char16_t, 11> kCheckCharacters = {u'1', u'0', u'X', u'9', u'8', u'7',
                                                       u'6', u'5', u'4', u'3', u'2'};
constexpr int kOldestAge = 130;

bool allDigits(QStringView text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Empty text is not all digits.
    return !text.isEmpty();
}

int digitAt(QStringView text, qsizetype index) {
    return text.at(index).unicode() - u'0';
}

QChar checkCharacter(QStringView first17) {
    int sum = 0;
    for (qsizetype i = 0; i < 17; ++i)
        sum += digitAt(first17, i) * kWeights[size_t(i)];
    // The weighted sum mod 11 picks the expected character. A sum of 123 gives remainder 2, which
    // picks 'X'.
    return QChar(kCheckCharacters[size_t(sum % 11)]);
}

std::optional<QDate> birthDate(QStringView yyyymmdd) {
    // Month 13 or day 32 make an invalid QDate, so the number is rejected.
    const QDate date(yyyymmdd.left(4).toInt(), yyyymmdd.mid(4, 2).toInt(),
                     yyyymmdd.mid(6, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

}  // namespace

QString normalizeIdentityNumber(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            result.append(c);
    }
    return result.toUpper();
}

bool hasIdentityNumberShape(QStringView text) {
    const QString number = normalizeIdentityNumber(text);
    if (number.size() == 15)
        return allDigits(number);
    if (number.size() == 18) {
        const QChar last = number.back();
        // The ASCII limit excludes digits from other scripts, which isDigit accepts.
        return allDigits(QStringView(number).left(17)) && (last == u'X' || last.isDigit()) &&
               last.unicode() < 128;
    }
    return false;
}

int fullYearsBetween(QDate birthday, QDate today) {
    int years = today.year() - birthday.year();
    // A day before the birthday in the birthday's month counts one year less. Born Feb 29, a
    // person is not a year older until Mar 1 in a non-leap year.
    if (today.month() < birthday.month() ||
        (today.month() == birthday.month() && today.day() < birthday.day()))
        --years;
    return years;
}

std::optional<IdentityFacts> deriveIdentity(QStringView text, QDate today) {
    if (!hasIdentityNumberShape(text) || !today.isValid())
        return std::nullopt;
    const QString number = normalizeIdentityNumber(text);
    std::optional<QDate> birthday;
    int genderDigit = 0;
    if (number.size() == 18) {
        if (checkCharacter(QStringView(number).left(17)) != number.back())
            return std::nullopt;
        birthday = birthDate(QStringView(number).mid(6, 8));
        genderDigit = digitAt(number, 16);
    } else {
        // Old 15-digit numbers carry a two-digit year, so "19" is prefixed.
        birthday = birthDate(QStringLiteral("19") + number.mid(6, 6));
        genderDigit = digitAt(number, 14);
    }
    if (!birthday || *birthday > today)
        return std::nullopt;
    const int age = fullYearsBetween(*birthday, today);
    if (age < 0 || age > kOldestAge)
        return std::nullopt;
    return IdentityFacts{*birthday, age,
                         genderDigit % 2 == 1 ? QStringLiteral("male") : QStringLiteral("female")};
}

}  // namespace xianyue::customers
