/*
 * Turns rows of JSON values into CSV text. buildCsv takes the rules of the variant and writes the
 * byte-order mark. Each cell's value is turned into text by one reused CellText, then appendCell
 * adds the formula guard and any quoting. The text is encoded to UTF-8 once at the end and paired
 * with the variant's media type.
 */
#include "client/modules/export/csv_builder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace xianyue::modules {

namespace {

// rowSeparator goes only between rows. quoteOnCarriageReturn decides whether a lone CR forces
// quotes. quoteEveryCell quotes a cell whatever it holds.
struct VariantRules {
    QStringView rowSeparator;
    bool quoteOnCarriageReturn = true;
    bool quoteEveryCell = false;
};

VariantRules rulesOf(CsvVariant variant) {
    switch (variant) {
        case CsvVariant::Shared:
            return {u"\r\n", true, false};
        case CsvVariant::List:
            return {u"\n", true, false};
        case CsvVariant::Approval:
            return {u"\n", false, false};
        case CsvVariant::AllQuoted:
            return {u"\n", true, true};
    }
    // Reached only for a value outside the four enumerators; it falls back to the Shared rules.
    return {u"\r\n", true, false};
}

bool isFormulaSign(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// Examples: "=SUM(A1)" is guarded, and so is "  +1" because leading blanks are skipped. A tab
// first is guarded as a control character. "   " is not, since the scan reaches the end. "a=b" is
// not either.
bool needsFormulaGuard(QStringView text) {
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.front();
    if (isFormulaSign(first) || first.unicode() < 0x20 || first.unicode() == 0x7F) {
        return true;
    }
    // Spreadsheets skip leading blanks before they look for a formula.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == QChar(0x00A0))) {
        ++i;
    }
    // Requiring i > 0 leaves the no-blank case to the check on the first character above.
    return i > 0 && i < text.size() && isFormulaSign(text[i]);
}

bool needsQuotes(QStringView text, bool quoteOnCarriageReturn) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Every character that can force quotes is at most ',': one compare for most text.
        if (c > u',') {
            continue;
        }
        // A CR forces quotes only when the variant says so, so Approval writes "a\rb" unquoted.
        if (c == u'"' || c == u',' || c == u'\n' || (c == u'\r' && quoteOnCarriageReturn)) {
            return true;
        }
    }
    return false;
}

void appendDoublingQuotes(QString& out, QStringView text) {
    qsizetype start = 0;
    // Trace for a"b: the quote is at 1, so "a\"" is copied, a second quote is added and start
    // becomes 2. No further quote is found, and "b" is appended, giving a""b.
    for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', start)) {
        out.append(text.mid(start, quote + 1 - start));
        out.append(u'"');
        start = quote + 1;
    }
    out.append(text.mid(start));
}

void appendCell(QString& out, QStringView text, const VariantRules& rules) {
    // The guard is decided on the raw text, before any quoting.
    const bool guarded = needsFormulaGuard(text);
    const bool quoted = rules.quoteEveryCell || needsQuotes(text, rules.quoteOnCarriageReturn);
    if (!quoted) {
        // Unquoted, the apostrophe goes straight in front: =1 becomes '=1.
        if (guarded) {
            out.append(u'\'');
        }
        out.append(text);
        return;
    }
    out.append(u'"');
    // Quoted, the apostrophe goes inside the quotes: =a,b becomes "'=a,b".
    if (guarded) {
        out.append(u'\'');
    }
    appendDoublingQuotes(out, text);
    out.append(u'"');
}

// The text of one cell, kept in a reused buffer so most cells cost no allocation of their own.
class CellText {
public:
    // The returned view points into holder_, digits_ or a literal. It is valid only until the next
    // call on the same object, which buildCsv respects by appending each cell before reading the
    // next. Null and Undefined give an empty view.
    QStringView of(const QJsonValue& value) {
        switch (value.type()) {
            case QJsonValue::String:
                holder_ = value.toString();
                return holder_;
            case QJsonValue::Double:
                return number(value);
            case QJsonValue::Bool:
                return value.toBool() ? QStringView(u"true") : QStringView(u"false");
            case QJsonValue::Array:
                holder_ = QString::fromUtf8(
                    QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
                return holder_;
            case QJsonValue::Object:
                holder_ = QString::fromUtf8(
                    QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
                return holder_;
            case QJsonValue::Null:
            case QJsonValue::Undefined:
                break;
        }
        return {};
    }

private:
    QStringView number(const QJsonValue& value) {
        const double number = value.toDouble();
        if (!std::isfinite(number)) {
            return {};  // JSON has no such numbers; an absent value is the honest reading
        }
        if (number == std::trunc(number) && std::fabs(number) < 1e18) {
            // Whole numbers are written with all their digits (no exponent), read exactly when
            // the value was stored as an integer.
            return integer(value.toInteger(static_cast<qint64>(number)));
        }
        // Values that are not whole, or whose magnitude is 1e18 or more, take the shortest digits
        // that read back as the same double, e.g. 1234567.89 or -12.5.
        holder_ = QString::number(number, 'g', QLocale::FloatingPointShortest);
        return holder_;
    }

    // Writes digits backwards from the end of digits_, which has room for the 19 digits of a
    // qint64 plus the sign. For -120 the magnitude 120 gives '0', '2', '1', then '-' is added,
    // giving "-120". The magnitude is taken in unsigned arithmetic, which keeps the most negative
    // qint64 representable.
    QStringView integer(qint64 number) {
        char16_t* end = digits_ + std::size(digits_);
        char16_t* begin = end;
        quint64 magnitude = number < 0 ? 0 - static_cast<quint64>(number) : number;
        do {
            *--begin = static_cast<char16_t>(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0) {
            *--begin = u'-';
        }
        return QStringView(begin, end);
    }

    QString holder_;
    char16_t digits_[24] = {};
};

// Example: 3 rows of 4 cells reserve 1 + 12·12 + 3·2 = 151 characters; the 1 is the byte-order
// mark.
qsizetype estimatedLength(const QList<CsvRow>& rows) {
    qsizetype cells = 0;
    for (const CsvRow& row : rows) {
        cells += row.size();
    }
    // About a dozen characters a cell for typical list exports; growth covers the rest.
    return 1 + cells * 12 + rows.size() * 2;
}

}  // namespace

QString csvMediaType(CsvVariant variant) {
    // Only AllQuoted omits the trailing ";".
    return variant == CsvVariant::AllQuoted ? QStringLiteral("text/csv;charset=utf-8")
                                            : QStringLiteral("text/csv;charset=utf-8;");
}

CsvFile buildCsv(CsvVariant variant, const QList<CsvRow>& rows) {
    const VariantRules rules = rulesOf(variant);
    QString text;
    text.reserve(estimatedLength(rows));
    // U+FEFF as the first character becomes the three UTF-8 bytes EF BB BF after toUtf8.
    text.append(QChar(0xFEFF));
    CellText cell;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // The separator goes before every row but the first, so the text ends without a line
        // break.
        if (r > 0) {
            text.append(rules.rowSeparator);
        }
        const CsvRow& row = rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) {
                text.append(u',');
            }
            appendCell(text, cell.of(row[c]), rules);
        }
    }
    return CsvFile{text.toUtf8(), csvMediaType(variant)};
}

CsvFile buildSharedCsv(const QList<CsvRow>& rows) {
    return buildCsv(CsvVariant::Shared, rows);
}

}  // namespace xianyue::modules
