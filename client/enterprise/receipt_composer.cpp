/*
 * Builds a receipt first as typed lines and then as one string for the printer. receiptLines
 * places the title, the header dividers, each visible field in settings order followed by the
 * dividers placed after it, the footer dividers and the footer; composeReceipt wraps bold lines in
 * the emphasis commands and joins them. Texts from the settings or the values pass through
 * printableText before they are measured by displayWidth and placed.
 */
#include "client/enterprise/receipt_composer.h"

#include "client/core/common/money.h"
#include "client/enterprise/receipt_settings.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

namespace {

// Pads on the left only. Example: width 32 and a text 20 columns wide leave 12 free; "right" adds
// 12 blanks, "center" adds 6, and any other align adds none. A text wider than the line is never
// padded.
QString aligned(const QString& text, const QString& align, int lineWidth) {
    const int free = std::max(0, lineWidth - displayWidth(text));
    if (align == u"right") {
        return QString(free, u' ') + text;
    }
    if (align == u"center") {
        return QString(free / 2, u' ') + text;
    }
    return text;
}

QString dividerText(const QString& style, int lineWidth) {
    if (style == u"solid") {
        return QString(lineWidth, u'=');
    }
    if (style == u"double") {
        // A double divider is two rows joined by a line feed, so one Divider line prints as two.
        return QString(lineWidth, u'=') + u'\n' + QString(lineWidth, u'=');
    }
    return QString(lineWidth, u'-');
}

void appendDividers(QList<ReceiptLine>& lines, const ReceiptSettings& settings,
                    const QString& position) {
    // Dividers are added in their settings order, so several may follow the same position.
    for (const ReceiptDivider& divider : settings.dividers) {
        if (divider.visible && divider.afterFieldId == position) {
            lines.append({ReceiptLine::Kind::Divider,
                          dividerText(divider.style, settings.lineWidth), false, divider.style});
        }
    }
}

QString fieldText(const ReceiptField& field, const QString& value, int lineWidth) {
    const QString label = printableText(field.label);
    const QString shown =
        printableText(field.prefix) + printableText(value).trimmed() + printableText(field.suffix);
    // A left field is label, one blank and value on one line, with no width check.
    if (field.align == u"left") {
        return label + u' ' + shown;
    }
    QString right = collapseWhitespace(shown);
    if (right.isEmpty()) {
        right = u"-"_s;
    }
    // Example: width 32, a label of four wide characters (8 columns) and the value "12.50" (5
    // columns) leave a gap of 19, filled with blanks so the value ends at the right edge; a gap of
    // zero or less puts the value on its own line below the label.
    const int gap = lineWidth - displayWidth(label) - displayWidth(right);
    if (gap > 0) {
        return label + QString(gap, u' ') + right;
    }
    return label + u'\n' + right;
}

}  // namespace

QString boldOn() {
    const QChar units[] = {QChar(0x1b), QChar(u'E'), QChar(0x01)};
    return QString(units, 3);
}

QString boldOff() {
    const QChar units[] = {QChar(0x1b), QChar(u'E'), QChar(0x00)};
    return QString(units, 3);
}

int displayWidth(QStringView text) {
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // Example: "ab" counts 2, two Chinese characters count 4, and a surrogate pair counts 2
        // once because its low unit is skipped.
        width += unit.unicode() > 127 ? 2 : 1;
        // A surrogate pair is one character.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
    }
    return width;
}

QString collapseWhitespace(const QString& text) {
    static const QRegularExpression runs(u"\\s+"_s);
    // Compiled once; the copy is needed because replace changes the string it is called on.
    return QString(text).replace(runs, u" "_s).trimmed();
}

QString printableText(const QString& text) {
    QString clean = text;
    for (QChar& unit : clean) {
        // Each control character becomes one blank, so the length is kept.
        if (unit.category() == QChar::Other_Control) {
            unit = u' ';
        }
    }
    return clean;
}

QList<ReceiptLine> receiptLines(const ReceiptSettings& settings,
                                const QHash<QString, QString>& values) {
    const int width = settings.lineWidth;
    QList<ReceiptLine> lines;
    QString title = collapseWhitespace(printableText(settings.title));
    if (title.isEmpty()) {
        title = u"订单收款小票"_s;
    }
    lines.append({ReceiptLine::Kind::Title,
                  aligned(title, settings.titleAlign, width),
                  settings.titleBold,
                  {}});
    appendDividers(lines, settings, kHeaderMark.toString());
    for (const ReceiptField& field : settings.fields) {
        if (!field.visible) {
            continue;
        }
        // The value is looked up by parameter, which may differ from the field id, while dividers
        // follow the id; a missing or blank value prints "-".
        const QString value = values.value(field.parameter);
        lines.append({ReceiptLine::Kind::Field,
                      fieldText(field, value.trimmed().isEmpty() ? u"-"_s : value, width),
                      field.bold, field.id});
        appendDividers(lines, settings, field.id);
    }
    appendDividers(lines, settings, kFooterMark.toString());
    QString footer = collapseWhitespace(printableText(settings.footer));
    if (footer.isEmpty()) {
        footer = u"请妥善保管本小票"_s;
    }
    // The footer is always centred, whatever the title's alignment.
    lines.append({ReceiptLine::Kind::Footer, aligned(footer, u"center"_s, width), false, {}});
    return lines;
}

QString composeReceipt(const ReceiptSettings& settings, const QHash<QString, QString>& values) {
    QStringList texts;
    for (const ReceiptLine& line : receiptLines(settings, values)) {
        texts.append(line.bold ? boldOn() + line.text + boldOff() : line.text);
    }
    return texts.join(u'\n');
}

QHash<QString, QString> sampleReceiptValues(const QString& enterpriseName,
                                            const QString& enterprisePhone,
                                            const QString& enterpriseAddress) {
    // The outstanding sample is derived, 368000 minus 100000 giving 268000, so the three amounts
    // agree.
    const core::Fen total = 368000;
    const core::Fen paid = 100000;
    auto filled = [](const QString& text, const QString& sample) {
        return text.trimmed().isEmpty() ? sample : text.trimmed();
    };
    return {
        {u"enterprise_name"_s, filled(enterpriseName, u"示例旅行社"_s)},
        {u"enterprise_phone"_s, filled(enterprisePhone, u"400-800-1234"_s)},
        {u"enterprise_address"_s, filled(enterpriseAddress, u"杭州市西湖区文三路 100 号"_s)},
        {u"order_no"_s, u"TO202605180001"_s},
        {u"order_status"_s, u"已确认"_s},
        {u"customer_name"_s, u"张三"_s},
        {u"customer_phone"_s, u"13800138000"_s},
        {u"product_name"_s, u"云南昆大丽六日游"_s},
        {u"departure_date"_s, u"2026-06-01"_s},
        {u"tourist_count"_s, u"1 位"_s},
        {u"sales_name"_s, u"李四"_s},
        {u"collection_status"_s, u"部分收款"_s},
        {u"total_amount"_s, core::formatFullWidthYuan(total)},
        {u"paid_amount"_s, core::formatFullWidthYuan(paid)},
        {u"outstanding_amount"_s, core::formatFullWidthYuan(total - paid)},
        {u"printed_at"_s, u"2026-05-18 10:30:00"_s},
    };
}

}  // namespace xianyue::enterprise
