// The receipt composer and the printer's text encoding: stored settings of any shape normalise,
// values of any text compose into lines without printer commands of their own, and the GBK
// encoder either encodes or refuses.

#include "client/enterprise/receipt_composer.h"
#include "client/enterprise/receipt_settings.h"
#include "fuzz/fuzz_support.h"
#include "host/receipt_printer/gbk_encoder.h"
#include "host/receipt_printer/receipt_stream.h"

#include <QJsonDocument>

using namespace xianyue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);
    const QList<QByteArray> parts = fuzz::partsOf(input, 8);

    const QJsonDocument stored = QJsonDocument::fromJson(parts.value(0));
    const enterprise::ReceiptSettings settings = enterprise::normalizeReceiptSettings(
        stored.isObject() ? QJsonValue(stored.object())
                          : QJsonValue(QString::fromUtf8(parts.value(0))));

    QHash<QString, QString> values;
    const QStringList& parameters = enterprise::receiptParameters();
    for (qsizetype i = 1; i < parts.size() && !parameters.isEmpty(); ++i)
        values.insert(parameters.at((i - 1) % parameters.size()), QString::fromUtf8(parts.at(i)));

    const QString receipt = enterprise::composeReceipt(settings, values);
    // Only line feeds and the emphasis commands may control the printer.
    QString stripped = receipt;
    stripped.remove(enterprise::boldOn()).remove(enterprise::boldOff());
    for (const QChar c : stripped)
        fuzz::require(c == u'\n' || c.unicode() >= 0x20, "no value adds a control character");

    host::encodeReceiptText(receipt);
    if (const auto gbk = host::encodeGbk(QString::fromUtf8(input)))
        fuzz::require(gbk->size() <= 2 * QString::fromUtf8(input).size(),
                      "GBK takes at most two bytes a character");
    return 0;
}
