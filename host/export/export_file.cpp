/*
 * Checks and prepares each step of saving an export. decodeExportContent() accepts only canonical
 * padded base64 that yields some bytes. checkExportFileName() reduces a name to a cleaned last
 * component with a lower-case csv, xlsx or pdf extension, from which exportExtension() and
 * exportFileFilter() derive the dialog filter. localSavePath() and withExportExtension() turn the
 * chosen URL into a local path with that extension, and writeWholeFile() replaces the file through
 * QSaveFile. Rejections throw CommandError; only the write reports failure as a returned string.
 */
#include "host/export/export_file.h"

#include "host/command_error.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace host {

namespace {

struct ExportFormat {
    QLatin1StringView extension;
    QString filterLabel;
};

// Matches exactly, so callers lower-case the extension first; null means the format is
// unsupported.
const ExportFormat* formatFor(QStringView extension) {
    static const ExportFormat formats[] = {
        {QLatin1StringView("csv"), QStringLiteral("CSV 文件")},
        {QLatin1StringView("xlsx"), QStringLiteral("Excel 工作簿")},
        {QLatin1StringView("pdf"), QStringLiteral("PDF 文件")},
    };
    for (const ExportFormat& format : formats) {
        if (extension == format.extension) {
            return &format;
        }
    }
    return nullptr;
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

QString asciiLower(QStringView text) {
    QString lowered;
    lowered.reserve(text.size());
    for (const QChar c : text) {
        lowered.append(QChar(asciiLower(c.unicode())));
    }
    return lowered;
}

// Extensions compare in ASCII case only: Unicode folding would let "ſ" pass for "s".
bool equalsIgnoringAsciiCase(QStringView a, QStringView b) {
    return asciiLower(a) == asciiLower(b);
}

// Position of the dot before the extension, or -1 when the name has none; a name that begins
// with its only dot (".profile") has none.
qsizetype extensionDot(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

// The 6-bit value of a standard base64 digit, or -1 for any other character.
int base64Value(QChar c) {
    static constexpr QLatin1StringView digits(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    // Characters at or above 0x80 are rejected before the lookup, and indexOf gives -1 for the
    // rest outside the alphabet.
    return c.unicode() < 0x80 ? int(digits.indexOf(c)) : -1;
}

// Why the text is no canonical standard base64, or nothing when it is.
std::optional<QString> base64Problem(QStringView text) {
    // padding becomes the length without trailing '=' signs, so only that prefix is checked
    // against the alphabet. An empty text passes and is caught later as empty content.
    qsizetype padding = text.size();
    while (padding > 0 && text[padding - 1] == u'=') {
        --padding;
    }
    for (qsizetype i = 0; i < padding; ++i) {
        if (base64Value(text[i]) < 0) {
            return QStringLiteral("第 %1 个字符不是 base64 字符").arg(i + 1);
        }
    }
    const qsizetype padCount = text.size() - padding;
    if (padCount > 2 || text.size() % 4 != 0) {
        return QStringLiteral("长度 %1 与填充不符").arg(text.size());
    }
    // The last digit must not carry bits beyond the data, or two texts would mean the same bytes.
    const int unusedBits = padCount == 2 ? 4 : padCount == 1 ? 2 : 0;
    if (unusedBits && (base64Value(text[padding - 1]) & ((1 << unusedBits) - 1))) {
        return QStringLiteral("第 %1 个字符含有多余的位").arg(padding);
    }
    return std::nullopt;
}

[[noreturn]] void fail(const QString& message) {
    throw CommandError{message};
}

}  // namespace

QByteArray decodeExportContent(const QString& contentBase64) {
    if (const std::optional<QString> problem = base64Problem(contentBase64)) {
        throw CommandError{QStringLiteral("导出文件内容无效：") + *problem};
    }
    // Only pure ASCII reaches this point, so toLatin1() loses nothing.
    const QByteArray content = QByteArray::fromBase64(contentBase64.toLatin1());
    if (content.isEmpty()) {
        throw CommandError{QStringLiteral("导出文件为空")};
    }
    return content;
}

QString checkExportFileName(const QString& fileName) {
    // Both separators count on every platform, so a/b.csv and a\b.csv both keep only b.csv.
    const qsizetype separator =
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    QString name = fileName.mid(separator + 1);
    if (name.isEmpty() || name == u"." || name == u".." || !QStringView(name).isValidUtf16()) {
        fail(QStringLiteral("导出文件名无效"));
    }
    // Characters reserved in Windows file names become '_' before trimming, so " a:b.csv " ends as
    // "a_b.csv".
    for (QChar& c : name) {
        if (QStringView(u"\"*/:<>?\\|").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    name = name.trimmed();
    qsizetype first = 0;
    qsizetype last = name.size();
    // Dots are stripped only after blanks, so "..report.csv." becomes "report.csv".
    while (first < last && name[first] == u'.') {
        ++first;
    }
    while (last > first && name[last - 1] == u'.') {
        --last;
    }
    name = name.mid(first, last - first);
    if (name.isEmpty()) {
        fail(QStringLiteral("导出文件名不能为空"));
    }
    const qsizetype dot = extensionDot(name);
    if (dot < 0) {
        fail(QStringLiteral("导出文件缺少格式后缀"));
    }
    // Only the extension is lower-cased, and only in ASCII: "Report.CSV" returns "Report.csv".
    const QString extension = asciiLower(QStringView(name).mid(dot + 1));
    if (!formatFor(extension)) {
        fail(QStringLiteral("仅支持导出 CSV、Excel 或 PDF 文件"));
    }
    const QString stem = name.left(dot);
    if (stem.isEmpty()) {
        fail(QStringLiteral("导出文件名无效"));
    }
    return stem + QLatin1Char('.') + extension;
}

QString exportExtension(const QString& checkedName) {
    const qsizetype dot = extensionDot(checkedName);
    return dot < 0 ? QString() : checkedName.mid(dot + 1);
}

// Expects a name from checkExportFileName(); if that does not hold, release builds fall back to an
// empty label.
QString exportFileFilter(const QString& checkedName) {
    const QString extension = exportExtension(checkedName);
    const ExportFormat* format = formatFor(extension);
    Q_ASSERT(format);
    return QStringLiteral("%1 (*.%2)").arg(format ? format->filterLabel : QString(), extension);
}

QString localSavePath(const QUrl& location) {
    const QString host = location.host();
    // Only a file URL whose host is empty or "localhost" in any case counts as local. The host is
    // cleared before toLocalFile() so it never becomes part of the path.
    const bool local = location.scheme() == u"file" &&
                       (host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0);
    QUrl withoutHost = location;
    withoutHost.setHost(QString());
    const QString path = local ? withoutHost.toLocalFile() : QString();
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        throw CommandError{QStringLiteral("选择的保存位置无效")};
    }
    return path;
}

QString withExportExtension(const QString& path, const QString& extension) {
    // Only '/' splits the path here. For example, "/out/报表.txt" with "csv" keeps "/out/报表." and
    // appends "csv".
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const QStringView name = QStringView(path).mid(nameStart);
    const qsizetype dot = extensionDot(name);
    if (dot < 0) {
        return path + QLatin1Char('.') + extension;
    }
    // "报表.CSV" with "csv" is kept as it is.
    if (equalsIgnoringAsciiCase(name.mid(dot + 1), extension)) {
        return path;
    }
    return path.left(nameStart + dot + 1) + extension;
}

std::optional<QString> writeWholeFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // A short write cancels so the existing file stays untouched. The error text is read before
    // cancelWriting().
    if (file.write(content) != content.size()) {
        const QString failure = file.errorString();
        file.cancelWriting();
        return failure;
    }
    // Until commit() succeeds, the target keeps its old content.
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

}  // namespace host
