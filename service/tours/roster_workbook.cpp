/*
 * Writes the departure roster as a single-sheet workbook with a serial number and nine tourist
 * fields per row, one row per tourist in the order given. The column list pairs each header and
 * width with the JSON key whose value fills it.
 */
#include "service/tours/departure_book.h"

#include "service/files/xlsx_sheet_writer.h"

using namespace Qt::StringLiterals;

namespace xianyue::service::tours {

QByteArray rosterWorkbook(const QList<QJsonObject>& tourists) {
    struct Column {
        QString title;
        double width;
        QString key;
    };
    // The first column has no key; it is filled with a running number instead of a tourist field.
    const QList<Column> columns{{u"序号"_s, 6, {}},
                                {u"姓名"_s, 12, u"name"_s},
                                {u"性别"_s, 6, u"gender"_s},
                                {u"身份证号"_s, 22, u"id_card"_s},
                                {u"手机号"_s, 14, u"phone"_s},
                                {u"游客类型"_s, 10, u"tourist_type"_s},
                                {u"订单号"_s, 20, u"order_no"_s},
                                {u"客户"_s, 12, u"customer_name"_s},
                                {u"负责员工"_s, 12, u"handler_name"_s},
                                {u"备注"_s, 30, u"remark"_s}};
    QList<XlsxSheetWriter::Column> heads;
    for (const Column& column : columns) {
        heads.append({column.title, column.width});
    }
    XlsxSheetWriter sheet(u"游客名单"_s, heads);
    int number = 0;
    for (const QJsonObject& tourist : tourists) {
        sheet.beginRow();
        // Serial numbers start at 1, and the loop below starts at column 1 to skip the serial
        // column.
        sheet.addNumber(++number);
        for (qsizetype c = 1; c < columns.size(); ++c) {
            // `toString` yields empty text for a value that is not a string, such as a number, so
            // such fields show as blank cells.
            sheet.addText(tourist.value(columns[c].key).toString());
        }
    }
    return sheet.finish();
}

}  // namespace xianyue::service::tours
