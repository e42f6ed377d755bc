/*
 * Turns spreadsheet input into rows of cell texts. An .xlsx is opened as a zip archive held in
 * memory, and WorkbookArchive unpacks each needed part while counting every byte it inflates.
 * readXlsxFirstSheet goes in a fixed order: workbook.xml gives the first sheet's relation and date
 * system, and the relationships part gives that sheet's path. Shared strings and date styles then
 * go into a SheetContext, which readSheet uses to render each cell. CSV text is split by its own
 * character-by-character state machine.
 */
#include "client/core/spreadsheet/sheet_rows.h"

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace xianyue::core::spreadsheet {
namespace {

const QString kUnreadable = u"无法读取电子表格，请确认文件是有效的 .xlsx 文件"_s;
const QString kTooLarge = u"电子表格解压后内容过大，已拒绝导入"_s;

QString tooManyRows(int limit) {
    return u"电子表格超过 %1 行，请拆分后导入"_s.arg(limit);
}

// The parts of one workbook, read with a bound on what they unpack to.
class WorkbookArchive {
public:
    WorkbookArchive(const QByteArray& bytes, const SheetLimits& limits)
        : buffer_(), zip_(&buffer_), limits_(limits) {
        // buffer_ is declared before zip_, so it exists when zip_ takes its address in the
        // initializer. The bytes must be in the buffer before open. Each entry name is indexed by
        // its lower-cased form, so has() and read() find parts whatever their case.
        buffer_.setData(bytes);
        opened_ = zip_.open(QuaZip::mdUnzip);
        if (!opened_)
            return;
        QuaZipFileInfo64 info;
        for (bool more = zip_.goToFirstFile(); more; more = zip_.goToNextFile()) {
            if (zip_.getCurrentFileInfo(&info))
                names_.insert(info.name.toLower(), info.name);
        }
    }

    bool isOpen() const { return opened_; }
    bool has(const QString& name) const { return names_.contains(name.toLower()); }

    // The part's bytes; nothing when it is missing or broken. Sets `refused` when it unpacks
    // beyond the limits (whatever its header claims).
    std::optional<QByteArray> read(const QString& name) {
        const QString stored = names_.value(name.toLower());
        if (stored.isEmpty() || !zip_.setCurrentFile(stored))
            return std::nullopt;
        QuaZipFile file(&zip_);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray content;
        // Inflating in fixed chunks counts the bytes actually produced, so a part whose header
        // understates its size is still stopped once it crosses the limit.
        char chunk[64 * 1024];
        while (true) {
            const qint64 got = file.read(chunk, sizeof chunk);
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            content.append(chunk, got);
            // unpacked_ keeps growing across every read on this archive, so the limit also bounds
            // all parts together. With the default limit of 64 MiB, a 40 MiB sheet read after 30
            // MiB of shared strings is refused.
            unpacked_ += got;
            if (content.size() > limits_.maxUnpackedBytes || unpacked_ > limits_.maxUnpackedBytes) {
                refused = true;
                return std::nullopt;
            }
        }
        file.close();
        if (file.getZipError() != UNZ_OK)
            return std::nullopt;
        return content;
    }

    bool refused = false;

private:
    QBuffer buffer_;
    QuaZip zip_;
    SheetLimits limits_;
    bool opened_ = false;
    QHash<QString, QString> names_;
    qint64 unpacked_ = 0;
};

QString attribute(const QXmlStreamReader& xml, QLatin1StringView name) {
    return xml.attributes().value(name).toString();
}

// The text of an <si> or <is> element: its <t> texts, phonetic runs (<rPh>) left out.
QString stringItemText(QXmlStreamReader& xml) {
    const QString end = xml.name().toString();
    QString text;
    // Depth of open rPh elements. A <t> counts only at depth zero, so phonetic readings are left
    // out while the <t> of each rich-text run is joined.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray& part) {
    QStringList strings;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(stringItemText(xml));
    }
    return strings;
}

struct Workbook {
    QString firstSheetRelation;
    bool date1904 = false;
};

// Only the first <sheet> element sets the relation, and later ones are ignored. date1904 accepts 1
// or true in any case and stays false when absent.
Workbook readWorkbook(const QByteArray& part) {
    Workbook workbook;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const QString value = attribute(xml, QLatin1StringView("date1904")).toLower();
            workbook.date1904 = value == u"1" || value == u"true";
        } else if (xml.name() == u"sheet" && workbook.firstSheetRelation.isEmpty()) {
            // The relation id is taken from any attribute named id that carries a namespace,
            // whatever its prefix. An id attribute without a namespace is passed over.
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    workbook.firstSheetRelation = a.value().toString();
            }
        }
    }
    return workbook;
}

// The sheet part a relation id names, as a path inside the archive.
QString relationTarget(const QByteArray& part, const QString& relationId) {
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship" &&
            attribute(xml, QLatin1StringView("Id")) == relationId) {
            QString target = attribute(xml, QLatin1StringView("Target"));
            if (target.startsWith(u'/'))
                return target.mid(1);
            while (target.startsWith(u"./"))
                target = target.mid(2);
            return u"xl/"_s + target;
        }
    }
    return {};
}

// Which cell styles (index into cellXfs) show dates.
QList<bool> dateStyles(const QByteArray& part) {
    QHash<int, QString> customFormats;
    QList<int> styleFormats;
    QXmlStreamReader xml(part);
    // xf elements also appear outside cellXfs, and only those inside it are collected, because a
    // cell's s attribute indexes that list by position. Built-in ids have no entry in
    // customFormats and are judged by id alone.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt")
                customFormats.insert(attribute(xml, QLatin1StringView("numFmtId")).toInt(),
                                     attribute(xml, QLatin1StringView("formatCode")));
            else if (xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (xml.name() == u"xf" && inCellXfs)
                styleFormats.append(attribute(xml, QLatin1StringView("numFmtId")).toInt());
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    QList<bool> dates;
    for (int id : std::as_const(styleFormats))
        dates.append(isDateFormat(id, customFormats.value(id)));
    return dates;
}

// "C12" → column index 2 (from 0); -1 when the reference has no letters.
int columnOf(QStringView reference) {
    int column = 0;
    int letters = 0;
    for (QChar c : reference) {
        // Letters are read as base 26 with A as 1, and lower case counts the same. For AB3 that
        // gives 1*26+2 = 28, returned as 27. A result over 16384 gives -1.
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + (c.unicode() - u'A' + 1);
            ++letters;
        } else if (c >= u'a' && c <= u'z') {
            column = column * 26 + (c.unicode() - u'a' + 1);
            ++letters;
        } else {
            break;
        }
        if (column > 16384)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// Whole values below 1e15 in magnitude print without decimals, so 3.0 gives 3. Other values use up
// to 15 significant digits, so 0.1 stays 0.1. Text that is not a finite number is returned
// unchanged.
QString numberText(const QString& raw) {
    bool ok = false;
    const double value = raw.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return raw;
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

struct SheetContext {
    QStringList strings;
    QList<bool> dateStyles;
    bool date1904 = false;
};

// The text depends on the t attribute. s indexes the shared strings, and an index out of range
// gives empty. inlineStr uses the inline item, b gives TRUE or FALSE, str and e keep the value,
// and d keeps its first ten characters. Any other type is a number, shown as a date only when its
// style is a date style and serialDayText accepts the serial.
QString cellText(const QString& type, const QString& raw, const QString& inlineText, int style,
                 const SheetContext& context) {
    if (type == u"s") {
        const qsizetype index = raw.toLongLong();
        return index >= 0 && index < context.strings.size() ? context.strings.at(index) : QString();
    }
    if (type == u"inlineStr")
        return inlineText;
    if (type == u"b")
        return raw.trimmed() == u"1" ? u"TRUE"_s : u"FALSE"_s;
    if (type == u"str" || type == u"e")
        return raw;
    if (type == u"d")
        return raw.left(10);
    if (raw.isEmpty())
        return {};
    if (style >= 0 && style < context.dateStyles.size() && context.dateStyles.at(style)) {
        bool ok = false;
        const double serial = raw.toDouble(&ok);
        if (ok) {
            const QString day = serialDayText(serial, context.date1904);
            if (!day.isEmpty())
                return day;
        }
    }
    return numberText(raw);
}

SheetReadResult readSheet(const QByteArray& part, const SheetContext& context,
                          const SheetLimits& limits) {
    SheetReadResult result;
    QXmlStreamReader xml(part);
    int lastRow = 0;
    SheetRow row;
    bool inRow = false;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            const int number = attribute(xml, QLatin1StringView("r")).toInt();
            // A row without a usable r number follows the previous one, so after row 5 an
            // unnumbered row becomes 6.
            row = SheetRow{number > 0 ? number : lastRow + 1, {}};
            lastRow = row.number;
            inRow = true;
            nextColumn = 0;
        } else if (xml.isEndElement() && xml.name() == u"row") {
            inRow = false;
            if (row.cells.isEmpty())
                continue;
            // The limit is checked before appending, so exactly maxRows non-empty rows pass. One
            // more discards every row and returns only the message.
            if (result.rows.size() >= limits.maxRows) {
                result.rows.clear();
                result.error = tooManyRows(limits.maxRows);
                return result;
            }
            result.rows.append(row);
        } else if (xml.isStartElement() && xml.name() == u"c" && inRow) {
            int column = columnOf(attribute(xml, QLatin1StringView("r")));
            if (column < 0)
                column = nextColumn;
            // A cell without a letter reference goes right after the previous cell, so one
            // following C5 lands in column D (index 3). Empty cells are not stored but still
            // advance this.
            nextColumn = column + 1;
            const QString type = attribute(xml, QLatin1StringView("t"));
            const QString styleText = attribute(xml, QLatin1StringView("s"));
            const int style = styleText.isEmpty() ? -1 : styleText.toInt();
            QString raw;
            QString inlineText;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"v")
                    raw = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == u"is")
                    inlineText = stringItemText(xml);
                else if (xml.isEndElement() && xml.name() == u"c")
                    break;
            }
            const QString text = cellText(type, raw, inlineText, style, context);
            if (text.isEmpty())
                continue;
            // Pads with empty texts up to the cell's column, so a first cell at C1 has two empty
            // texts before it.
            while (row.cells.size() < column)
                row.cells.append(QString());
            row.cells.append(text);
        }
    }
    if (xml.hasError())
        result.error = kUnreadable;
    return result;
}

}  // namespace

QString serialDayText(double serial, bool date1904) {
    // The lower bound is 1 in the 1900 system and 0 in the 1904 system. Out-of-range serials give
    // empty, and cellText then shows the plain number. The serial is floored, so 45.75 is day 45.
    if (!std::isfinite(serial) || serial < (date1904 ? 0 : 1) || serial > 2958465)
        return {};
    const qint64 days = qint64(std::floor(serial));
    // In the 1900 system serial 1 is 1899-12-31 plus 1, which is 1900-01-01. From 61 on, the base
    // moves a day back to skip the counted 1900-02-29: 61 gives 1899-12-30 plus 61, which is
    // 1900-03-01. In the 1904 system serial 0 is 1904-01-01.
    QDate base;
    if (date1904)
        base = QDate(1904, 1, 1);
    else if (days >= 61)
        base = QDate(1899, 12, 30);
    else if (days == 60)
        return u"1900-02-29"_s;  // the day the 1900 system counts although it never was
    else
        base = QDate(1899, 12, 31);
    return base.addDays(days).toString(u"yyyy-MM-dd"_s);
}

// Built-in date ids are matched by number. Otherwise the code is scanned for y, d or e outside
// quotes, escapes and brackets. m alone is not enough because it also means minutes: mm:ss is not
// a date, while yyyy-mm-dd is, at its first y.
bool isDateFormat(int numFmtId, const QString& formatCode) {
    if ((numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 ||
        (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (formatCode.isEmpty())
        return false;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (quoted) {
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // the next character is shown as it is
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = qMax(0, bracket - 1);
        } else if (bracket == 0) {
            const QChar lower = c.toLower();
            if (lower == u'y' || lower == u'd' || lower == u'e')
                return true;
        }
    }
    return false;
}

SheetReadResult readXlsxFirstSheet(const QByteArray& bytes, const SheetLimits& limits) {
    if (bytes.size() > limits.maxFileBytes)
        return {{}, u"电子表格文件过大，已拒绝导入"_s};
    WorkbookArchive archive(bytes, limits);
    if (!archive.isOpen())
        return {{}, kUnreadable};
    const auto refusal = [&archive] {
        return SheetReadResult{{}, archive.refused ? kTooLarge : kUnreadable};
    };

    const std::optional<QByteArray> workbookPart = archive.read(u"xl/workbook.xml"_s);
    if (!workbookPart)
        return refusal();
    const Workbook workbook = readWorkbook(*workbookPart);
    QString sheetPath;
    // The path falls back to xl/worksheets/sheet1.xml in three cases: there is no sheet relation,
    // the relationships part is missing or broken but not refused, or the target is not in the
    // archive.
    if (!workbook.firstSheetRelation.isEmpty()) {
        if (const auto rels = archive.read(u"xl/_rels/workbook.xml.rels"_s))
            sheetPath = relationTarget(*rels, workbook.firstSheetRelation);
        else if (archive.refused)
            return refusal();
    }
    if (sheetPath.isEmpty() || !archive.has(sheetPath))
        sheetPath = u"xl/worksheets/sheet1.xml"_s;

    SheetContext context;
    context.date1904 = workbook.date1904;
    // Shared strings and styles are optional, and an absent part leaves its lookup empty. A part
    // that is present but cannot be read fails the whole import.
    if (archive.has(u"xl/sharedStrings.xml"_s)) {
        const auto strings = archive.read(u"xl/sharedStrings.xml"_s);
        if (!strings)
            return refusal();
        context.strings = sharedStrings(*strings);
    }
    if (archive.has(u"xl/styles.xml"_s)) {
        const auto styles = archive.read(u"xl/styles.xml"_s);
        if (!styles)
            return refusal();
        context.dateStyles = dateStyles(*styles);
    }
    const std::optional<QByteArray> sheet = archive.read(sheetPath);
    if (!sheet)
        return refusal();
    return readSheet(*sheet, context, limits);
}

QList<SheetRow> readCsvRows(const QString& source) {
    const QString text = source.startsWith(QChar(0xFEFF)) ? source.mid(1) : source;
    QList<SheetRow> rows;
    SheetRow row{1, {}};
    // line counts physical lines, including those inside quoted fields, so each row keeps the line
    // it starts on. After a first row whose quoted field spans two lines, the next row is numbered
    // 3.
    int line = 1;
    QString field;
    bool quoted = false;
    // Appends the last field and keeps the row only if some cell is non-empty. It then opens the
    // next row at line, which the caller has already advanced.
    const auto endRow = [&] {
        row.cells.append(field.trimmed());
        field.clear();
        bool blank = true;
        for (const QString& cell : std::as_const(row.cells))
            blank = blank && cell.isEmpty();
        if (!blank)
            rows.append(row);
        row = SheetRow{line, {}};
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and a single quote closes quoting.
            // Line breaks stay in the field text.
            if (c == u'"' && i + 1 < size && text.at(i + 1) == u'"') {
                field.append(u'"');
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                if (c == u'\n' || (c == u'\r' && !(i + 1 < size && text.at(i + 1) == u'\n')))
                    ++line;
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.cells.append(field.trimmed());
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            ++line;
            endRow();
        } else {
            field.append(c);
        }
    }
    // A last row without a trailing line break is closed here. After a trailing break the field
    // and cells are empty, so no extra row is made.
    if (!field.isEmpty() || !row.cells.isEmpty())
        endRow();
    return rows;
}

}  // namespace xianyue::core::spreadsheet
