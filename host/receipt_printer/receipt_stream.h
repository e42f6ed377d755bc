#pragma once

#include "host/receipt_printer/receipt_settings.h"

#include <QByteArray>
#include <QString>

namespace host {

// The most receipt text, in GBK bytes, the printer is sent.
inline constexpr qsizetype kMaxReceiptTextBytes = 16384;

// Turns CR LF and lone CR into LF; nothing else in the text changes.
QString normalizeLineBreaks(QString text);

// The receipt as the printer's GBK bytes. Fails with the command's message when the text is blank,
// holds a character GBK lacks, or is longer than kMaxReceiptTextBytes once encoded.
QByteArray encodeReceiptText(const QString& receipt);

// The ESC/POS bytes of one copy: initialise, font, left margin, line spacing, the text, default
// spacing, the feed lines and, when asked, the cut.
QByteArray receiptCopyStream(const QByteArray& gbkText, const ReceiptPrintSettings& settings);

}  // namespace host
