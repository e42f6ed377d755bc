/*
 * Describes the operating report's table and export, and turns its filters and page address into
 * request parameters. reportColumns is the single column list that both cellText and reportCsv
 * walk, so the table on screen and the export have the same columns in the same order. reportQuery
 * and workbenchContext turn the view's filter state and route query into what the statistics
 * request needs.
 */
#include "client/orders/report/operating_report_rules.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

using namespace Qt::StringLiterals;

namespace xianyue::orders::report {

namespace json = core::json;

// Built once on first use and returned by reference. The two bools after the label are money, then
// alignRight, and a given width replaces the default 118; for example, people_count is
// right-aligned without being money.
const QList<ReportColumn>& reportColumns() {
    static const QList<ReportColumn> columns{
        {u"date"_s, u"日期"_s},
        {u"route"_s, u"线路"_s, false, false, 184},
        {u"people_count"_s, u"人数"_s, false, true},
        {u"sales"_s, u"销售"_s},
        {u"income"_s, u"收入"_s, true, true, 126},
        {u"coupon_cost"_s, u"优惠券"_s, true, true, 126},
        {u"internal_ticket_no"_s, u"内部票号"_s},
        {u"actual_receiver"_s, u"实收人"_s},
        {u"expense"_s, u"支出"_s, true, true, 126},
        {u"insurance"_s, u"保险"_s, true, true, 126},
        {u"system_date"_s, u"上系统日期"_s},
        {u"system"_s, u"系统"_s},
        {u"system_expense"_s, u"系统支出"_s, true, true, 126},
        {u"insurance_expense"_s, u"保险支出"_s, true, true, 126},
        {u"subsidy_expense"_s, u"补助支出"_s, true, true, 126},
        {u"vehicle_expense"_s, u"车费支出"_s, true, true, 126},
        {u"operation_expense"_s, u"操作支出"_s, true, true, 126},
        {u"other_expense"_s, u"其它"_s, true, true, 126},
        {u"fee_expense"_s, u"手续费"_s, true, true, 126},
        {u"profit"_s, u"利润"_s, true, true, 126},
        {u"enterprise"_s, u"公司"_s},
        {u"commission"_s, u"提成"_s, true, true, 126},
        {u"system_supplier"_s, u"系统供应商"_s, false, false, 184},
        {u"operator"_s, u"操作"_s},
        {u"receipt_status"_s, u"收款情况"_s},
        {u"expense_status"_s, u"支出情况"_s},
        {u"settlement_status"_s, u"结算状态"_s},
    };
    return columns;
}

QString cellText(const QJsonObject& line, const ReportColumn& column) {
    const QJsonValue value = line.value(column.key);
    // Money is read as a number and turned into fen by fenFromYuan; when either step gives nothing
    // it falls back to 0, so a missing or text value shows as ￥0.00.
    if (column.money) {
        const std::optional<double> number = json::toNumber(value);
        const std::optional<core::Fen> fen = number ? core::fenFromYuan(*number) : std::nullopt;
        return core::formatFullWidthYuan(fen.value_or(0));
    }
    const QString text = json::toText(value).value_or(QString());
    // Blank text becomes "-", but non-blank text is returned untrimmed.
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

core::QueryItems reportQuery(const ReportFilters& filters, int page, int perPage,
                             const QString& storeId) {
    core::QueryItems query;
    // A single date is dropped rather than sent as an open range.
    if (!filters.startDate.isEmpty() && !filters.endDate.isEmpty()) {
        query.append({u"start_date"_s, filters.startDate});
        query.append({u"end_date"_s, filters.endDate});
    }
    // The text filters are always sent, trimmed and possibly empty, and the three choices go as
    // chosen, "all" included.
    query.append({u"keyword"_s, filters.keyword.trimmed()});
    query.append({u"sales"_s, filters.sales.trimmed()});
    query.append({u"operator"_s, filters.operatorName.trimmed()});
    query.append({u"supplier"_s, filters.supplier.trimmed()});
    query.append({u"enterprise"_s, filters.enterprise.trimmed()});
    query.append({u"receipt_status"_s, filters.receiptStatus});
    query.append({u"expense_status"_s, filters.expenseStatus});
    query.append({u"settlement_status"_s, filters.settlementStatus});
    query.append({u"include_unsettled"_s, filters.includeUnsettled});
    query.append({u"page"_s, page});
    query.append({u"per_page"_s, perPage});
    // store_id is left out entirely when there is no store.
    if (!storeId.isEmpty())
        query.append({u"store_id"_s, storeId});
    return query;
}

WorkbenchContext workbenchContext(const QMap<QString, QString>& routeQuery) {
    WorkbenchContext context;
    // Only the exact value "operating-report" turns the context on; otherwise present stays false
    // and every field stays empty.
    if (routeQuery.value(u"workbench_context"_s) != u"operating-report")
        return context;
    context.present = true;
    const QString start = routeQuery.value(u"start_date"_s).trimmed();
    const QString end = routeQuery.value(u"end_date"_s).trimmed();
    // Both ends must be present after trimming, or neither is kept.
    if (!start.isEmpty() && !end.isEmpty()) {
        context.startDate = start;
        context.endDate = end;
    }
    context.storeId = routeQuery.value(u"store_id"_s).trimmed();
    return context;
}

// The header labels and the cells come from the same column list and from cellText, so exported
// money keeps the displayed ￥ format rather than raw numbers.
modules::CsvFile reportCsv(const QList<QJsonObject>& lines) {
    QList<modules::CsvRow> rows;
    modules::CsvRow header;
    for (const ReportColumn& column : reportColumns())
        header.append(column.label);
    rows.append(header);
    for (const QJsonObject& line : lines) {
        modules::CsvRow row;
        for (const ReportColumn& column : reportColumns())
            row.append(cellText(line, column));
        rows.append(row);
    }
    return modules::buildCsv(modules::CsvVariant::List, rows);
}

QString reportFileName(const QString& day) {
    return u"订单经营分类统计-%1.csv"_s.arg(day);
}

}  // namespace xianyue::orders::report
