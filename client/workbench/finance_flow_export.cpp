/*
 * Reads the finance records of a workbench query page by page, turns them into CSV rows under a
 * fixed header, and names the export file after a given day. The three functions are independent
 * and are used in that order.
 */
#include "client/workbench/finance_flow_export.h"

#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::workbench {
namespace {

namespace json = core::json;

constexpr int kPageSize = 100;

}  // namespace

// lastPage starts at the cap and is narrowed once a response reports `total`, assuming 100 rows
// per page. For example, a total of 250 gives ceil(2.5) = 3 pages. After page 3, 250 records are
// in and the loop stops. Without a total, the loop runs until an empty page or the cap.
QCoro::Task<QList<QJsonObject>> fetchFinanceFlow(core::ApiClient& api, WorkbenchRequest request) {
    QList<QJsonObject> records;
    int lastPage = kMaxFlowPages;
    for (int page = 1; page <= lastPage; ++page) {
        core::RequestOptions options;
        options.query = financeRecordsQuery(request, page);
        const QJsonValue answer = co_await api.json(u"financial-records"_s, options);
        const QJsonObject body = answer.toObject();
        const QJsonArray rows = json::toArray(body.value(u"data"_s));
        if (rows.isEmpty())
            break;
        for (const QJsonValue& row : rows)
            records.append(row.toObject());
        const std::optional<double> total = json::toNumber(body.value(u"total"_s));
        if (total) {
            if (records.size() >= qsizetype(*total))
                break;
            lastPage = std::min(kMaxFlowPages, int(std::ceil(*total / kPageSize)));
        }
    }
    co_return records;
}

// The header has 12 columns, and every record adds one row in the same order. The title and status
// come from financeRow.
QList<modules::CsvRow> financeFlowCsvRows(const QList<QJsonObject>& records) {
    QList<modules::CsvRow> rows{{u"流水编号"_s, u"业务日期"_s, u"项目/摘要"_s, u"收支类型"_s,
                                 u"分类"_s, u"金额"_s, u"订单号"_s, u"客户/对方"_s, u"支付方式"_s,
                                 u"票号"_s, u"状态"_s, u"备注"_s}};
    for (const QJsonObject& record : records) {
        const BoardRow row = financeRow(record);
        // Any type other than "expense", including a missing one, is listed as income.
        const bool income = json::firstText(record, {u"type", u"record_type"}) != u"expense";
        rows.append(
            {json::firstText(record, {u"record_no", u"record_id", u"id"}),
             json::firstText(record, {u"record_date", u"business_date"}).left(10), row.title,
             income ? u"收入"_s : u"支出"_s, json::firstText(record, {u"category_name"}),
             json::firstNumber(record, {u"amount"}).value_or(0.0),
             json::firstText(record, {u"order_no"}),
             json::firstText(record, {u"customer_name", u"counterparty", u"counterparty_name"}),
             json::firstText(record, {u"payment_method_label", u"payment_method"}),
             json::firstText(record, {u"ticket_no"}), row.statusLabel.text,
             json::firstText(record, {u"remark", u"remarks"})});
    }
    return rows;
}

QString financeFlowFileName(const QDate& utcToday) {
    return u"收支流水-%1.csv"_s.arg(utcToday.toString(Qt::ISODate));
}

}  // namespace xianyue::workbench
