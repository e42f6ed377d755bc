#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The pure steps of saving an export: each failure throws CommandError with its message.
namespace host {

// Decodes standard base64 (RFC 4648 alphabet, padding required, no line breaks). Fails with
// "导出文件内容无效：..." or, when it decodes to nothing, "导出文件为空".
QByteArray decodeExportContent(const QString& contentBase64);

// The cleaned name the save dialog proposes: last path component, reserved characters as "_",
// blanks and dots trimmed, extension csv, xlsx or pdf in lower case.
QString checkExportFileName(const QString& fileName);

// The lower-case extension of a checked name, and the dialog's one filter for it, e.g.
// "CSV 文件 (*.csv)".
QString exportExtension(const QString& checkedName);
QString exportFileFilter(const QString& checkedName);

// The local path of the chosen location; only "file" addresses without a host (or "localhost")
// are accepted, otherwise "选择的保存位置无效".
QString localSavePath(const QUrl& location);

// The path with the export's extension: kept when it already has it in any ASCII case, otherwise
// replaced or added ("报表.txt" -> "报表.csv", "报表" -> "报表.csv").
QString withExportExtension(const QString& path, const QString& extension);

// Replaces the whole file atomically; returns the failure's description, nothing on success.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& content);

}  // namespace host
