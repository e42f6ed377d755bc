/*
 * Serves the receiving-account endpoints over the record store. Each account's number is sealed by
 * the payment secret box, and only a masked form is kept in the clear. Balances are never stored:
 * each read recomputes them from the ledger's opening entries plus the confirmed finance records
 * linked to the account. Creation writes the account first and then its opening ledger entry,
 * which needs the stored id. Every returned account passes through publicAccount, which strips the
 * sealed number. The status endpoints share one handler that refuses a no-op change and appends to
 * the account's status history.
 */
#include "service/payments/receiving_account_routes.h"

#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/payments/secret_box.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using finance::money;
using finance::number;
using finance::receivingAccountsCollection;
using finance::text;

// Collection of ledger entries keyed by account_id. This file only writes and reads entries whose
// entry_type is "opening".
const QString kLedger = u"receiving_account_ledger"_s;
// Routes receive these as anyPermission, so holding any one of the three grants access.
const QStringList kViewers = {u"finance.receiving_account.view"_s,
                              u"finance.receiving_account.manage"_s,
                              u"finance.receiving_account.use"_s};
const QStringList kManagers = {u"finance.receiving_account.manage"_s};

// Throws a not-found API error when no account has this id, so every handler below can work on a
// stored account.
QJsonObject accountOr404(ServiceContext& ctx, const QString& id) {
    const auto account = ctx.records().find(receivingAccountsCollection(), id);
    if (!account)
        throw ApiError::notFound(u"收款账户不存在或已被删除"_s);
    return *account;
}

// What a caller sees: never the sealed number.
QJsonObject publicAccount(QJsonObject account) {
    // The account arrives by value, so removing the sealed field leaves the caller's copy intact.
    // Filling book_balance from opening_balance covers stored rows without one. List and detail
    // overwrite it with the computed balance. The create response keeps it, which matches an
    // account with no finance records yet.
    account.remove(u"account_no_sealed"_s);
    account.insert(u"account_id"_s, text(account, u"id"_s));
    if (!account.contains(u"book_balance"_s))
        account.insert(u"book_balance"_s, number(account, u"opening_balance"_s));
    if (!account.contains(u"last_difference_amount"_s))
        account.insert(u"last_difference_amount"_s, QJsonValue::Null);
    return account;
}

// Spaces are dropped before taking the last four characters, so "6222 0000 1234 5678" gives "****
// **** 5678". A number shorter than four characters is shown whole after the prefix.
QString maskedNumber(const QString& digits) {
    const QString compact = QString(digits).remove(u' ');
    return u"**** **** "_s + compact.right(4);
}

// The account's ledger: the opening entry and confirmed finance records paid into or out of it.
struct Overview {
    // Opening is the sum of the account's opening ledger entries. Inflow and outflow are sums of
    // confirmed amounts.
    double opening = 0;
    double inflow = 0;
    double outflow = 0;
    // Counts pending finance records linked to the account; they add nothing to inflow or outflow.
    int unassigned = 0;
};

// Finance records link an account either as an embedded object or as a flat "<key>_id" field. For
// an object, account_id wins and id is the fallback, so {"receiving_account": {"id": "a1"}} and
// {"receiving_account_id": "a1"} both give "a1".
QString linkedAccountId(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    if (value.isObject())
        return text(value.toObject(), u"account_id"_s).isEmpty()
                   ? text(value.toObject(), u"id"_s)
                   : text(value.toObject(), u"account_id"_s);
    return text(record, key + u"_id"_s);
}

Overview overviewOf(ServiceContext& ctx, const QString& id) {
    Overview overview;
    // Every opening entry of the account is added, so a second opening entry would raise the
    // opening balance.
    for (const QJsonObject& entry : ctx.records().all(kLedger)) {
        if (text(entry, u"account_id"_s) == id && text(entry, u"entry_type"_s) == u"opening"_s)
            overview.opening += number(entry, u"amount"_s);
    }
    // Income records are matched on their receiving account, and every other type on its payment
    // account. Confirmed amounts go to inflow or outflow, pending records are only counted, and
    // other statuses are ignored. Both collections are scanned in full on each call.
    for (const QJsonObject& record : ctx.records().all(finance::recordsCollection())) {
        const bool income = text(record, u"type"_s) == u"income"_s;
        const QString account =
            linkedAccountId(record, income ? u"receiving_account"_s : u"payment_account"_s);
        if (account != id)
            continue;
        const QString status = text(record, u"status"_s);
        if (status == u"confirmed"_s)
            (income ? overview.inflow : overview.outflow) += number(record, u"amount"_s);
        else if (status == u"pending"_s)
            ++overview.unassigned;
    }
    return overview;
}

// Example: opening 128000, inflow 5000 and outflow 2000 give money(131000).
double bookBalance(const Overview& overview) {
    return money(overview.opening + overview.inflow - overview.outflow);
}

ApiResponse listAccounts(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    QString status = request.queryValue(u"status"_s).trimmed();
    // "all" and an empty value both mean no status filter.
    if (status == u"all"_s)
        status.clear();
    QList<QJsonObject> rows;
    for (const QJsonObject& row : ctx.records().all(receivingAccountsCollection())) {
        if (!status.isEmpty() && text(row, u"status"_s) != status)
            continue;
        // The keyword is matched case-insensitively against alias, bank name and holder; a match
        // in any one of them keeps the row.
        if (!keyword.isEmpty() &&
            !text(row, u"account_alias"_s).contains(keyword, Qt::CaseInsensitive) &&
            !text(row, u"bank_name"_s).contains(keyword, Qt::CaseInsensitive) &&
            !text(row, u"account_holder"_s).contains(keyword, Qt::CaseInsensitive))
            continue;
        QJsonObject shown = publicAccount(row);
        // The balance is computed for every matching row before slicing. A list call therefore
        // scans the ledger and the finance records once per matching account, not once per shown
        // row.
        shown.insert(u"book_balance"_s, bookBalance(overviewOf(ctx, text(row, u"id"_s))));
        rows.append(shown);
    }
    // Filtering runs before slicing, so pages cover only the matching rows.
    return ApiResponse::page(finance::sliceOf(rows, paging.page, paging.perPage));
}

ApiResponse getAccount(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject account = publicAccount(accountOr404(ctx, request.param(u"id"_s)));
    // The id comes from the path again. accountOr404 above has already proved the account exists.
    account.insert(u"book_balance"_s, bookBalance(overviewOf(ctx, request.param(u"id"_s))));
    return ApiResponse::ok(account);
}

ApiResponse accountBalance(ServiceContext& ctx, const ApiRequest& request) {
    // Fetching the account first makes an unknown id fail with not-found before any scanning.
    const QString id = text(accountOr404(ctx, request.param(u"id"_s)), u"id"_s);
    const Overview overview = overviewOf(ctx, id);
    return ApiResponse::ok(QJsonObject{{u"account_id"_s, id},
                                       {u"book_balance"_s, bookBalance(overview)},
                                       {u"confirmed_inflow"_s, money(overview.inflow)},
                                       {u"confirmed_outflow"_s, money(overview.outflow)},
                                       {u"unassigned_bank_records"_s, overview.unassigned}});
}

// Throws an invalid-input error naming the label when the value is empty or longer than maxLength.
// The length counts QString code units.
QString requiredText(const QJsonObject& body, const QString& key, int maxLength,
                     const QString& label) {
    const QString value = text(body, key);
    if (value.isEmpty())
        throw ApiError::invalid(u"请填写"_s + label);
    if (value.size() > maxLength)
        throw ApiError::invalid(u"%1不能超过 %2 个字符"_s.arg(label).arg(maxLength));
    return value;
}

// Create and update both call this, so an update must resend all three required fields. The remark
// is replaced on every call and becomes empty when left out.
void readProfile(const QJsonObject& body, QJsonObject& account) {
    account.insert(u"account_alias"_s, requiredText(body, u"account_alias"_s, 80, u"账户名称"_s));
    account.insert(u"bank_name"_s, requiredText(body, u"bank_name"_s, 100, u"开户行/渠道"_s));
    account.insert(u"account_holder"_s,
                   requiredText(body, u"account_holder"_s, 100, u"开户名称"_s));
    account.insert(u"remark"_s, text(body, u"remark"_s));
}

ApiResponse createAccount(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    QJsonObject account;
    readProfile(body, account);
    const QString number = requiredText(body, u"account_no"_s, 64, u"收款账号"_s);
    const double opening = finance::number(body, u"opening_balance"_s);
    const QString day = text(body, u"opening_balance_date"_s);
    static const QRegularExpression dayPattern(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    // The opening balance must be a JSON number that is not negative, so a string such as "100" or
    // a missing field is rejected. The date is checked by shape only: four, two and two digits
    // joined by hyphens.
    if (opening < 0 || !body.value(u"opening_balance"_s).isDouble() ||
        !dayPattern.match(day).hasMatch())
        throw ApiError::invalid(u"请填写正确的期初余额与日期"_s);
    const QString openingRemark = text(body, u"opening_balance_remark"_s);
    if (openingRemark.size() > 200)
        throw ApiError::invalid(u"期初余额说明不能超过 200 个字符"_s);
    // All validation has run by this point, so bad input stores nothing. Only the sealed form and
    // the masked form of the number are kept.
    account.insert(u"account_no_sealed"_s,
                   payments::secretBoxFor(ctx.options().dataDir).seal(number.toUtf8()));
    account.insert(u"masked_account_no"_s, maskedNumber(number));
    account.insert(u"opening_balance"_s, money(opening));
    account.insert(u"opening_balance_date"_s, day);
    account.insert(u"opening_balance_remark"_s, openingRemark);
    account.insert(u"status"_s, u"active"_s);
    // The account is inserted first because the ledger entry needs the id the store assigns.
    const QJsonObject stored = ctx.records().insert(receivingAccountsCollection(), account);
    ctx.records().insert(kLedger, {{u"account_id"_s, text(stored, u"id"_s)},
                                   {u"entry_type"_s, u"opening"_s},
                                   {u"amount"_s, money(opening)},
                                   {u"entry_date"_s, day},
                                   {u"remark"_s, openingRemark}});
    // The response is built from the stored object, so it carries the assigned id and no sealed
    // number.
    return ApiResponse::ok(publicAccount(stored), 201);
}

// Only profile fields change here; the number, opening balance and status keep their stored
// values.
ApiResponse updateAccount(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject account = accountOr404(ctx, request.param(u"id"_s));
    readProfile(request.jsonObject(), account);
    ctx.records().update(receivingAccountsCollection(), text(account, u"id"_s), account);
    return ApiResponse::noContent();
}

// Any of the three statuses may follow any other; only repeating the current one is refused with a
// conflict. The reason is optional but capped at 200 characters.
ApiResponse changeStatus(ServiceContext& ctx, const ApiRequest& request, const QString& status) {
    QJsonObject account = accountOr404(ctx, request.param(u"id"_s));
    const QString reason = text(request.jsonObject(), u"reason"_s);
    if (reason.size() > 200)
        throw ApiError::invalid(u"原因不能超过 200 个字符"_s);
    if (text(account, u"status"_s) == status)
        throw ApiError::conflict(u"账户已处于该状态"_s);
    // Entries are appended, never replaced, so the array keeps every change with who made it and
    // when.
    QJsonArray history = account.value(u"status_history"_s).toArray();
    history.append(QJsonObject{{u"status"_s, status},
                               {u"reason"_s, reason},
                               {u"user_id"_s, request.signedIn().userId},
                               {u"changed_at"_s, nowText()}});
    account.insert(u"status_history"_s, history);
    account.insert(u"status"_s, status);
    ctx.records().update(receivingAccountsCollection(), text(account, u"id"_s), account);
    return ApiResponse::noContent();
}

ApiResponse activate(ServiceContext& ctx, const ApiRequest& request) {
    return changeStatus(ctx, request, u"active"_s);
}
ApiResponse suspend(ServiceContext& ctx, const ApiRequest& request) {
    return changeStatus(ctx, request, u"suspended"_s);
}
ApiResponse archive(ServiceContext& ctx, const ApiRequest& request) {
    return changeStatus(ctx, request, u"archived"_s);
}

void seedAccountProfiles(SeedContext& seed) {
    // Accounts receive openings by their position in the collection. From the fourth account on,
    // value() falls back to 0.
    const QList<double> openings = {128000, 56000.5, 8000};
    const QList<QJsonObject> accounts = seed.records.all(receivingAccountsCollection());
    for (int i = 0; i < accounts.size(); ++i) {
        QJsonObject account = accounts.at(i);
        const double opening = openings.value(i, 0);
        account.insert(u"account_holder"_s, u"杭州弦岳国际旅行社有限公司"_s);
        account.insert(u"opening_balance"_s, opening);
        account.insert(u"opening_balance_date"_s, u"2026-01-01"_s);
        account.insert(u"opening_balance_remark"_s, u"年初余额"_s);
        // Only the second account gets a stored difference amount; the others keep the null that
        // publicAccount supplies.
        if (i == 1)
            account.insert(u"last_difference_amount"_s, -120.0);
        seed.records.update(receivingAccountsCollection(), text(account, u"id"_s), account);
        // Each seeded account gets an opening ledger entry shaped like the one createAccount
        // writes, so overviewOf sees the same opening balance.
        seed.records.insert(kLedger, {{u"account_id"_s, text(account, u"id"_s)},
                                      {u"entry_type"_s, u"opening"_s},
                                      {u"amount"_s, opening},
                                      {u"entry_date"_s, u"2026-01-01"_s},
                                      {u"remark"_s, u"年初余额"_s}});
    }
}

}  // namespace

void registerReceivingAccountRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    // Binds each handler to the context and passes its permission list as anyPermission.
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    // The list is also the picker of the payment forms of other pages, which any signed-in user
    // may open: it shows masked numbers only.
    add(HttpMethod::Get, u"receiving-accounts"_s, listAccounts, {});
    add(HttpMethod::Get, u"receiving-accounts/{id}"_s, getAccount, kViewers);
    // The balance route also accepts the reconcile permission, which kViewers lacks, and it does
    // not accept manage or use.
    add(HttpMethod::Get, u"receiving-accounts/{id}/balance"_s, accountBalance,
        {u"finance.receiving_account.view"_s, u"finance.receiving_account.reconcile"_s});
    add(HttpMethod::Post, u"receiving-accounts"_s, createAccount, kManagers);
    add(HttpMethod::Put, u"receiving-accounts/{id}"_s, updateAccount, kManagers);
    add(HttpMethod::Post, u"receiving-accounts/{id}/activate"_s, activate, kManagers);
    add(HttpMethod::Post, u"receiving-accounts/{id}/suspend"_s, suspend, kManagers);
    add(HttpMethod::Post, u"receiving-accounts/{id}/archive"_s, archive, kManagers);
}

void addReceivingAccountSeeders(SeedRegistry& seeds) {
    seeds.add(u"receiving-account-ledgers"_s, 75, seedAccountProfiles);
}

}  // namespace xianyue::service
