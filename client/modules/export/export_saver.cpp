/*
 * Saves exported bytes through the host command "save_export_file". The content is base64-encoded
 * in blocks and sent with the file name, and the command's reply is read as a boolean. Host
 * command failures are rethrown as ApiRequestError with status 0, so callers deal with one error
 * type. saveRowsAsCsv builds the shared CSV and passes its bytes on.
 */
#include "client/modules/export/export_saver.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "host/command_error.h"

#include <QJsonObject>

namespace xianyue::modules {

namespace {

// Close to 32 KiB and divisible by 3: each block encodes to whole base64 quads without padding.
constexpr qsizetype kBase64BlockBytes = 32766;
// Because every block except the last is a multiple of 3 bytes, the joined block encodings equal
// one encoding of the whole content.
static_assert(kBase64BlockBytes % 3 == 0);

QCoro::Task<QJsonValue> invokeSaveCommand(core::WindowContext& context, QJsonObject args) {
    const QString command = QStringLiteral("save_export_file");
    try {
        co_return co_await context.invokeCommand(command, std::move(args));
    } catch (const host::CommandError& error) {
        // The host failure has no HTTP status, hence 0.
        throw core::ApiRequestError(error.message, 0);
    }
}

}  // namespace

QString exportContentBase64(const QByteArray& content) {
    QByteArray encoded;
    // Reserves the exact final length, 4 characters for every started group of 3 bytes: 10 bytes
    // give 16.
    encoded.reserve((content.size() + 2) / 3 * 4);
    for (qsizetype offset = 0; offset < content.size(); offset += kBase64BlockBytes) {
        const qsizetype length = std::min(kBase64BlockBytes, content.size() - offset);
        // fromRawData wraps the block without copying it. Only the last block can be short and
        // carry padding.
        encoded.append(QByteArray::fromRawData(content.constData() + offset, length).toBase64());
    }
    return QString::fromLatin1(encoded);
}

QCoro::Task<bool> saveExport(core::WindowContext& context, QByteArray content, QString fileName) {
    QJsonObject args;
    args.insert(QStringLiteral("fileName"), fileName);
    args.insert(QStringLiteral("contentBase64"), exportContentBase64(content));
    content.clear();  // the encoded copy is all the command needs; free the bytes meanwhile
    const QJsonValue written = co_await invokeSaveCommand(context, std::move(args));
    // A reply that is not a boolean counts as not written.
    co_return written.toBool(false);
}

QCoro::Task<bool> saveRowsAsCsv(core::WindowContext& context, QString fileName,
                                QList<CsvRow> rows) {
    // Only the bytes go on. The rows are cleared before the save is awaited.
    QByteArray content = buildSharedCsv(rows).content;
    rows.clear();
    co_return co_await saveExport(context, std::move(content), std::move(fileName));
}

}  // namespace xianyue::modules
