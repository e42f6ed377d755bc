/*
 * Text rules shared by the customer forms and the import: cleaning and checking phone numbers,
 * reading import cells for gender and customer type, and normalising tag lists.
 */
#include "client/customers/customer_rules.h"

#include <QRegularExpression>
#include <QStringList>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

// Only whitespace and '-' are removed. Brackets, dots and letters stay, so a value such as
// "(010)1234567" later fails isValidPhone().
QString normalizePhone(QStringView text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != u'-')
            result.append(c);
    }
    return result;
}

bool isValidPhone(QStringView text) {
    // Checked on the cleaned text: "+86 138-0000-0000" becomes "+8613800000000", a "+" and 13
    // digits, which matches.
    static const QRegularExpression pattern(u"^\\+?[0-9]{7,20}$"_s);
    return pattern.match(normalizePhone(text)).hasMatch();
}

// The comparison is exact after trimming, with no lower-casing, so "MALE" gives empty.
QString importGender(QStringView text) {
    const QStringView value = text.trimmed();
    if (value == u"男" || value == u"male" || value == u"m" || value == u"M")
        return u"男"_s;
    if (value == u"女" || value == u"female" || value == u"f" || value == u"F")
        return u"女"_s;
    return {};
}

QString importCustomerType(QStringView text) {
    const QStringView value = text.trimmed();
    if (value == u"企业客户" || value == u"企业" || value == u"enterprise")
        return u"enterprise"_s;
    return u"individual"_s;
}

// Empty pieces are dropped, so "a, b；；c" gives "a、b、c" and a text of separators only gives empty.
QString joinTagNames(QStringView text) {
    static const QRegularExpression separators(u"[、,，;；|/]"_s);
    QStringList parts;
    for (const QString& part : text.toString().split(separators)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(u"、"_s);
}

}  // namespace xianyue::customers
