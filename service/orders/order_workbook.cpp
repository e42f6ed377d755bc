/*
 * Builds the order export workbook from order JSON objects. A fixed column layout pairs each
 * header title and width with either a text extractor or an amount key. orderWorkbook writes the
 * headers and then one row per order through XlsxSheetWriter, whose finish() returns the file
 * bytes.
 */
#include "service/orders/order_workbook.h"

#include "service/files/xlsx_sheet_writer.h"
#include "service/orders/order_money.h"
#include "service/orders/order_tables.h"
#include "service/orders/order_vocabulary.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// One export column: a header title, its width for the sheet writer, and either a text extractor
// or, when amountKey is set, the order field that holds a money amount.
struct Column {
    const char* title;
    double width;
    std::function<QString(const QJsonObject&)> text;  // empty: a money column
    QString amountKey;
};

// Reads a string field; a missing, null or numeric value becomes an empty cell rather than its
// JSON text.
QString field(const QJsonObject& order, const QString& key) {
    const QJsonValue value = order.value(key);
    return value.isString() ? value.toString() : QString();
}

// The layout in column order; orderWorkbook builds both the header row and every data row from one
// call, so they always line up.
QList<Column> columns() {
    const auto plain = [](const QString& key) {
        return [key](const QJsonObject& order) { return field(order, key); };
    };
    const auto date = [](const QString& key) {
        return [key](const QJsonObject& order) { return datePart(field(order, key)); };
    };
    return {
        {"订单编号", 20, plain(u"order_no"_s), {}},
        {"订单类型",
         14,
         [](const QJsonObject& o) { return orderTypeLabel(field(o, u"order_type"_s)); },
         {}},
        {"订单状态",
         10,
         [](const QJsonObject& o) { return orderStatusLabel(field(o, u"status"_s)); },
         {}},
        {"收款状态",
         12,
         [](const QJsonObject& o) { return paymentStatusLabel(field(o, u"payment_status"_s)); },
         {}},
        {"客户姓名", 12, plain(u"customer_name"_s), {}},
        {"联系电话", 14, plain(u"contact_phone"_s), {}},
        {"旅游线路", 32, plain(u"product_name"_s), {}},
        {"目的地", 12, plain(u"destination"_s), {}},
        {"门店", 18, plain(u"store_name_snapshot"_s), {}},
        {"出发日期", 12, date(u"departure_date"_s), {}},
        {"返回日期", 12, date(u"return_date"_s), {}},
        {"下单日期", 12, date(u"order_date"_s), {}},
        {"订单金额", 12, {}, u"total_amount"_s},
        {"已收金额", 12, {}, u"paid_amount"_s},
        {"未收金额", 12, {}, u"remaining_amount"_s},
        {"经办人", 10, plain(u"handler_name"_s), {}},
        {"活动", 16, plain(u"activity_name"_s), {}},
        {"备注", 30, plain(u"remark"_s), {}},
    };
}

}  // namespace

QByteArray orderWorkbook(const QList<QJsonObject>& orders) {
    const QList<Column> layout = columns();
    QList<XlsxSheetWriter::Column> heads;
    for (const Column& column : layout) {
        heads.append({QString::fromUtf8(column.title), column.width});
    }
    XlsxSheetWriter sheet(u"订单"_s, heads);
    for (const QJsonObject& order : orders) {
        sheet.beginRow();
        for (const Column& column : layout) {
            if (!column.amountKey.isEmpty()) {
                // Money cells go through fen and back to yuan; an amount that fenOf cannot read is
                // written as 0.
                sheet.addMoney(yuanOf(fenOf(order.value(column.amountKey)).value_or(0)));
            } else {
                sheet.addText(column.text(order));
            }
        }
    }
    return sheet.finish();
}

}  // namespace xianyue::service::orders
