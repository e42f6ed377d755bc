#pragma once

#include "client/modules/export/csv_builder.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

// The one way an export leaves the client: finished file content and a proposed file name go to
// the host's `save_export_file` command, which asks the user where to save and writes the file.
namespace xianyue::modules {

// Saves `content` under a name the user chooses, proposing `fileName` (with its extension csv,
// xlsx or pdf). Yields true when the file was written and false when the user cancelled the save
// dialog; a cancel is silent, callers show nothing for it.
//
// Every failure the host reports (an invalid name or content, no dialog, a write failure) throws
// core::ApiRequestError with the host's message as it stands and status 0, so views catch the
// same error type as for the service and show it as an error toast (falling back to their own
// text, e.g. "导出失败", when the message is empty). The saver itself never shows a message.
//
// `context` must outlive the task.
QCoro::Task<bool> saveExport(core::WindowContext& context, QByteArray content, QString fileName);

// The rows in the shared CSV form, saved as above.
QCoro::Task<bool> saveRowsAsCsv(core::WindowContext& context, QString fileName, QList<CsvRow> rows);

// Standard base64 (RFC 4648, padded, no line breaks) of `content`, encoded block by block into
// one buffer. Blocks are a multiple of 3 bytes long so that no padding lands between them.
QString exportContentBase64(const QByteArray& content);

}  // namespace xianyue::modules
