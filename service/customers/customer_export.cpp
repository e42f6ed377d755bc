/*
 * Builds the bytes of a customer CSV export. customerCsv writes a fixed Chinese header row, then
 * one row per JSON customer record. It maps gender and type codes to display text and joins the
 * tag names found under custom_fields. Every cell passes through guarded before the row is joined
 * with commas.
 */
#include "service/customers/customer_export.h"

#include <QJsonArray>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace xianyue::service::customers {
namespace {

// Leading spaces and no-break spaces are skipped to find the first visible character. A cell that
// starts with a control character (below 0x20, or DEL), or whose first visible character is = + -
// or @, gets an apostrophe in front, so "  =SUM(A1)" becomes "'  =SUM(A1)" and "-5" becomes "'-5".
// After that, a cell holding a quote, comma, CR or LF is wrapped in quotes with inner quotes
// doubled, so a"b becomes "a""b".
QString guarded(QString cell) {
    qsizetype i = 0;
    while (i < cell.size() && (cell.at(i) == u' ' || cell.at(i) == QChar(0x00A0)))
        ++i;
    const bool formula =
        !cell.isEmpty() && ((cell.at(0).unicode() < 0x20 || cell.at(0).unicode() == 0x7F) ||
                            (i < cell.size() && QStringView(u"=+-@").contains(cell.at(i))));
    if (formula)
        cell.prepend(u'\'');
    if (cell.contains(u'"') || cell.contains(u',') || cell.contains(u'\r') || cell.contains(u'\n'))
        cell = u'"' + cell.replace(u"\""_s, u"\"\""_s) + u'"';
    return cell;
}

// Accepts either the English code or the Chinese word; any other value, including empty, leaves
// the cell empty.
QString genderText(const QString& gender) {
    if (gender == u"male"_s || gender == u"男"_s)
        return u"男"_s;
    if (gender == u"female"_s || gender == u"女"_s)
        return u"女"_s;
    return {};
}

// Anything but "enterprise", including a missing type, is shown as 个人客户.
QString typeText(const QString& type) {
    return type == u"enterprise"_s ? u"企业客户"_s : u"个人客户"_s;
}

}  // namespace

QByteArray customerCsv(const QList<QJsonObject>& customers) {
    QStringList lines;
    lines.append(QStringList{u"客户姓名"_s, u"联系电话"_s, u"性别"_s, u"客户类型"_s, u"客户级别"_s,
                             u"标签"_s, u"负责人"_s, u"所属门店"_s, u"累计消费"_s, u"订单数"_s,
                             u"最近跟进"_s, u"创建时间"_s}
                     .join(u','));
    for (const QJsonObject& customer : customers) {
        const QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
        QStringList tags;
        for (const QJsonValue tag : custom.value(u"tag_names"_s).toArray())
            tags.append(tag.toString());
        // Missing string fields give empty cells, and missing numbers give "0.00" and "0".
        // Spending is always printed with two decimals.
        const QStringList cells = {
            customer.value(u"customer_name"_s).toString(),
            customer.value(u"phone"_s).toString(),
            genderText(customer.value(u"gender"_s).toString()),
            typeText(customer.value(u"customer_type"_s).toString()),
            customer.value(u"category_name"_s).toString(),
            tags.join(u"、"_s),
            customer.value(u"owner_name"_s).toString(),
            customer.value(u"store_name_snapshot"_s).toString(),
            QString::number(customer.value(u"total_spent"_s).toDouble(), 'f', 2),
            QString::number(customer.value(u"order_count"_s).toInt()),
            customer.value(u"last_follow_up_at"_s).toString(),
            customer.value(u"created_at"_s).toString()};
        QStringList row;
        for (const QString& cell : cells)
            row.append(guarded(cell));
        lines.append(row.join(u','));
    }
    // The UTF-8 byte-order mark comes first so spreadsheet programs detect the encoding. Rows are
    // separated by CR LF, with no line break after the last row.
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.join(u"\r\n"_s).toUtf8();
}

}  // namespace xianyue::service::customers
