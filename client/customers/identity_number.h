#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// Mainland resident identity numbers: the shape check of the forms and the facts a valid number
// tells (birth date, age, gender), by the national standard's check character.
namespace xianyue::customers {

// Blanks removed, upper case: the form in which numbers are checked and sent.
QString normalizeIdentityNumber(QStringView text);

// 15 digits, or 17 digits followed by a digit or "X" (after normalising). Says nothing of the
// check character or the date; the create and import checks use only this.
bool hasIdentityNumberShape(QStringView text);

struct IdentityFacts {
    QDate birthday;
    int age = 0;
    QString gender;  // "male" or "female"

    bool operator==(const IdentityFacts&) const = default;
};

// The facts of a valid number, or nothing. Valid: 18 characters whose check character matches
// (weights 7 9 10 5 8 4 2 1 6 3 7 9 10 5 8 4 2, remainder 0..10 → 1 0 X 9 8 7 6 5 4 3 2), or 15
// digits (born in the 1900s); the birth date a real day not after `today`, the age in full years
// at `today` from 0 to 130. Gender from the 17th character (15th of 15 digits): odd male, even
// female. Callers pass today in Asia/Shanghai.
std::optional<IdentityFacts> deriveIdentity(QStringView text, QDate today);

// Full years from `birthday` to `today`.
int fullYearsBetween(QDate birthday, QDate today);

}  // namespace xianyue::customers
