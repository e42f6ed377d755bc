/*
 * Turns the bytes of a customer CSV into the rows sent for import, and words the result
 * afterwards. readCustomerImportFile bounds the size, then decodeCsvBytes picks the encoding and
 * parseCsvRows splits the text into trimmed fields. Next, readCustomerImport maps the header row
 * to fields through matchColumns and turns each data row into a customer object or a local skip.
 * Any step can end the chain with a refusal message instead, and importOutcome later adds the
 * local skips to the service's counts.
 */
#include "client/customers/customer_csv_import.h"

#include "client/customers/customer_rules.h"
#include "client/customers/identity_number.h"

#include <QJsonObject>
#include <QStringDecoder>

#include <optional>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Gives nothing when the decoder could not be set up or reported an error on any input, so text
// with decoding errors is never returned.
std::optional<QString> decodeStrictly(QStringDecoder& decoder, const QByteArray& bytes) {
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Header names compared without a leading byte-order mark or blanks, in lower case.
QString headerKey(const QString& header) {
    // Removes the mark and whitespace anywhere in the header, not only at the ends: " 客户 姓名 "
    // becomes "客户姓名".
    QString key;
    for (const QChar c : header) {
        if (c != QChar(0xFEFF) && !c.isSpace())
            key.append(c);
    }
    return key.toLower();
}

struct Column {
    const char* field;
    QStringList headers;
};

// The columns in the order they are looked for; the first matching header wins.
const QList<Column>& importColumns() {
    static const QList<Column> columns = {
        {"name", {u"客户姓名"_s, u"客户全名"_s, u"姓名"_s, u"customer_name"_s, u"name"_s}},
        {"phone",
         {u"联系电话"_s, u"手机号码"_s, u"手机号"_s, u"手机"_s, u"电话"_s, u"phone"_s,
          u"mobile"_s}},
        {"id_card", {u"身份证号"_s, u"身份证"_s, u"id_card"_s}},
        {"passport", {u"护照号"_s, u"护照"_s, u"passport"_s}},
        {"gender", {u"性别"_s, u"gender"_s}},
        {"birthday", {u"生日"_s, u"出生日期"_s, u"birthday"_s}},
        {"category_name", {u"客户级别"_s, u"客户分类"_s, u"category_name"_s}},
        {"customer_type", {u"客户类型"_s, u"customer_type"_s}},
        {"tag_name", {u"标签"_s, u"客户标签"_s, u"tag_name"_s}},
        {"address", {u"地址"_s, u"address"_s}},
        {"contact_email", {u"邮箱"_s, u"电子邮箱"_s, u"contact_email"_s}},
        {"source", {u"客户来源"_s, u"来源"_s, u"source"_s}},
        {"destination", {u"意向目的地"_s, u"想去目的地"_s, u"目的地"_s, u"destination"_s}},
    };
    return columns;
}

// Column index of each field, -1 when the file has none.
QHash<QString, int> matchColumns(const QStringList& header) {
    QStringList keys;
    for (const QString& name : header)
        keys.append(headerKey(name));
    QHash<QString, int> indexes;
    // Tries candidates in the order listed for the field, not in the file's column order. With
    // headers 姓名,客户全名 the name field gets column 1, because 客户全名 comes before 姓名 in its list. A
    // header repeated in the file matches its first occurrence.
    for (const Column& column : importColumns()) {
        int found = -1;
        for (const QString& candidate : column.headers) {
            found = int(keys.indexOf(candidate.toLower()));
            if (found >= 0)
                break;
        }
        indexes.insert(QString::fromLatin1(column.field), found);
    }
    return indexes;
}

}  // namespace

DecodedText decodeCsvBytes(const QByteArray& bytes) {
    // Checks for NUL bytes before any decoding, so such a file is refused whatever its encoding.
    if (bytes.contains('\0'))
        return {{}, u"文件不是文本格式的 CSV，请检查后重试"_s};
    // A file starting with kUtf8Bom must decode as UTF-8 after the mark is cut off; there is no
    // GB18030 fallback on this path.
    if (bytes.startsWith(kUtf8Bom)) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        if (std::optional<QString> text = decodeStrictly(utf8, bytes.mid(kUtf8Bom.size())))
            return {*text, {}};
        return {{}, u"文件编码无法识别，请另存为 UTF-8 或 GB18030 编码的 CSV 后重试"_s};
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    if (std::optional<QString> text = decodeStrictly(utf8, bytes))
        return {*text, {}};
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    if (std::optional<QString> text = decodeStrictly(gb18030, bytes))
        return {*text, {}};
    return {{}, u"文件编码无法识别，请另存为 UTF-8 或 GB18030 编码的 CSV 后重试"_s};
}

QList<QStringList> parseCsvRows(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Trims each field when it ends, including text that was inside quotes.
    const auto endField = [&] {
        row.append(field.trimmed());
        field.clear();
    };
    // Drops a row whose fields are all empty, such as a blank line or ",,".
    const auto endRow = [&] {
        endField();
        bool blank = true;
        for (const QString& value : row)
            blank = blank && value.isEmpty();
        if (!blank)
            rows.append(row);
        row.clear();
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, a doubled quote adds one quote and skips the second; a single
                // quote ends quoting, and the characters after it keep adding to the same field.
                if (i + 1 < size && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // Reads CR LF as one row end; a lone CR or LF also ends the row.
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            field.append(c);
        }
    }
    // Text without a final line break still yields its last row.
    if (!field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

ImportBatch readCustomerImport(const QList<QStringList>& rows, const ImportTarget& target) {
    ImportBatch batch;
    if (rows.isEmpty()) {
        batch.refusal = u"导入文件没有有效客户数据"_s;
        return batch;
    }
    const QHash<QString, int> columns = matchColumns(rows.first());
    // Only the name column is required; other missing columns read as empty cells.
    if (columns.value(u"name"_s) < 0) {
        batch.refusal = u"导入文件必须包含“客户姓名、客户全名或姓名”列"_s;
        return batch;
    }
    // The header row is not counted: 10,001 rows (the header plus 10,000 data rows) pass, while
    // 10,002 are refused.
    if (rows.size() - 1 > kMaxImportRows) {
        batch.refusal = u"单次最多导入 %1 位客户，请拆分文件后重试"_s.arg(kMaxImportRows);
        return batch;
    }
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        // Gives an empty cell when the file lacks the column (-1) or the row is shorter than the
        // header.
        const auto cell = [&](const char* field) {
            const int index = columns.value(QString::fromLatin1(field), -1);
            return index >= 0 && index < row.size() ? row.at(index) : QString();
        };
        const QString name = cell("name");
        const QString phone = cell("phone");
        const QString idCard = cell("id_card");
        // Checks phone and identity number only when present, so a row with neither is kept. The
        // checks run on the raw cells, and the stored values are normalized afterwards.
        if (name.isEmpty() || (!phone.isEmpty() && !isValidPhone(phone)) ||
            (!idCard.isEmpty() && !hasIdentityNumberShape(idCard))) {
            ++batch.skipped;
            continue;
        }
        QJsonArray extras;
        const auto addExtra = [&extras](const QString& label, const QString& value) {
            if (!value.isEmpty())
                extras.append(QJsonObject{{u"name"_s, label}, {u"value"_s, value}});
        };
        addExtra(u"客户来源"_s, cell("source"));
        addExtra(u"意向目的地"_s, cell("destination"));
        batch.customers.append(QJsonObject{
            {u"customer_name"_s, name},
            {u"phone"_s, phone.isEmpty() ? QString() : normalizePhone(phone)},
            {u"id_card"_s, idCard.isEmpty() ? QString() : normalizeIdentityNumber(idCard)},
            {u"passport"_s, cell("passport")},
            {u"gender"_s, importGender(cell("gender"))},
            {u"birthday"_s, cell("birthday")},
            {u"contact_email"_s, cell("contact_email")},
            {u"address"_s, cell("address")},
            {u"customer_type"_s, importCustomerType(cell("customer_type"))},
            {u"category_name"_s, cell("category_name")},
            {u"tag_name"_s, joinTagNames(cell("tag_name"))},
            {u"store_id"_s, target.storeId},
            {u"store_name_snapshot"_s, target.storeName},
            {u"extra_fields"_s, extras},
        });
    }
    // Also reached when every data row was skipped; skipped keeps its count beside the refusal.
    if (batch.customers.isEmpty())
        batch.refusal = u"导入文件没有有效客户数据"_s;
    return batch;
}

ImportBatch readCustomerImportFile(const QByteArray& bytes, const ImportTarget& target) {
    // Applies the size bound before any decoding.
    if (bytes.size() > kMaxImportFileBytes) {
        ImportBatch batch;
        batch.refusal = u"CSV 文件不能超过 10MB"_s;
        return batch;
    }
    const DecodedText decoded = decodeCsvBytes(bytes);
    if (!decoded.refusal.isEmpty()) {
        ImportBatch batch;
        batch.refusal = decoded.refusal;
        return batch;
    }
    return readCustomerImport(parseCsvRows(decoded.text), target);
}

ImportOutcome importOutcome(qint64 imported, qint64 serviceSkipped, qint64 errors,
                            int locallySkipped) {
    // Reads negative service counts as zero. For example, imported 5, serviceSkipped -1, errors 2
    // and locallySkipped 3 give "成功 5 位，跳过 3 位，失败 2 位" with success true.
    const qint64 skipped = qMax<qint64>(0, serviceSkipped) + locallySkipped;
    return {u"客户导入完成：成功 %1 位，跳过 %2 位，失败 %3 位"_s.arg(qMax<qint64>(0, imported))
                .arg(skipped)
                .arg(qMax<qint64>(0, errors)),
            imported > 0};
}

}  // namespace xianyue::customers
