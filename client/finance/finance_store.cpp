/*
 * Wraps each finance endpoint of the window's API client in a named coroutine. List loaders send
 * the caller's query pairs as URL query items, unwrap the page answer through pageOf and one of
 * the row readers, then keep the result as the store's latest page of that list before returning
 * it. Write actions build a JSON body and go through send, which discards the answer. Detail,
 * export and upload calls return the service's object, bytes or status as read. Parameters are
 * taken by value, so they stay valid across each co_await.
 */
#include "client/finance/finance_store.h"

#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/api/multipart_form.h"
#include "client/core/api/request_options.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// Copies the pairs in order, duplicates included, so a key given twice is sent twice.
core::QueryItems itemsOf(const QueryList& query) {
    core::QueryItems items;
    for (const auto& [key, value] : query)
        items.append({key, value});
    return items;
}

// Only the query is set and the method stays at the RequestOptions default; the write paths below
// set POST, PUT or DELETE explicitly.
core::RequestOptions getWith(const QueryList& query) {
    core::RequestOptions options;
    options.query = itemsOf(query);
    return options;
}

// `data` of a page answer (or the answer itself when it is a bare array) and its total.
std::pair<QJsonArray, qint64> pageOf(const QJsonValue& answer, QStringView listKey = u"data") {
    // A bare array is the whole list, so its size also serves as the total.
    if (answer.isArray())
        return {answer.toArray(), answer.toArray().size()};
    // An answer that is neither array nor object reads as an empty object here.
    const QJsonObject object = answer.toObject();
    const QJsonArray rows = core::json::toArray(object.value(listKey));
    // When the service omits total, the row count stands in: {"data":[a,b]} yields a total of 2,
    // while {"data":[a,b],"total":57} yields 57, the size of the whole filter rather than this
    // page.
    const qint64 total =
        core::json::toInteger(object.value(u"total"_s)).value_or(qint64(rows.size()));
    return {rows, total};
}

}  // namespace

// Holds a reference, so the window context must outlive the store; every request goes through its
// API client.
FinanceStore::FinanceStore(core::WindowContext& context) : m_context(context) {}

// Each entry of data goes through financeRecordRow, and the page is kept as the ledger that
// ledgerRows exposes until the next load.
QCoro::Task<FinancePageResult> FinanceStore::loadFinancialRecords(QueryList query) {
    const QJsonValue answer = co_await m_context.api().json(u"financial-records"_s, getWith(query));
    const auto [rows, total] = pageOf(answer);
    FinancePageResult result;
    for (const QJsonValue& row : rows)
        result.rows.append(financeRecordRow(core::json::toObject(row)));
    result.total = total;
    m_ledger = result;
    co_return result;
}

// Works on its own copy of the query, so dropping the paging items leaves the caller's list
// untouched; the answer is returned without being kept in the store.
QCoro::Task<LedgerStatistics> FinanceStore::loadStatistics(QueryList query) {
    // The statistics cover the whole filter, not one page.
    query.removeIf(
        [](const auto& item) { return item.first == u"page"_s || item.first == u"per_page"_s; });
    const QJsonValue answer =
        co_await m_context.api().json(u"financial-records/statistics"_s, getWith(query));
    co_return LedgerStatistics::fromJson(core::json::toObject(answer));
}

// Reads three text lists, keyed storeName, employeeName and operatorName, into LedgerFilterOptions
// in that order.
QCoro::Task<LedgerFilterOptions> FinanceStore::loadFilterOptions() {
    const QJsonValue answer = co_await m_context.api().json(u"financial-records/filter-options"_s);
    const QJsonObject object = core::json::toObject(answer);
    co_return LedgerFilterOptions{core::json::toTextList(object.value(u"storeName"_s)),
                                  core::json::toTextList(object.value(u"employeeName"_s)),
                                  core::json::toTextList(object.value(u"operatorName"_s))};
}

// The plan answer keeps its rows under list rather than data. today is handed to each row, so
// overdue is judged against the caller's date.
QCoro::Task<FinancePageResult> FinanceStore::loadReceivablePlan(QueryList query, QDate today) {
    const QJsonValue answer =
        co_await m_context.api().json(u"financial-records/receivable-plan"_s, getWith(query));
    const auto [rows, total] = pageOf(answer, u"list");
    FinancePageResult result;
    for (const QJsonValue& row : rows)
        result.rows.append(receivablePlanRow(core::json::toObject(row), today));
    result.total = total;
    // The summary sits beside list in the same answer. With a bare-array answer or no summary, the
    // pending and confirmed amounts become 0. selected_amount is stored as read, with no default.
    const QJsonObject summary = core::json::toObject(answer.toObject().value(u"summary"_s));
    m_planSummary = {core::json::firstNumber(summary, {u"selected_amount"}),
                     core::json::firstNumber(summary, {u"pending_amount"}).value_or(0),
                     core::json::firstNumber(summary, {u"confirmed_amount"}).value_or(0)};
    m_plans = result;
    co_return result;
}

// Adds display_search=true only when the caller gave no display_search item; a caller's own value,
// even false, is sent as given.
QCoro::Task<FinancePageResult> FinanceStore::loadPayableBills(QueryList query) {
    if (std::none_of(query.cbegin(), query.cend(),
                     [](const auto& item) { return item.first == u"display_search"_s; }))
        query.append({u"display_search"_s, u"true"_s});
    const QJsonValue answer = co_await m_context.api().json(u"payable-bills"_s, getWith(query));
    const auto [rows, total] = pageOf(answer);
    FinancePageResult result;
    for (const QJsonValue& row : rows)
        result.rows.append(payableBillRow(core::json::toObject(row)));
    result.total = total;
    m_payables = result;
    co_return result;
}

// Same page shape as the ledger; rows go through invoiceRow and are kept as the store's invoice
// list.
QCoro::Task<FinancePageResult> FinanceStore::loadInvoiceApplications(QueryList query) {
    const QJsonValue answer =
        co_await m_context.api().json(u"invoice-applications"_s, getWith(query));
    const auto [rows, total] = pageOf(answer);
    FinancePageResult result;
    for (const QJsonValue& row : rows)
        result.rows.append(invoiceRow(core::json::toObject(row)));
    result.total = total;
    m_invoices = result;
    co_return result;
}

// Returns the service's record object as it came, without the row normalisation the list loaders
// apply.
QCoro::Task<QJsonObject> FinanceStore::financialRecord(QString id) {
    const QString path = core::apiPath({u"financial-records", id});
    const QJsonValue answer = co_await m_context.api().json(path);
    co_return core::json::toObject(answer);
}

// Confirm, reject and void differ only in the last path segment; each posts the remark as
// audit_remark, even when it is empty.
QCoro::Task<void> FinanceStore::confirmFinancialRecord(QString id, QString remark) {
    QJsonObject body;
    body.insert(u"audit_remark"_s, remark);
    const QString path = core::apiPath({u"financial-records", id, u"confirm"});
    co_await send(QByteArrayLiteral("POST"), path, body);
}

QCoro::Task<void> FinanceStore::rejectFinancialRecord(QString id, QString remark) {
    QJsonObject body;
    body.insert(u"audit_remark"_s, remark);
    const QString path = core::apiPath({u"financial-records", id, u"reject"});
    co_await send(QByteArrayLiteral("POST"), path, body);
}

QCoro::Task<void> FinanceStore::voidFinancialRecord(QString id, QString remark) {
    QJsonObject body;
    body.insert(u"audit_remark"_s, remark);
    const QString path = core::apiPath({u"financial-records", id, u"void"});
    co_await send(QByteArrayLiteral("POST"), path, body);
}

QCoro::Task<QList<QPair<QString, QString>>> FinanceStore::currentStores() {
    const QJsonValue answer = co_await m_context.api().json(u"stores/current"_s);
    QList<QPair<QString, QString>> stores;
    // Accepts either a bare array or a page object with its rows under data.
    const QJsonArray rows = answer.isArray() ? answer.toArray() : pageOf(answer).first;
    for (const QJsonValue& value : rows) {
        const QJsonObject store = core::json::toObject(value);
        // Entries whose id, read from store_id or else id, is blank after trimming are dropped;
        // the name is kept untrimmed and may be empty.
        const QString id = core::json::firstText(store, {u"store_id", u"id"}).trimmed();
        if (!id.isEmpty())
            stores.append({id, core::json::firstText(store, {u"store_name", u"name"})});
    }
    co_return stores;
}

// Unlike send, this keeps and returns the service's answer so the caller can read the created
// record.
QCoro::Task<QJsonObject> FinanceStore::createFinancialRecord(QJsonObject record) {
    core::RequestOptions options;
    options.method = "POST";
    options.body = core::jsonBody(record);
    const QJsonValue answer = co_await m_context.api().json(u"financial-records"_s, options);
    co_return core::json::toObject(answer);
}

// Returns the raw response bytes; the query goes out whole, paging items included, unlike
// loadStatistics.
QCoro::Task<QByteArray> FinanceStore::exportLedger(QueryList query) {
    co_return co_await m_context.api().binary(u"financial-records/export"_s, getWith(query));
}

// Generic lookup for any path that answers with a list or a page; only the rows come back and the
// total is dropped.
QCoro::Task<QJsonArray> FinanceStore::list(QString path, QueryList query) {
    const QJsonValue answer = co_await m_context.api().json(path, getWith(query));
    co_return pageOf(answer).first;
}

// Bank accounts come back as a list whether the service answers with a bare array or a page.
QCoro::Task<QJsonArray> FinanceStore::groundAgentBankAccounts(QString agentId) {
    const QString path = core::apiPath({u"ground-agents", agentId, u"bank-accounts"});
    const QJsonValue answer = co_await m_context.api().json(path);
    co_return pageOf(answer).first;
}

QCoro::Task<QJsonArray> FinanceStore::goodsSupplierBankAccounts(QString supplierId) {
    const QString path = core::apiPath({u"goods-suppliers", supplierId, u"bank-accounts"});
    const QJsonValue answer = co_await m_context.api().json(path);
    co_return pageOf(answer).first;
}

QCoro::Task<QJsonObject> FinanceStore::goodsPurchase(QString purchaseId) {
    const QString path = core::apiPath({u"goods-purchases", purchaseId});
    const QJsonValue answer = co_await m_context.api().json(path);
    co_return core::json::toObject(answer);
}

QCoro::Task<QJsonObject> FinanceStore::reconciliationOrder(QString orderId) {
    const QString path = core::apiPath({u"orders", orderId});
    const QJsonValue answer = co_await m_context.api().json(path);
    co_return core::json::toObject(answer);
}

// checkOrderCorrection builds such an update: only the changed fields plus correction_reason.
QCoro::Task<void> FinanceStore::correctOrder(QString orderId, QJsonObject update) {
    const QString path = core::apiPath({u"orders", orderId, u"finance-correction"});
    co_await send(QByteArrayLiteral("PUT"), path, update);
}

// Sends the file as a multipart upload with scene as an extra form field, and returns the
// service's answer object unread.
QCoro::Task<QJsonObject> FinanceStore::uploadControlledFile(VoucherFile file, QString scene) {
    core::RequestOptions options;
    options.method = "POST";
    options.body = core::MultipartForm::upload(
        {.fileName = file.fileName, .content = file.content, .contentType = file.contentType},
        {{u"scene"_s, scene}});
    const QJsonValue answer =
        co_await m_context.api().json(u"files/controlled-upload"_s, std::move(options));
    co_return core::json::toObject(answer);
}

QCoro::Task<QString> FinanceStore::scanStatus(QString fileId) {
    const QString path = core::apiPath({u"files", u"controlled", fileId, u"scan-status"});
    const QJsonValue answer = co_await m_context.api().json(path);
    // A missing or non-string scan_status yields an empty string.
    const QString status = core::json::toObject(answer).value(u"scan_status"_s).toString();
    co_return status;
}

QCoro::Task<void> FinanceStore::createOrderPayment(QString orderId, QJsonObject payment) {
    const QString path = core::apiPath({u"orders", orderId, u"payments"});
    co_await send(QByteArrayLiteral("POST"), path, payment);
}

QCoro::Task<void> FinanceStore::createPayableBill(QJsonObject payable) {
    co_await send(QByteArrayLiteral("POST"), u"payable-bills"_s, payable);
}

QCoro::Task<void> FinanceStore::createPayableBillPayment(QString billId, QJsonObject payment) {
    const QString path = core::apiPath({u"payable-bills", billId, u"payments"});
    co_await send(QByteArrayLiteral("POST"), path, payment);
}

QCoro::Task<void> FinanceStore::confirmFinancialRefund(QString recordId, QJsonObject confirmation) {
    const QString path = core::apiPath({u"financial-records", recordId, u"refund-confirm"});
    co_await send(QByteArrayLiteral("POST"), path, confirmation);
}

QCoro::Task<void> FinanceStore::createInvoiceApplication(QJsonObject invoice) {
    co_await send(QByteArrayLiteral("POST"), u"invoice-applications"_s, invoice);
}

QCoro::Task<void> FinanceStore::approveInvoiceApplication(QString id, QJsonObject approval) {
    const QString path = core::apiPath({u"invoice-applications", id, u"approve"});
    co_await send(QByteArrayLiteral("PUT"), path, approval);
}

QCoro::Task<void> FinanceStore::issueInvoiceApplication(QString id, QJsonObject issue) {
    const QString path = core::apiPath({u"invoice-applications", id, u"issue"});
    co_await send(QByteArrayLiteral("PUT"), path, issue);
}

QCoro::Task<void> FinanceStore::voidInvoiceApplication(QString id, QJsonObject voidRequest) {
    const QString path = core::apiPath({u"invoice-applications", id, u"void"});
    co_await send(QByteArrayLiteral("PUT"), path, voidRequest);
}

QCoro::Task<QJsonObject> FinanceStore::salaryScopeOptions() {
    const QJsonValue answer = co_await m_context.api().json(u"salary-scope-options"_s);
    co_return core::json::toObject(answer);
}

// Unlike the other list calls, returns the total along with the rows, and the rows are not
// normalised.
QCoro::Task<std::pair<QJsonArray, qint64>> FinanceStore::salaries(QueryList query) {
    const QJsonValue answer = co_await m_context.api().json(u"salaries"_s, getWith(query));
    co_return pageOf(answer);
}

QCoro::Task<void> FinanceStore::createSalary(QJsonObject salary) {
    co_await send(QByteArrayLiteral("POST"), u"salaries"_s, salary);
}

QCoro::Task<void> FinanceStore::updateSalary(QString id, QJsonObject salary) {
    const QString path = core::apiPath({u"salaries", id});
    co_await send(QByteArrayLiteral("PUT"), path, salary);
}

// The body is an empty JSON object.
QCoro::Task<void> FinanceStore::paySalary(QString id) {
    const QString path = core::apiPath({u"salaries", id, u"pay"});
    co_await send(QByteArrayLiteral("POST"), path, QJsonObject());
}

// Calls the API directly because send always attaches a JSON body, and this DELETE carries none.
QCoro::Task<void> FinanceStore::deleteSalary(QString id) {
    core::RequestOptions options;
    options.method = "DELETE";
    const QString path = core::apiPath({u"salaries", id});
    co_await m_context.api().json(path, std::move(options));
}

QCoro::Task<QByteArray> FinanceStore::exportSalaries(QueryList query) {
    co_return co_await m_context.api().binary(u"salaries/export"_s, getWith(query));
}

// Shared path for writes: serialises the body as JSON and awaits the request, then drops the
// answer, so callers learn only that the request finished.
QCoro::Task<void> FinanceStore::send(QByteArray method, QString path, QJsonObject body) {
    core::RequestOptions options;
    options.method = method;
    options.body = core::jsonBody(body);
    co_await m_context.api().json(path, std::move(options));
}

}  // namespace xianyue::finance
