/*
 * Serves the employee spreadsheet: an XLSX export of the filtered register, and a two-step import
 * that previews and then applies a workbook with the same columns. Export and import share
 * templateTitles for column order, and both resolve department, store and role names through
 * EmployeeRegister::lookups. checkWorkbook parses and validates the upload on every request.
 * previewImport only reports the per-row results, without writing anything. runImport runs the
 * same check again and writes only if no row has an error; it updates employees matched by
 * employee number and inserts the rest.
 */
#include "service/enterprise/employee_workbook.h"

#include "client/core/spreadsheet/sheet_rows.h"
#include "service/enterprise/employee_register.h"
#include "service/files/xlsx_sheet_writer.h"
#include "service/http/api_error.h"
#include "service/http/multipart.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using employees::EmployeeRegister;

// Upload size limit, checked on the parsed file part. Larger files are refused with
// payloadTooLarge.
constexpr qint64 kMaxImportBytes = 10 * 1024 * 1024;
// Passed to list as its size argument, which bounds how many employees one export contains.
constexpr int kMaxExportRows = 50'000;

// The template's columns, in order: the export writes them and the import reads them.
const QStringList& templateTitles() {
    // Index 1 must stay the name column, because checkWorkbook recognises the template by that
    // header cell. Every cell() index in the import also assumes this order.
    static const QStringList titles = {
        u"工号"_s,     u"姓名"_s, u"性别"_s,   u"手机号"_s,     u"邮箱"_s,        u"出生日期"_s,
        u"身份证号"_s, u"部门"_s, u"主门店"_s, u"所属门店"_s,   u"角色"_s,        u"员工状态"_s,
        u"入职日期"_s, u"学历"_s, u"地址"_s,   u"紧急联系人"_s, u"紧急联系电话"_s};
    return titles;
}

// Any code other than the three named ones, including active or an empty code, is shown as in
// service.
QString statusLabel(const QString& code) {
    if (code == u"probation"_s)
        return u"试用期"_s;
    if (code == u"resigned"_s)
        return u"离职"_s;
    if (code == u"suspended"_s)
        return u"停职"_s;
    return u"在职"_s;
}

// Builds the register filter from trimmed query values and lists matching employees. Each one is
// expanded through present so ids become names, then written as one text row in template order.
ApiResponse exportEmployees(ServiceContext& ctx, const ApiRequest& request) {
    employees::EmployeeFilter filter;
    filter.name = request.queryValue(u"name"_s).trimmed();
    filter.departmentId = request.queryValue(u"department_id"_s).trimmed();
    filter.roleId = request.queryValue(u"role_id"_s).trimmed();
    filter.storeId = request.queryValue(u"store_id"_s).trimmed();
    filter.status = request.queryValue(u"status"_s).trimmed();
    filter.startDate = request.queryValue(u"start_date"_s).trimmed();
    filter.endDate = request.queryValue(u"end_date"_s).trimmed();
    const EmployeeRegister book(ctx.database(), ctx.records());
    const employees::Lookups lookups = book.lookups();
    QList<XlsxSheetWriter::Column> columns;
    for (const QString& title : templateTitles())
        columns.append({title, title.size() > 4 ? 16.0 : 14.0});
    XlsxSheetWriter sheet(u"员工"_s, columns);
    // The lookups are loaded once above and reused for every row's present call.
    for (const QJsonObject& stored : book.list(filter, 1, kMaxExportRows).rows) {
        const QJsonObject e = book.present(stored, lookups);
        QStringList storeNames;
        for (const QJsonValue name : e.value(u"store_names"_s).toArray())
            storeNames.append(name.toString());
        const QString gender = e.value(u"gender"_s).toString();
        sheet.beginRow();
        // Gender codes other than male and female export as an empty cell. Dates are cut to their
        // first ten characters, leaving YYYY-MM-DD. Extra stores are joined with 、, the same
        // separator the import splits on.
        for (const QString& text :
             {e.value(u"employee_no"_s).toString(), e.value(u"name"_s).toString(),
              gender == u"male"_s     ? u"男"_s
              : gender == u"female"_s ? u"女"_s
                                      : QString(),
              e.value(u"phone"_s).toString(), e.value(u"email"_s).toString(),
              e.value(u"birthday"_s).toString().left(10), e.value(u"id_card"_s).toString(),
              e.value(u"department_name"_s).toString(), e.value(u"primary_store_name"_s).toString(),
              storeNames.join(u"、"_s), e.value(u"role_name"_s).toString(),
              statusLabel(e.value(u"status"_s).toString()),
              e.value(u"entry_date"_s).toString().left(10), e.value(u"education"_s).toString(),
              e.value(u"address"_s).toString(), e.value(u"emergency_contact"_s).toString(),
              e.value(u"emergency_phone"_s).toString()})
            sheet.addText(text);
    }
    return ApiResponse::file("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                             sheet.finish(), u"员工列表.xlsx"_s, false);
}

// One data row after validation. runImport refuses the whole file if any row has an error.
struct ImportRow {
    // The row number the sheet reader reports, used in issues and error messages.
    int number = 0;
    QJsonObject record;  // the fields to store
    QString existingId;  // set when the employee number names a known employee
    QStringList errors;
};

// Rows in sheet order, plus a flat list of row, field and message issues for the preview.
struct ImportCheck {
    QList<ImportRow> rows;
    QJsonArray issues;
};

// Reverse lookup from display name to id by a linear scan. It returns an empty string when no
// entry has that name, which callers treat as not found.
QString idByName(const QHash<QString, QString>& names, const QString& name) {
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return {};
}

// Rejects the upload outright for a missing file, wrong extension, excess size, unreadable sheet,
// wrong header or no data rows. Otherwise it checks every row and collects all errors without
// stopping, so the preview can show every problem at once.
ImportCheck checkWorkbook(ServiceContext& ctx, const ApiRequest& request) {
    const MultipartForm form = request.multipart();
    const MultipartPart* file = form.part(u"file"_s);
    if (!file || !file->isFile())
        throw ApiError::invalid(u"请上传员工 XLSX 文件"_s);
    if (!file->fileName.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        throw ApiError::invalid(u"员工导入仅支持后端模板生成的 XLSX 文件"_s);
    if (file->data.size() > kMaxImportBytes)
        throw ApiError::payloadTooLarge(u"导入文件不能超过 10MB"_s);
    const core::spreadsheet::SheetReadResult sheet =
        core::spreadsheet::readXlsxFirstSheet(file->data);
    if (!sheet.error.isEmpty())
        throw ApiError::invalid(sheet.error);
    // The first row must be the header with 姓名 in its second cell. Data rows are read from index
    // 1.
    if (sheet.rows.isEmpty() || sheet.rows.first().cells.value(1).trimmed() != u"姓名"_s)
        throw ApiError::invalid(u"文件不是员工导入模板"_s);

    // Store used when a row leaves its primary store empty. It must still be a known store id.
    const QString defaultStore = form.field(u"default_primary_store_id"_s).trimmed();
    const EmployeeRegister book(ctx.database(), ctx.records());
    const employees::Lookups lookups = book.lookups();
    QHash<QString, QString> roleNames;
    for (auto it = lookups.roles.cbegin(); it != lookups.roles.cend(); ++it)
        roleNames.insert(it.key(), it.value().value(u"name"_s).toString());
    // Maps the employee numbers of stored employees to their ids. A row whose number is found here
    // updates that employee instead of adding one.
    QHash<QString, QString> idsByNumber;
    for (const QJsonObject& e : ctx.records().all(employees::collection()))
        idsByNumber.insert(e.value(u"employee_no"_s).toString(), e.value(u"id"_s).toString());

    ImportCheck check;
    // The first row with a given number or phone passes this check; every later row repeating it
    // is flagged.
    QSet<QString> phonesSeen, numbersSeen;
    static const QRegularExpression phonePattern(u"^1\\d{10}$"_s);
    for (qsizetype i = 1; i < sheet.rows.size(); ++i) {
        const core::spreadsheet::SheetRow& source = sheet.rows.at(i);
        const auto cell = [&](int column) { return source.cells.value(column).trimmed(); };
        ImportRow row;
        row.number = source.number;
        // Records an error on the row and a matching issue for the preview. One row may collect
        // several errors.
        const auto fail = [&](const QString& field, const QString& message) {
            row.errors.append(message);
            check.issues.append(
                QJsonObject{{u"row"_s, row.number}, {u"field"_s, field}, {u"message"_s, message}});
        };
        const QString number = cell(0);
        // An empty number is allowed and means a new employee whose number is assigned at import
        // time.
        if (!number.isEmpty()) {
            if (numbersSeen.contains(number))
                fail(u"工号"_s, u"工号在文件中重复"_s);
            numbersSeen.insert(number);
            row.existingId = idsByNumber.value(number);
        }
        QJsonObject& r = row.record;
        r.insert(u"name"_s, cell(1));
        if (cell(1).isEmpty())
            fail(u"姓名"_s, u"姓名不能为空"_s);
        const QString gender = cell(2);
        r.insert(u"gender"_s, gender == u"男"_s   ? u"male"_s
                              : gender == u"女"_s ? u"female"_s
                                                  : QString());
        if (r.value(u"gender"_s).toString().isEmpty())
            fail(u"性别"_s, u"性别需填写男或女"_s);
        const QString phone = cell(3);
        r.insert(u"phone"_s, phone);
        // Only the first failing phone check is reported. phoneTaken receives the row's matched
        // id, so an update may keep the employee's own phone.
        if (phone.isEmpty()) {
            fail(u"手机号"_s, u"手机号不能为空"_s);
        } else if (!phonePattern.match(phone).hasMatch()) {
            fail(u"手机号"_s, u"手机号格式不正确"_s);
        } else if (phonesSeen.contains(phone)) {
            fail(u"手机号"_s, u"手机号在文件中重复"_s);
        } else if (book.phoneTaken(phone, row.existingId)) {
            fail(u"手机号"_s, u"手机号已被其他员工使用"_s);
        }
        phonesSeen.insert(phone);
        r.insert(u"email"_s, cell(4));
        r.insert(u"birthday"_s, cell(5));
        // Letters in the id card are upper-cased, so a trailing x is stored as X.
        r.insert(u"id_card"_s, cell(6).toUpper());
        // Departments, stores and roles are given by name in the sheet and stored by id.
        const QString department = idByName(lookups.departmentNames, cell(7));
        r.insert(u"department_id"_s, department);
        if (department.isEmpty())
            fail(u"部门"_s, cell(7).isEmpty() ? u"部门不能为空"_s : u"部门不存在"_s);
        // If the primary store cell is empty and no default_primary_store_id is sent, primary is
        // empty and the row fails with the empty-store message. A default that is not a known
        // store id fails the same way.
        QString primary = cell(8).isEmpty() ? defaultStore : idByName(lookups.storeNames, cell(8));
        if (primary.isEmpty() || !lookups.storeNames.contains(primary))
            fail(u"主门店"_s, cell(8).isEmpty() ? u"主门店不能为空"_s : u"主门店不存在"_s);
        // The primary store is always first in store_ids. Further names split on 、 are added once
        // each, and each unknown name adds its own error.
        QStringList stores = {primary};
        for (const QString& name : cell(9).split(u'、', Qt::SkipEmptyParts)) {
            const QString id = idByName(lookups.storeNames, name.trimmed());
            if (id.isEmpty())
                fail(u"所属门店"_s, u"门店不存在：%1"_s.arg(name.trimmed()));
            else if (!stores.contains(id))
                stores.append(id);
        }
        r.insert(u"primary_store_id"_s, primary);
        r.insert(u"store_ids"_s, QJsonArray::fromStringList(stores));
        const QString role = idByName(roleNames, cell(10));
        r.insert(u"role_id"_s, role);
        if (role.isEmpty())
            fail(u"角色"_s, cell(10).isEmpty() ? u"角色不能为空"_s : u"角色不存在"_s);
        // The status cell is stored as the result of employees::normalisedStatus, not as its raw
        // text.
        r.insert(u"status"_s, employees::normalisedStatus(cell(11)));
        r.insert(u"entry_date"_s, cell(12));
        r.insert(u"education"_s, cell(13));
        r.insert(u"address"_s, cell(14));
        r.insert(u"emergency_contact"_s, cell(15));
        r.insert(u"emergency_phone"_s, cell(16));
        // Dates are optional, but when given they must parse as ISO dates in the form YYYY-MM-DD.
        for (const QString& key : {u"birthday"_s, u"entry_date"_s}) {
            const QString date = r.value(key).toString();
            if (!date.isEmpty() && !QDate::fromString(date, Qt::ISODate).isValid())
                fail(key == u"birthday"_s ? u"出生日期"_s : u"入职日期"_s, u"日期格式不正确"_s);
        }
        // employee_no is set only when the sheet has one. An update therefore keeps the stored
        // number, and an insert gets one from nextEmployeeNo.
        if (!number.isEmpty())
            r.insert(u"employee_no"_s, number);
        check.rows.append(row);
    }
    // A file that has only the header row is refused.
    if (check.rows.isEmpty())
        throw ApiError::invalid(u"文件中没有员工数据"_s);
    return check;
}

// Totals of valid and failing rows, each row with its name, primary store name and errors, and the
// flat issue list.
QJsonObject previewOf(const ImportCheck& check, const employees::Lookups& lookups) {
    QJsonArray rows;
    int valid = 0;
    for (const ImportRow& row : check.rows) {
        valid += row.errors.isEmpty() ? 1 : 0;
        rows.append(QJsonObject{
            {u"row"_s, row.number},
            {u"employee_no"_s, row.record.value(u"employee_no"_s)},
            {u"name"_s, row.record.value(u"name"_s)},
            {u"primary_store_name"_s,
             lookups.storeNames.value(row.record.value(u"primary_store_id"_s).toString())},
            {u"valid"_s, row.errors.isEmpty()},
            {u"errors"_s, QJsonArray::fromStringList(row.errors)}});
    }
    return {{u"total"_s, int(check.rows.size())},
            {u"valid"_s, valid},
            {u"errors"_s, int(check.rows.size()) - valid},
            {u"rows"_s, rows},
            {u"issues"_s, check.issues}};
}

// Validates only and writes nothing, so the client can call it repeatedly with the same file.
ApiResponse previewImport(ServiceContext& ctx, const ApiRequest& request) {
    const ImportCheck check = checkWorkbook(ctx, request);
    return ApiResponse::ok(
        previewOf(check, EmployeeRegister(ctx.database(), ctx.records()).lookups()));
}

// The first row with an error aborts the request with that row's first message, before anything is
// written.
ApiResponse runImport(ServiceContext& ctx, const ApiRequest& request) {
    const ImportCheck check = checkWorkbook(ctx, request);
    for (const ImportRow& row : check.rows) {
        if (!row.errors.isEmpty())
            throw ApiError::invalid(u"第 %1 行：%2"_s.arg(row.number).arg(row.errors.first()));
    }
    const EmployeeRegister book(ctx.database(), ctx.records());
    int imported = 0;
    for (const ImportRow& row : check.rows) {
        // Imported fields are merged over the stored record, so fields outside the template, such
        // as user_id or avatar, are kept.
        if (!row.existingId.isEmpty()) {
            QJsonObject stored = *book.find(row.existingId);
            for (auto it = row.record.constBegin(); it != row.record.constEnd(); ++it)
                stored.insert(it.key(), it.value());
            ctx.records().update(employees::collection(), row.existingId, stored);
        } else {
            QJsonObject record = row.record;
            if (record.value(u"employee_no"_s).toString().isEmpty())
                record.insert(u"employee_no"_s, book.nextEmployeeNo());
            ctx.records().insert(employees::collection(), record);
        }
        ++imported;
    }
    return ApiResponse::ok(QJsonObject{{u"imported"_s, imported},
                                       {u"message"_s, u"员工导入完成，共 %1 条"_s.arg(imported)}});
}

}  // namespace

// All three endpoints need a signed-in user. Export requires employee.export, while preview and
// import both require employee.import.
void registerEmployeeWorkbookRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const RouteOptions exportRight{.access = Access::SignedIn,
                                   .anyPermission = {u"employee.export"_s}};
    const RouteOptions importRight{.access = Access::SignedIn,
                                   .anyPermission = {u"employee.import"_s}};
    router.add(HttpMethod::Get, u"employees/export"_s, bindEndpoint(ctx, exportEmployees),
               exportRight);
    router.add(HttpMethod::Post, u"employees/import/preview"_s, bindEndpoint(ctx, previewImport),
               importRight);
    router.add(HttpMethod::Post, u"employees/import"_s, bindEndpoint(ctx, runImport), importRight);
}

}  // namespace xianyue::service
