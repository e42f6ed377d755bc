#include "service/tours/departure_book.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace xianyue::service::tours {
namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook)
            workbook_close(workbook);
    }
};

void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("roster export failed: ") + lxw_strerror(error));
}

}  // namespace

QByteArray rosterWorkbook(const QList<QJsonObject>& tourists) {
    // libxlsxwriter writes files only: build the workbook in a private folder and read it back.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("roster export failed: no temporary folder");
    const QByteArray path = QFile::encodeName(folder.filePath(u"roster.xlsx"_s));
    const QByteArray tmpdir = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(path.constData(), &options));
    if (!workbook)
        throw std::runtime_error("roster export failed: workbook not created");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), "游客名单");
    lxw_format* header = workbook_add_format(workbook.get());
    format_set_bold(header);

    struct Column {
        const char* title;
        double width;
        QString key;
    };
    const QList<Column> columns{{"序号", 6, {}},
                                {"姓名", 12, u"name"_s},
                                {"性别", 6, u"gender"_s},
                                {"身份证号", 22, u"id_card"_s},
                                {"手机号", 14, u"phone"_s},
                                {"游客类型", 10, u"tourist_type"_s},
                                {"订单号", 20, u"order_no"_s},
                                {"客户", 12, u"customer_name"_s},
                                {"负责员工", 12, u"handler_name"_s},
                                {"备注", 30, u"remark"_s}};
    for (int c = 0; c < columns.size(); ++c) {
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columns[c].width, nullptr));
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title, header));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 1;
    for (const QJsonObject& tourist : tourists) {
        check(worksheet_write_number(sheet, row, 0, double(row), nullptr));
        for (int c = 1; c < columns.size(); ++c) {
            // Texts are written as strings, never as formulas.
            const QByteArray text = tourist.value(columns[c].key).toString().toUtf8();
            if (!text.isEmpty())
                check(worksheet_write_string(sheet, row, lxw_col_t(c), text.constData(), nullptr));
        }
        ++row;
    }
    check(workbook_close(workbook.release()));
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("roster export failed: workbook not readable");
    return file.readAll();
}

}  // namespace xianyue::service::tours
