#include "service/orders/order_workbook.h"

#include "service/orders/order_money.h"
#include "service/orders/order_tables.h"
#include "service/orders/order_vocabulary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

struct Column {
    const char* title;
    double width;
    std::function<QString(const QJsonObject&)> text;  // empty: a money column
    QString amountKey;
};

QString field(const QJsonObject& order, const QString& key) {
    const QJsonValue value = order.value(key);
    return value.isString() ? value.toString() : QString();
}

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

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook) {
            workbook_close(workbook);
        }
    }
};

void check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        throw std::runtime_error(std::string("xlsx export failed: ") + lxw_strerror(error));
    }
}

}  // namespace

QByteArray orderWorkbook(const QList<QJsonObject>& orders) {
    // libxlsxwriter writes files only: build the workbook in a private folder and read it back.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        throw std::runtime_error("xlsx export failed: no temporary folder");
    }
    const QByteArray path = QFile::encodeName(folder.filePath(u"orders.xlsx"_s));
    const QByteArray tmpdir = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpdir.constData());

    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(path.constData(), &options));
    if (!workbook) {
        throw std::runtime_error("xlsx export failed: workbook not created");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "订单");
    lxw_format* header = workbook_add_format(workbook.get());
    format_set_bold(header);
    lxw_format* money = workbook_add_format(workbook.get());
    format_set_num_format(money, "#,##0.00");

    const QList<Column> layout = columns();
    for (int c = 0; c < layout.size(); ++c) {
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), layout[c].width, nullptr));
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), layout[c].title, header));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 1;
    for (const QJsonObject& order : orders) {
        for (int c = 0; c < layout.size(); ++c) {
            const Column& column = layout[c];
            if (!column.amountKey.isEmpty()) {
                const Fen fen = fenOf(order.value(column.amountKey)).value_or(0);
                check(worksheet_write_number(sheet, row, lxw_col_t(c), yuanOf(fen), money));
                continue;
            }
            const QByteArray text = column.text(order).toUtf8();
            if (!text.isEmpty()) {
                check(worksheet_write_string(sheet, row, lxw_col_t(c), text.constData(), nullptr));
            }
        }
        ++row;
    }
    check(workbook_close(workbook.release()));

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("xlsx export failed: workbook not readable");
    }
    return file.readAll();
}

}  // namespace xianyue::service::orders
