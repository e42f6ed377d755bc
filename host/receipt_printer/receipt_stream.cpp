/*
 * Prepares the printable bytes of a receipt. encodeReceiptText normalizes line breaks, then
 * validates and GBK-encodes the text; receiptCopyStream wraps those bytes in the ESC/POS commands
 * of one copy, and the same stream is reused for every copy.
 */
#include "host/receipt_printer/receipt_stream.h"

#include "host/command_error.h"
#include "host/receipt_printer/gbk_encoder.h"

#include <initializer_list>

namespace host {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;

void appendBytes(QByteArray& out, std::initializer_list<char> bytes) {
    out.append(bytes.begin(), qsizetype(bytes.size()));
}

}  // namespace

QString normalizeLineBreaks(QString text) {
    // CR LF must be replaced before lone CR, or "\r\n" would become two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QByteArray encodeReceiptText(const QString& receipt) {
    const QString text = normalizeLineBreaks(receipt);
    if (text.trimmed().isEmpty()) {
        throw CommandError{QStringLiteral("小票内容不能为空")};
    }
    std::optional<QByteArray> encoded = encodeGbk(text);
    if (!encoded) {
        throw CommandError{QStringLiteral("小票包含 YiDa YD583 不支持的字符")};
    }
    if (encoded->size() > kMaxReceiptTextBytes) {
        throw CommandError{QStringLiteral("小票内容过长，无法发送到 YiDa YD583")};
    }
    return *std::move(encoded);
}

QByteArray receiptCopyStream(const QByteArray& gbkText, const ReceiptPrintSettings& settings) {
    QByteArray stream;
    stream.reserve(gbkText.size() + 32);
    appendBytes(stream, {ESC, '@'});
    appendBytes(stream, {ESC, 'M', char(settings.compactFont ? 1 : 0)});
    // The margin in characters becomes dots, 8 per character: 24 gives 192, which fits the low
    // byte while the high byte stays 0.
    appendBytes(stream, {GS, 'L', char(settings.leftMargin * 8), 0});
    appendBytes(stream, {ESC, '3', char(settings.lineSpacing)});
    stream.append(gbkText);
    appendBytes(stream, {ESC, '2'});
    stream.append(QByteArray(settings.feedLines, '\n'));
    if (settings.cutPaper) {
        appendBytes(stream, {GS, 'V', 0});
    }
    return stream;
}

}  // namespace host
