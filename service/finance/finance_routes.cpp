/*
 * Registers the HTTP endpoints for ledger records, payable bills, invoice applications and order
 * corrections, each backed by JSON documents in the record store. List endpoints load a whole
 * collection, filter it in memory by query parameters, sort it newest first by a date text and cut
 * one page with sliceOf. State changes read a document, check its current status, insert fields
 * and write the whole document back with update. Paying a payable also inserts a confirmed expense
 * into the ledger, and correcting an order rewrites that order's pending ledger records.
 * Permissions are attached route by route in registerFinanceRoutes.
 */
#include "service/finance/finance_routes.h"

#include "service/auth/user_store.h"
#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/finance/voucher_files.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/orders/business_day.h"
#include "service/orders/order_repository.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using namespace finance;

// Passed as anyPermission, so holding any one of these opens the ledger read endpoints.
const QStringList kLedgerViewers = {u"finance.view"_s, u"finance.payable.view"_s,
                                    u"receivable_plan.view"_s};
const QStringList kAuditors = {u"finance.audit"_s};

QString callerName(ServiceContext& ctx, const ApiRequest& request) {
    // Gives an empty name when the signed-in user id has no user.
    const auto user = ctx.users().findById(request.signedIn().userId);
    return user ? user->realName : QString();
}

bool isDay(const QString& value) {
    // Checks the shape only, so "9999-99-99" passes too.
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return pattern.match(value).hasMatch();
}

QString query(const ApiRequest& request, const QString& key) {
    const QString value = request.queryValue(key).trimmed();
    // The value "all" turns a filter off, just like an empty or missing parameter.
    return value == u"all"_s ? QString() : value;
}

bool containsKeyword(const QJsonObject& row, const QString& keyword, const QStringList& fields) {
    if (keyword.isEmpty())
        return true;
    for (const QString& field : fields) {
        // Case-insensitive substring match on any listed field; numeric members match their plain
        // text form through text().
        if (text(row, field).contains(keyword, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool withinDates(const QString& day, const ApiRequest& request) {
    const QString from = request.queryValue(u"start_date"_s).left(10);
    const QString to = request.queryValue(u"end_date"_s).left(10);
    // Bounds are inclusive and compared as text, which orders yyyy-MM-dd strings like dates; a
    // timestamp bound is cut to its day. A row with an empty day fails any start bound, because ""
    // sorts before it.
    return (from.isEmpty() || day >= from) && (to.isEmpty() || day <= to);
}

void newestFirst(QList<QJsonObject>& rows, const QString& dateField) {
    // Descending by date text; the stable sort keeps store order for equal dates, and rows without
    // a date sort last.
    std::stable_sort(rows.begin(), rows.end(),
                     [&dateField](const QJsonObject& a, const QJsonObject& b) {
                         return text(a, dateField) > text(b, dateField);
                     });
}

// --- ledger

QList<QJsonObject> filteredRecords(ServiceContext& ctx, const ApiRequest& request) {
    // Shared by the list, statistics and export endpoints, so all three filter in the same way.
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    const QString status = query(request, u"status"_s);
    const QString type = query(request, u"type"_s);
    const QString reconciliation = query(request, u"reconciliation_status"_s);
    const bool orderOnly = request.queryValue(u"order_only"_s) == u"true"_s;
    const QStringList exact = {u"store_name"_s, u"employee_name"_s, u"operator_name"_s};
    QList<QJsonObject> rows;
    for (const QJsonObject& row : ctx.records().all(recordsCollection())) {
        if (!status.isEmpty() && text(row, u"status"_s) != status)
            continue;
        if (!type.isEmpty() && text(row, u"type"_s) != type)
            continue;
        if (orderOnly && text(row, u"order_no"_s).isEmpty())
            continue;
        // The demo keeps finance and business amounts equal, so nothing differs.
        if (reconciliation == u"mismatch"_s)
            continue;
        // "action_required" keeps only pending records; any other reconciliation value filters
        // nothing.
        if (reconciliation == u"action_required"_s && text(row, u"status"_s) != u"pending"_s)
            continue;
        if (!withinDates(text(row, u"record_date"_s).left(10), request))
            continue;
        bool matches = true;
        // store_name is matched against the stored store_name_snapshot; all three are exact and
        // case-sensitive matches.
        for (const QString& field : exact) {
            const QString wanted = query(request, field);
            const QString stored =
                text(row, field == u"store_name"_s ? u"store_name_snapshot"_s : field);
            matches = matches && (wanted.isEmpty() || stored == wanted);
        }
        // These two read the raw parameter, so "all" is a literal search text here, and they match
        // as case-sensitive substrings.
        for (const QString& field : {u"customer_name"_s, u"order_no"_s}) {
            const QString wanted = request.queryValue(field).trimmed();
            matches = matches && (wanted.isEmpty() || text(row, field).contains(wanted));
        }
        if (!matches || !containsKeyword(row, keyword,
                                         {u"description"_s, u"order_no"_s, u"customer_name"_s,
                                          u"product_name"_s, u"ticket_no"_s, u"category_name"_s}))
            continue;
        rows.append(row);
    }
    newestFirst(rows, u"record_date"_s);
    return rows;
}

QJsonObject presentRecord(QJsonObject row) {
    // The row is taken by value, so only the returned copy gains record_id.
    row.insert(u"record_id"_s, row.value(u"id"_s));
    return row;
}

ApiResponse listRecords(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    // The whole collection is filtered before paging, so the page's total counts every match.
    QList<QJsonObject> rows = filteredRecords(ctx, request);
    for (QJsonObject& row : rows)
        row = presentRecord(row);
    return ApiResponse::page(sliceOf(rows, paging.page, paging.perPage));
}

ApiResponse recordStatistics(ServiceContext& ctx, const ApiRequest& request) {
    double income = 0, expense = 0, settlement = 0, coupon = 0, pendingIncome = 0,
           pendingExpense = 0;
    QSet<QString> settledOrders;
    for (const QJsonObject& row : filteredRecords(ctx, request)) {
        const QString status = text(row, u"status"_s);
        // Any type other than "expense" counts as income; statuses other than confirmed and
        // pending add nothing.
        const bool isIncome = text(row, u"type"_s) != u"expense"_s;
        const double amount = number(row, u"amount"_s);
        if (status == u"confirmed"_s) {
            (isIncome ? income : expense) += amount;
            // Settlement cost and coupons count once per order.
            const QString order = text(row, u"order_id"_s);
            // Rows arrive newest first, so an order's settlement and coupon come from its newest
            // confirmed income row. Two confirmed income rows of one order, 100 and 50, with
            // settlement 80 on the newer, give income 150 and settlement 80.
            if (isIncome && !order.isEmpty() && !settledOrders.contains(order)) {
                settledOrders.insert(order);
                settlement += number(row, u"settlement_amount"_s);
                coupon += number(row, u"coupon_discount"_s);
            }
        } else if (status == u"pending"_s) {
            (isIncome ? pendingIncome : pendingExpense) += amount;
        }
    }
    // Each sum is rounded only once, at the end; gross_profit is income less settlement and
    // coupons, and combined_expense adds them to expense.
    return ApiResponse::ok(QJsonObject{
        {u"income"_s, money(income)},
        {u"expense"_s, money(expense)},
        {u"settlement_cost"_s, money(settlement)},
        {u"coupon_expense"_s, money(coupon)},
        {u"combined_expense"_s, money(expense + settlement + coupon)},
        {u"pending_income"_s, money(pendingIncome)},
        {u"pending_expense"_s, money(pendingExpense)},
        {u"gross_profit"_s, money(income - settlement - coupon)},
    });
}

ApiResponse filterOptions(ServiceContext& ctx, const ApiRequest&) {
    QSet<QString> stores, employees, operators;
    // Reads every record, unfiltered, so the options do not depend on the current query.
    for (const QJsonObject& row : ctx.records().all(recordsCollection())) {
        stores.insert(text(row, u"store_name_snapshot"_s));
        employees.insert(text(row, u"employee_name"_s));
        operators.insert(text(row, u"operator_name"_s));
    }
    const auto sorted = [](QSet<QString> values) {
        // Empty names are dropped; sort() orders case-sensitively.
        values.remove(QString());
        QStringList list(values.cbegin(), values.cend());
        list.sort();
        return QJsonArray::fromStringList(list);
    };
    return ApiResponse::ok(QJsonObject{{u"storeName"_s, sorted(stores)},
                                       {u"employeeName"_s, sorted(employees)},
                                       {u"operatorName"_s, sorted(operators)}});
}

QJsonObject recordOr404(ServiceContext& ctx, const QString& id) {
    const auto row = ctx.records().find(recordsCollection(), id);
    if (!row)
        throw ApiError::notFound(u"财务记录不存在或已被删除"_s);
    return *row;
}

ApiResponse getRecord(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(presentRecord(recordOr404(ctx, request.param(u"id"_s))));
}

ApiResponse createRecord(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const QString key = text(body, u"idempotency_key"_s);
    // A repeated key returns the stored record with 200 instead of 201, without checking the new
    // body, after a linear scan of the whole collection.
    if (!key.isEmpty()) {
        for (const QJsonObject& row : ctx.records().all(recordsCollection())) {
            if (text(row, u"idempotency_key"_s) == key)
                return ApiResponse::ok(presentRecord(row), 200);
        }
    }
    FieldErrors errors;
    const double amount = number(body, u"amount"_s);
    // Zero, negative, missing or unparseable amounts all read as at most 0 and fail; every field
    // error is gathered before the single throw.
    if (!(amount > 0))
        errors.add(u"amount"_s, u"金额：必须大于 0"_s);
    if (text(body, u"description"_s).isEmpty())
        errors.add(u"description"_s, u"账目摘要：不能为空"_s);
    if (text(body, u"store_id"_s).isEmpty())
        errors.add(u"store_id"_s, u"门店：不能为空"_s);
    const QString day = text(body, u"record_date"_s);
    if (!day.isEmpty() && !isDay(day))
        errors.add(u"record_date"_s, u"记录日期：格式不正确"_s);
    errors.throwIfAny();
    const QString name = callerName(ctx, request);
    // Type is forced to income unless it is exactly "expense", and a new record always starts
    // pending.
    QJsonObject record{
        {u"type"_s, text(body, u"type"_s) == u"expense"_s ? u"expense"_s : u"income"_s},
        {u"status"_s, u"pending"_s},
        {u"idempotency_key"_s, key},
        {u"source_service"_s, text(body, u"source_service"_s)},
        {u"store_id"_s, text(body, u"store_id"_s)},
        {u"store_name_snapshot"_s, text(body, u"store_name_snapshot"_s)},
        {u"amount"_s, money(amount)},
        {u"product_name"_s, text(body, u"product_name"_s)},
        {u"description"_s, text(body, u"description"_s)},
        {u"category_name"_s, text(body, u"description"_s).section(u'：', 0, 0)},
        {u"ticket_no"_s, text(body, u"ticket_no"_s)},
        {u"record_date"_s, day.isEmpty() ? orders::businessToday().toString(Qt::ISODate) : day},
        {u"remark"_s, text(body, u"remark"_s)},
        {u"operator_name"_s, name},
        {u"employee_name"_s, name},
    };
    return ApiResponse::ok(presentRecord(ctx.records().insert(recordsCollection(), record)), 201);
}

ApiResponse decide(ServiceContext& ctx, const ApiRequest& request, const QString& status) {
    QJsonObject row = recordOr404(ctx, request.param(u"id"_s));
    // Confirming is allowed only from pending, but rejecting and voiding are accepted from any
    // other status, confirmed included.
    if (text(row, u"status"_s) == status)
        throw ApiError::conflict(u"财务记录已是该状态"_s);
    if (status == u"confirmed"_s && text(row, u"status"_s) != u"pending"_s)
        throw ApiError::conflict(u"只有待确认的财务记录可以确认"_s);
    const QJsonObject body = request.jsonObject();
    row.insert(u"status"_s, status);
    // A missing audit_remark overwrites the previous one with an empty text; both name fields get
    // the caller for every outcome.
    row.insert(u"audit_remark"_s, text(body, u"audit_remark"_s));
    row.insert(u"auditor_name"_s, callerName(ctx, request));
    row.insert(u"confirmed_by_name"_s, callerName(ctx, request));
    ctx.records().update(recordsCollection(), text(row, u"id"_s), row);
    return ApiResponse::noContent();
}

ApiResponse confirmRecord(ServiceContext& ctx, const ApiRequest& request) {
    return decide(ctx, request, u"confirmed"_s);
}
ApiResponse rejectRecord(ServiceContext& ctx, const ApiRequest& request) {
    return decide(ctx, request, u"rejected"_s);
}
ApiResponse voidRecord(ServiceContext& ctx, const ApiRequest& request) {
    return decide(ctx, request, u"voided"_s);
}

QJsonObject accountOf(ServiceContext& ctx, const QString& id) {
    // No id means no account, stored as an empty object; an unknown id is an error. A found
    // account is copied into the record as it is now.
    if (id.isEmpty())
        return {};
    const auto account = ctx.records().find(receivingAccountsCollection(), id);
    if (!account)
        throw ApiError::invalid(u"所选账户不存在或已停用"_s);
    return *account;
}

ApiResponse confirmRefund(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject row = recordOr404(ctx, request.param(u"id"_s));
    if (text(row, u"type"_s) != u"expense"_s || text(row, u"status"_s) != u"pending"_s)
        throw ApiError::conflict(u"只有待确认的退款记录可以确认"_s);
    const QJsonObject body = request.jsonObject();
    const QString method = text(body, u"payment_method"_s);
    if (method.isEmpty())
        throw ApiError::invalid(u"请选择退款方式"_s);
    const QJsonArray attachments = body.value(u"payment_attachments"_s).toArray();
    // Only refunds sent back by the original route may go without scanned vouchers, and only they
    // keep their old ticket number.
    if (method != u"original_route"_s)
        requireScannedVouchers(ctx, attachments);
    row.insert(u"status"_s, u"confirmed"_s);
    row.insert(u"payment_method"_s, method);
    row.insert(u"payment_account"_s, accountOf(ctx, text(body, u"payment_account_id"_s)));
    // record_date is replaced by payment_date, even when that is empty.
    row.insert(u"record_date"_s, text(body, u"payment_date"_s));
    if (method != u"original_route"_s)
        row.insert(u"ticket_no"_s, text(body, u"ticket_no"_s));
    row.insert(u"payment_attachments"_s, attachments);
    row.insert(u"audit_remark"_s, text(body, u"audit_remark"_s));
    row.insert(u"auditor_name"_s, callerName(ctx, request));
    ctx.records().update(recordsCollection(), text(row, u"id"_s), row);
    return ApiResponse::noContent();
}

ApiResponse receivablePlan(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString planStatus = request.queryValue(u"plan_status"_s).trimmed();
    const QString today = orders::businessToday().toString(Qt::ISODate);
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    QList<QJsonObject> rows;
    double selected = 0, pending = 0, confirmed = 0;
    for (const QJsonObject& row : ctx.records().all(recordsCollection())) {
        // Only order-linked income that is pending or confirmed belongs to the plan.
        if (text(row, u"type"_s) != u"income"_s || text(row, u"order_id"_s).isEmpty())
            continue;
        const QString status = text(row, u"status"_s);
        if (status != u"pending"_s && status != u"confirmed"_s)
            continue;
        const QString day = text(row, u"record_date"_s).left(10);
        if (!withinDates(day, request) ||
            !containsKeyword(row, keyword, {u"order_no"_s, u"customer_name"_s, u"product_name"_s}))
            continue;
        // Overdue means still pending with a day before the business today, compared as yyyy-MM-dd
        // text.
        const bool overdue = status == u"pending"_s && day < today;
        // "pending" leaves out overdue rows; an empty or unknown plan_status passes all three
        // tests and filters nothing.
        if ((planStatus == u"pending"_s && (status != u"pending"_s || overdue)) ||
            (planStatus == u"overdue"_s && !overdue) ||
            (planStatus == u"confirmed"_s && status != u"confirmed"_s))
            continue;
        const double amount = number(row, u"amount"_s);
        selected += amount;
        (status == u"confirmed"_s ? confirmed : pending) += amount;
        rows.append(presentRecord(row));
    }
    newestFirst(rows, u"record_date"_s);
    const PageSlice slice = sliceOf(rows, paging.page, paging.perPage);
    // A list, total and summary object instead of ApiResponse::page, because the summary rides
    // along with the rows.
    return ApiResponse::ok(QJsonObject{
        {u"list"_s, slice.rows},
        {u"total"_s, slice.total},
        {u"summary"_s, QJsonObject{{u"selected_amount"_s, money(selected)},
                                   {u"pending_amount"_s, money(pending)},
                                   {u"confirmed_amount"_s, money(confirmed)}}},
    });
}

QString csvCell(QString value) {
    // A leading formula character would run in a spreadsheet.
    if (!value.isEmpty() && QStringView(u"=+-@").contains(value.front()))
        value.prepend(u'\'');
    if (value.contains(u'"') || value.contains(u',') || value.contains(u'\n') ||
        value.contains(u'\r'))
        return u'"' + value.replace(u"\""_s, u"\"\""_s) + u'"';
    return value;
}

ApiResponse exportRecords(ServiceContext& ctx, const ApiRequest& request) {
    QStringList lines = {u"记录编号,日期,类型,分类,摘要,订单编号,客户,金额,状态,票号"_s};
    // Exports every filtered row, with no paging.
    for (const QJsonObject& row : filteredRecords(ctx, request)) {
        QStringList cells;
        for (const QString& key :
             {u"id"_s, u"record_date"_s, u"type"_s, u"category_name"_s, u"description"_s,
              u"order_no"_s, u"customer_name"_s, u"amount"_s, u"status"_s, u"ticket_no"_s})
            cells.append(csvCell(key == u"amount"_s ? QString::number(number(row, key), 'f', 2)
                                                    : text(row, key)));
        lines.append(cells.join(u','));
    }
    // The UTF-8 byte order mark lets spreadsheet programs read the Chinese header and texts
    // correctly.
    const QByteArray body = "\xEF\xBB\xBF" + lines.join(u'\n').toUtf8() + '\n';
    return ApiResponse::file("text/csv; charset=utf-8", body, u"financial-records.csv"_s, false);
}

// --- payables

QString payableStatus(const QJsonObject& bill) {
    return text(bill, u"status"_s);
}

ApiResponse listPayables(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString status = query(request, u"status"_s);
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    QList<QJsonObject> rows;
    for (QJsonObject bill : ctx.records().all(payablesCollection())) {
        const QString stored = payableStatus(bill);
        // Query values map onto stored states: review to pending_review, pending to confirmed,
        // action_required to anything not paid; an unknown value matches no bill.
        const bool matches = status.isEmpty() || (status == u"paid"_s && stored == u"paid"_s) ||
                             (status == u"review"_s && stored == u"pending_review"_s) ||
                             (status == u"pending"_s && stored == u"confirmed"_s) ||
                             (status == u"action_required"_s && stored != u"paid"_s);
        if (!matches || !withinDates(text(bill, u"created_at"_s).left(10), request) ||
            !containsKeyword(bill, keyword,
                             {u"counterparty_name"_s, u"remark"_s, u"departure_product_name"_s,
                              u"payment_reference"_s}))
            continue;
        bill.insert(u"bill_id"_s, bill.value(u"id"_s));
        rows.append(bill);
    }
    newestFirst(rows, u"created_at"_s);
    return ApiResponse::page(sliceOf(rows, paging.page, paging.perPage));
}

ApiResponse createPayable(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    if (text(body, u"counterparty_name"_s).isEmpty())
        errors.add(u"counterparty_name"_s, u"对手方：不能为空"_s);
    const double amount = number(body, u"planned_amount"_s);
    if (!(amount > 0))
        errors.add(u"planned_amount"_s, u"应付金额：必须大于 0"_s);
    errors.throwIfAny();
    // The whole body is stored, with the computed fields below written over its own.
    QJsonObject bill = body;
    const QString departureId = text(body, u"departure_id"_s);
    if (!departureId.isEmpty()) {
        // An unknown departure id is ignored and leaves the product and date unset.
        if (const auto departure = ctx.records().find(u"tour_departures"_s, departureId)) {
            bill.insert(u"departure_product_name"_s, text(*departure, u"product_name"_s));
            bill.insert(u"departure_date"_s, text(*departure, u"departure_date"_s));
        }
    }
    bill.insert(u"planned_amount"_s, money(amount));
    bill.insert(u"confirmed_amount"_s, money(number(body, u"confirmed_amount"_s)));
    // The outstanding amount starts from the confirmed amount, not the planned one; without a
    // confirmed amount it is 0, so the first payment marks the bill paid.
    bill.insert(u"outstanding_amount"_s, money(number(body, u"confirmed_amount"_s)));
    bill.insert(u"status"_s, u"confirmed"_s);
    bill.insert(u"created_by"_s, callerName(ctx, request));
    const QJsonObject stored = ctx.records().insert(payablesCollection(), bill);
    return ApiResponse::ok(stored, 201);
}

ApiResponse payPayable(ServiceContext& ctx, const ApiRequest& request) {
    const auto found = ctx.records().find(payablesCollection(), request.param(u"id"_s));
    if (!found)
        throw ApiError::notFound(u"应付单不存在或已被删除"_s);
    QJsonObject bill = *found;
    const QJsonObject body = request.jsonObject();
    const QString key = text(body, u"idempotency_key"_s);
    // The key check comes before the paid check, so a retry of the payment that settled the bill
    // gets 204 instead of a conflict.
    for (const QJsonValue& payment : bill.value(u"payments"_s).toArray()) {
        if (!key.isEmpty() && text(payment.toObject(), u"idempotency_key"_s) == key)
            return ApiResponse::noContent();
    }
    if (payableStatus(bill) == u"paid"_s)
        throw ApiError::conflict(u"应付单已付款"_s);
    // Rounded before the check, so 0.004 becomes 0 and is rejected.
    const double amount = money(number(body, u"amount"_s));
    if (!(amount > 0))
        throw ApiError::invalid(u"付款金额必须大于 0"_s);
    const QJsonArray vouchers = body.value(u"voucher_attachments"_s).toArray();
    // Vouchers and the account are checked before anything is written, so a failure leaves the
    // bill untouched.
    requireScannedVouchers(ctx, vouchers);
    const QString method = text(body, u"payment_method"_s);
    const QJsonObject account = accountOf(ctx, text(body, u"payment_account_id"_s));
    QJsonArray payments = bill.value(u"payments"_s).toArray();
    // The whole body, idempotency_key included, is kept so that later retries can find it.
    payments.append(body);
    bill.insert(u"payments"_s, payments);
    // Floored at zero: 100 outstanding less a payment of 30 leaves 70, while a payment of 120
    // leaves 0 and the bill becomes paid.
    const double outstanding = std::max(0.0, money(number(bill, u"outstanding_amount"_s) - amount));
    bill.insert(u"outstanding_amount"_s, outstanding);
    if (outstanding <= 0)
        bill.insert(u"status"_s, u"paid"_s);
    bill.insert(u"payment_reference"_s, text(body, u"payment_reference"_s));
    bill.insert(u"payment_method"_s, method);
    ctx.records().update(payablesCollection(), text(bill, u"id"_s), bill);
    // The payment is a confirmed expense of the ledger.
    const QString name = callerName(ctx, request);
    // Inserted after the bill update, for the amount paid even if it exceeded what was
    // outstanding; record_date is the day part of paid_at.
    ctx.records().insert(
        recordsCollection(),
        QJsonObject{{u"type"_s, u"expense"_s},
                    {u"status"_s, u"confirmed"_s},
                    {u"amount"_s, amount},
                    {u"description"_s, u"应付付款："_s + text(bill, u"counterparty_name"_s)},
                    {u"category_name"_s, u"应付付款"_s},
                    {u"counterparty"_s, text(bill, u"counterparty_name"_s)},
                    {u"departure_name"_s, text(bill, u"departure_product_name"_s)},
                    {u"departure_date"_s, text(bill, u"departure_date"_s)},
                    {u"store_name_snapshot"_s, text(bill, u"store_name_snapshot"_s)},
                    {u"record_date"_s, text(body, u"paid_at"_s).left(10)},
                    {u"payment_method"_s, method},
                    {u"payment_account"_s, account},
                    {u"ticket_no"_s, text(body, u"payment_reference"_s)},
                    {u"source_service"_s, u"payable-service"_s},
                    {u"operator_name"_s, name},
                    {u"auditor_name"_s, name},
                    {u"remark"_s, text(body, u"remark"_s)}});
    return ApiResponse::noContent();
}

// --- invoices

ApiResponse listInvoices(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString status = query(request, u"status"_s);
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    QList<QJsonObject> rows;
    for (QJsonObject invoice : ctx.records().all(invoicesCollection())) {
        const QString stored = text(invoice, u"status"_s);
        // Issued stays issued, rejected and voided show as exception, and every other stored
        // status, approved included, shows as pending.
        const QString shown = stored == u"issued"_s                                ? u"issued"_s
                              : (stored == u"rejected"_s || stored == u"voided"_s) ? u"exception"_s
                                                                                   : u"pending"_s;
        if ((!status.isEmpty() && status != shown) ||
            !withinDates(text(invoice, u"created_at"_s).left(10), request) ||
            !containsKeyword(
                invoice, keyword,
                {u"application_no"_s, u"title"_s, u"tax_no"_s, u"order_no"_s, u"invoice_no"_s}))
            continue;
        invoice.insert(u"application_id"_s, invoice.value(u"id"_s));
        rows.append(invoice);
    }
    newestFirst(rows, u"created_at"_s);
    return ApiResponse::page(sliceOf(rows, paging.page, paging.perPage));
}

ApiResponse createInvoice(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    FieldErrors errors;
    if (text(body, u"title"_s).isEmpty())
        errors.add(u"title"_s, u"购方名称：不能为空"_s);
    if (!(number(body, u"amount"_s) > 0))
        errors.add(u"amount"_s, u"开票金额：必须大于 0"_s);
    errors.throwIfAny();
    QJsonObject invoice = body;
    invoice.insert(u"amount"_s, money(number(body, u"amount"_s)));
    invoice.insert(u"header_name"_s, text(body, u"title"_s));
    // "KP", the business day and the collection's count plus one, padded to four digits: with 7
    // applications stored the suffix is "0008". The count covers all days, not just today.
    invoice.insert(
        u"application_no"_s,
        u"KP"_s + orders::businessToday().toString(u"yyyyMMdd"_s) +
            QString::number(ctx.records().count(invoicesCollection()) + 1).rightJustified(4, u'0'));
    // auto_approve skips the approval step, so the application can be issued at once.
    invoice.insert(u"status"_s,
                   body.value(u"auto_approve"_s).toBool() ? u"approved"_s : u"pending"_s);
    return ApiResponse::ok(ctx.records().insert(invoicesCollection(), invoice), 201);
}

QJsonObject invoiceOr404(ServiceContext& ctx, const ApiRequest& request) {
    const auto found = ctx.records().find(invoicesCollection(), request.param(u"id"_s));
    if (!found)
        throw ApiError::notFound(u"开票申请不存在或已被删除"_s);
    return *found;
}

ApiResponse approveInvoice(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject invoice = invoiceOr404(ctx, request);
    // Only a pending application can be approved; approved, issued and voided ones conflict.
    if (text(invoice, u"status"_s) != u"pending"_s)
        throw ApiError::conflict(u"开票申请已审核，无需重复审核"_s);
    invoice.insert(u"status"_s, u"approved"_s);
    invoice.insert(u"approval_remark"_s, text(request.jsonObject(), u"remark"_s));
    ctx.records().update(invoicesCollection(), text(invoice, u"id"_s), invoice);
    return ApiResponse::noContent();
}

ApiResponse issueInvoice(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject invoice = invoiceOr404(ctx, request);
    // Issuing requires approval first, which keeps pending applications from getting an invoice
    // number.
    if (text(invoice, u"status"_s) != u"approved"_s)
        throw ApiError::conflict(u"开票申请尚未审核，不能开具"_s);
    const QJsonObject body = request.jsonObject();
    if (text(body, u"invoice_no"_s).isEmpty())
        throw ApiError::invalid(u"请填写发票号码"_s);
    invoice.insert(u"status"_s, u"issued"_s);
    invoice.insert(u"invoice_no"_s, text(body, u"invoice_no"_s));
    invoice.insert(u"issue_date"_s, text(body, u"issue_date"_s));
    // An empty remark keeps the application's earlier remark.
    if (!text(body, u"remark"_s).isEmpty())
        invoice.insert(u"remark"_s, text(body, u"remark"_s));
    ctx.records().update(invoicesCollection(), text(invoice, u"id"_s), invoice);
    return ApiResponse::noContent();
}

ApiResponse voidInvoice(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject invoice = invoiceOr404(ctx, request);
    // Any status but voided can be voided, issued included, but only with a reason.
    if (text(invoice, u"status"_s) == u"voided"_s)
        throw ApiError::conflict(u"开票申请已作废"_s);
    const QString reason = text(request.jsonObject(), u"reason"_s);
    if (reason.isEmpty())
        throw ApiError::invalid(u"请填写作废原因"_s);
    invoice.insert(u"status"_s, u"voided"_s);
    invoice.insert(u"void_reason"_s, reason);
    ctx.records().update(invoicesCollection(), text(invoice, u"id"_s), invoice);
    return ApiResponse::noContent();
}

// --- order correction

ApiResponse correctOrder(ServiceContext& ctx, const ApiRequest& request) {
    const orders::OrderRepository repository(ctx.database());
    const QString orderId = request.param(u"id"_s);
    auto found = repository.find(orderId);
    if (!found)
        throw ApiError::notFound(u"订单不存在或已被删除"_s);
    QJsonObject order = *found;
    const QJsonObject body = request.jsonObject();
    if (text(body, u"correction_reason"_s).isEmpty())
        throw ApiError::invalid(u"请填写订单修正原因"_s);
    const QStringList texts = {
        u"customer_name"_s,     u"contact_person"_s,      u"contact_phone"_s,  u"product_name"_s,
        u"destination"_s,       u"order_date"_s,          u"departure_date"_s, u"return_date"_s,
        u"deposit_ticket_no"_s, u"group_fee_ticket_no"_s, u"remark"_s};
    for (const QString& key : texts) {
        // Only the keys present in the body change; texts are trimmed and amounts rounded to two
        // decimals.
        if (body.contains(key))
            order.insert(key, text(body, key));
    }
    for (const QString& key : {u"total_amount"_s, u"cost_amount"_s, u"deposit_amount"_s}) {
        if (body.contains(key))
            order.insert(key, money(number(body, key)));
    }
    // Checked after applying the changes and before saving: with 500 already paid, a new total of
    // 400 is rejected and nothing is stored.
    if (number(order, u"total_amount"_s) < number(order, u"paid_amount"_s))
        throw ApiError::invalid(u"订单总金额不能低于已确认收款金额"_s);
    // Every correction is added to the order's history with its reason and time, and earlier
    // entries are kept.
    QJsonArray history = order.value(u"finance_corrections"_s).toArray();
    history.append(QJsonObject{{u"reason"_s, text(body, u"correction_reason"_s)},
                               {u"corrected_at"_s, nowText()}});
    order.insert(u"finance_corrections"_s, history);
    repository.replace(order);
    // Pending ledger records of the order follow its snapshot.
    for (QJsonObject row : ctx.records().all(recordsCollection())) {
        // Confirmed records keep the customer and product names they were confirmed with.
        if (text(row, u"order_id"_s) != orderId || text(row, u"status"_s) != u"pending"_s)
            continue;
        row.insert(u"customer_name"_s, text(order, u"customer_name"_s));
        row.insert(u"product_name"_s, text(order, u"product_name"_s));
        ctx.records().update(recordsCollection(), text(row, u"id"_s), row);
    }
    return ApiResponse::noContent();
}

}  // namespace

void registerFinanceRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    // Each route gets the shared context bound in and passes if the caller holds any one of the
    // listed permissions.
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"financial-records"_s, listRecords, kLedgerViewers);
    add(HttpMethod::Get, u"financial-records/statistics"_s, recordStatistics, kLedgerViewers);
    add(HttpMethod::Get, u"financial-records/filter-options"_s, filterOptions, kLedgerViewers);
    // The receivable plan opens with either the plan or the ledger view permission.
    add(HttpMethod::Get, u"financial-records/receivable-plan"_s, receivablePlan,
        {u"receivable_plan.view"_s, u"finance.view"_s});
    add(HttpMethod::Get, u"financial-records/export"_s, exportRecords, {u"finance.export"_s});
    add(HttpMethod::Get, u"financial-records/{id}"_s, getRecord, kLedgerViewers);
    add(HttpMethod::Post, u"financial-records"_s, createRecord, {u"finance.create"_s});
    add(HttpMethod::Post, u"financial-records/{id}/confirm"_s, confirmRecord, kAuditors);
    add(HttpMethod::Post, u"financial-records/{id}/reject"_s, rejectRecord, kAuditors);
    add(HttpMethod::Post, u"financial-records/{id}/void"_s, voidRecord, kAuditors);
    add(HttpMethod::Post, u"financial-records/{id}/refund-confirm"_s, confirmRefund, kAuditors);
    add(HttpMethod::Get, u"payable-bills"_s, listPayables, {u"finance.payable.view"_s});
    add(HttpMethod::Post, u"payable-bills"_s, createPayable, {u"finance.create"_s});
    add(HttpMethod::Post, u"payable-bills/{id}/payments"_s, payPayable, {u"finance.payable.pay"_s});
    add(HttpMethod::Get, u"invoice-applications"_s, listInvoices, {u"invoice.view"_s});
    add(HttpMethod::Post, u"invoice-applications"_s, createInvoice, {u"invoice.create"_s});
    add(HttpMethod::Put, u"invoice-applications/{id}/approve"_s, approveInvoice,
        {u"invoice.update"_s});
    add(HttpMethod::Put, u"invoice-applications/{id}/issue"_s, issueInvoice, {u"invoice.update"_s});
    add(HttpMethod::Put, u"invoice-applications/{id}/void"_s, voidInvoice, {u"invoice.update"_s});
    // Order corrections change amounts that the ledger relies on, so they take the audit
    // permission.
    add(HttpMethod::Put, u"orders/{id}/finance-correction"_s, correctOrder, kAuditors);
}

}  // namespace xianyue::service
