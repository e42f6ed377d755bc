#pragma once

// Lays out the text of a payment receipt from the receipt print settings: the printer receives
// it as it stands, so width, alignment, dividers and emphasis are all decided here. The order
// detail prints it; the settings editor's preview draws from the same lines.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace xianyue::enterprise {

struct ReceiptSettings;

// The printer's emphasis commands (ESC "E" 1 and ESC "E" 0).
QString boldOn();
QString boldOff();

// Columns a text takes on the printer: characters whose first code unit is above 127 take two.
int displayWidth(QStringView text);
// Every run of white space as one blank, trimmed.
QString collapseWhitespace(const QString& text);
// Control characters (line breaks, ESC, ...) of a text from the service turned into blanks, so
// that a value can never add a line or a printer command of its own.
QString printableText(const QString& text);

// One line (or a label and its value broken over two lines) of the receipt, before emphasis.
struct ReceiptLine {
    enum class Kind { Title, Field, Divider, Footer };
    Kind kind = Kind::Field;
    QString text;  // may hold one line feed when a value moved below its label
    bool bold = false;
    QString fieldId;  // Field: the field; Divider: its style
};

// The lines of a receipt for the given values by parameter (missing ones print "-").
QList<ReceiptLine> receiptLines(const ReceiptSettings& settings,
                                const QHash<QString, QString>& values);
// The receipt text: the lines joined with line feeds, bold ones wrapped in the emphasis
// commands, no trailing line feed.
QString composeReceipt(const ReceiptSettings& settings, const QHash<QString, QString>& values);

// The sample values the settings preview shows; the enterprise texts when filled.
QHash<QString, QString> sampleReceiptValues(const QString& enterpriseName,
                                            const QString& enterprisePhone,
                                            const QString& enterpriseAddress);

}  // namespace xianyue::enterprise
