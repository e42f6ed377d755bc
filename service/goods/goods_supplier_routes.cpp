/*
 * Serves the goods-supplier register and each supplier's bank accounts over HTTP. Suppliers and
 * accounts sit in separate collections, linked by the account's supplier_id. Every account route
 * first calls requireAccounts, which reads a settings record and answers 503 when the feature is
 * off. Writes open a database transaction and commit only after every step has passed, so an
 * ApiError thrown midway stops the request before the commit. After each insert or set-default,
 * clearOtherDefaults runs so that the chosen account is the supplier's only default.
 */
#include "service/collections/list_query.h"
#include "service/goods/goods_collections.h"
#include "service/goods/goods_routes.h"
#include "service/goods/goods_values.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace gd = goods;
using gd::text;

// Message for the 503 answer that every account route gives while the accounts switch is off.
const QString kAccountsOff = u"商品供应商收款账户功能尚未启用"_s;

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A missing settings record and an `enabled` value that is not true both count as off.
void requireAccounts(ServiceContext& ctx) {
    const std::optional<QJsonObject> setting =
        ctx.records().find(gd::settingsCollection(), gd::supplierAccountsSettingId());
    if (!setting || !setting->value(u"enabled"_s).toBool())
        throw ApiError(503, kAccountsOff);
}

QJsonObject existingSupplier(ServiceContext& ctx, const QString& id) {
    std::optional<QJsonObject> supplier = ctx.records().find(gd::suppliersCollection(), id);
    if (!supplier)
        throw ApiError::notFound(u"商品供应商不存在"_s);
    return *supplier;
}

// Returns the full set of supplier fields every time. Any optional field the body omits becomes
// empty text, so an update clears it. Status defaults to active, and only active or inactive is
// accepted.
QJsonObject supplierFields(const QJsonObject& body) {
    const QString name = text(body, u"name"_s);
    if (name.isEmpty())
        throw ApiError::invalid(u"请输入商品供应商名称"_s);
    QString status = text(body, u"status"_s);
    if (status.isEmpty())
        status = u"active"_s;
    if (status != u"active" && status != u"inactive")
        throw ApiError::invalid(u"供应商状态无效"_s);
    return {{u"name"_s, name},
            {u"contact_name"_s, text(body, u"contact_name"_s)},
            {u"contact_phone"_s, text(body, u"contact_phone"_s)},
            {u"address"_s, text(body, u"address"_s)},
            {u"remark"_s, text(body, u"remark"_s)},
            {u"status"_s, status}};
}

// Adds supplier_id as a copy of id, which is the form the client reads.
QJsonObject presentSupplier(QJsonObject supplier) {
    supplier.insert(u"supplier_id"_s, supplier.value(u"id"_s));
    return supplier;
}

// The number is never kept: only its last four digits, for the masked form.
QJsonObject presentAccount(QJsonObject account) {
    account.insert(u"account_id"_s, account.value(u"id"_s));
    // The mask uses the stored last four digits, so account_no_last4 "1234" is shown as
    // "****1234".
    account.insert(u"masked_account_no"_s, u"****"_s + text(account, u"account_no_last4"_s));
    return account;
}

// Lists the supplier's accounts in ascending sort order. Only the first page is read, which holds
// up to 200 accounts.
QList<QJsonObject> accountsOf(ServiceContext& ctx, const QString& supplierId) {
    RecordQuery query;
    query.filters = {{u"supplier_id"_s, supplierId}};
    query.sortField = u"sort"_s;
    query.descending = false;
    query.perPage = 200;
    return ctx.records().list(gd::supplierAccountsCollection(), query).rows;
}

// Writes only the accounts whose default mark actually changes; keepId is left as it is.
void clearOtherDefaults(ServiceContext& ctx, const QString& supplierId, const QString& keepId) {
    for (QJsonObject account : accountsOf(ctx, supplierId)) {
        const QString id = text(account, u"id"_s);
        if (id != keepId && account.value(u"is_default"_s).toBool()) {
            account.insert(u"is_default"_s, false);
            ctx.records().update(gd::supplierAccountsCollection(), id, account);
        }
    }
}

// Any account_type other than "personal", including an empty one, is stored as "corporate". The
// alias, holder and bank name are checked after trimming, so a value of only spaces is refused.
QJsonObject accountTexts(const QJsonObject& body) {
    QString type = text(body, u"account_type"_s);
    if (type != u"personal")
        type = u"corporate"_s;
    const QJsonObject fields{{u"account_alias"_s, text(body, u"account_alias"_s)},
                             {u"account_type"_s, type},
                             {u"account_holder"_s, text(body, u"account_holder"_s)},
                             {u"bank_name"_s, text(body, u"bank_name"_s)},
                             {u"bank_branch"_s, text(body, u"bank_branch"_s)},
                             {u"remark"_s, text(body, u"remark"_s)}};
    if (text(fields, u"account_alias"_s).isEmpty() || text(fields, u"account_holder"_s).isEmpty() ||
        text(fields, u"bank_name"_s).isEmpty())
        throw ApiError::invalid(u"请完整填写收款账户的别名、开户名称和开户行"_s);
    return fields;
}

// Spaces and hyphens are removed before the 8–32 digit check, so "6217 0000-1234" is tested as
// "621700001234". Only the last four digits go into the record.
QJsonObject addAccount(ServiceContext& ctx, const QString& supplierId, const QJsonObject& body) {
    QJsonObject account = accountTexts(body);
    static const QRegularExpression digits(u"^\\d{8,32}$"_s);
    const QString number = text(body, u"account_no"_s).remove(u' ').remove(u'-');
    if (!digits.match(number).hasMatch())
        throw ApiError::invalid(u"银行账号需为 8–32 位数字"_s);
    const QList<QJsonObject> existing = accountsOf(ctx, supplierId);
    // The new account becomes the default if the body asks for it, or if the supplier has no
    // active default yet. This makes a supplier's first account the default.
    const bool makeDefault = body.value(u"is_default"_s).toBool() ||
                             std::none_of(existing.cbegin(), existing.cend(), [](const auto& a) {
                                 return a.value(u"is_default"_s).toBool() &&
                                        a.value(u"status"_s).toString() == u"active";
                             });
    const QString id = newId();
    account.insert(u"id"_s, id);
    account.insert(u"supplier_id"_s, supplierId);
    account.insert(u"account_no_last4"_s, number.right(4));
    account.insert(u"is_default"_s, makeDefault);
    account.insert(u"status"_s, u"active"_s);
    // The sort value is one past the current count, so a supplier with two accounts gets 3 for the
    // next one.
    account.insert(u"sort"_s, double(existing.size() + 1));
    const QJsonObject stored = ctx.records().insert(gd::supplierAccountsCollection(), account);
    // This runs after the insert so the new id is known and kept while the other accounts lose
    // their mark.
    if (makeDefault)
        clearOtherDefaults(ctx, supplierId, id);
    return stored;
}

// Keyword search covers name, contact name and phone, and the status filter is an exact match.
// Paging comes from the request and is passed to the record store.
ApiResponse listSuppliers(ServiceContext& ctx, const ApiRequest& request) {
    RecordQuery query;
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    query.keywordFields = {u"name"_s, u"contact_name"_s, u"contact_phone"_s};
    const QString status = request.queryValue(u"status"_s).trimmed();
    if (!status.isEmpty())
        query.filters.append({u"status"_s, status});
    const Paging paging = readPaging(request);
    query.page = paging.page;
    query.perPage = paging.perPage;
    const RecordPage page = ctx.records().list(gd::suppliersCollection(), query);
    PageSlice slice;
    slice.total = page.total;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    for (const QJsonObject& row : page.rows)
        slice.rows.append(presentSupplier(row));
    return ApiResponse::page(slice);
}

ApiResponse getSupplier(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(presentSupplier(existingSupplier(ctx, request.param(u"id"_s))));
}

ApiResponse createSupplier(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    QJsonObject supplier = supplierFields(body);
    // The accounts feature is checked only when the body brings accounts, so a plain supplier can
    // be created while the switch is off.
    const QJsonArray accounts = body.value(u"bank_accounts"_s).toArray();
    Database::Transaction transaction(ctx.database());
    if (!accounts.isEmpty())
        requireAccounts(ctx);
    const QString id = newId();
    supplier.insert(u"id"_s, id);
    supplier.insert(u"updated_at"_s, nowText());
    // The supplier is inserted before its accounts because each account needs its id. An invalid
    // account throws before the commit.
    const QJsonObject stored = ctx.records().insert(gd::suppliersCollection(), supplier);
    for (const QJsonValue& account : accounts)
        addAccount(ctx, id, account.toObject());
    transaction.commit();
    return ApiResponse::ok(presentSupplier(stored), 201);
}

// Stored keys are overwritten one by one. Because supplierFields returns every field, each
// editable field is replaced, and id and other stored keys stay.
ApiResponse updateSupplier(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    Database::Transaction transaction(ctx.database());
    QJsonObject supplier = existingSupplier(ctx, id);
    const QJsonObject fields = supplierFields(request.jsonObject());
    for (auto it = fields.begin(); it != fields.end(); ++it)
        supplier.insert(it.key(), it.value());
    supplier.insert(u"updated_at"_s, nowText());
    const QJsonObject stored = ctx.records().update(gd::suppliersCollection(), id, supplier);
    transaction.commit();
    return ApiResponse::ok(presentSupplier(stored));
}

ApiResponse listAccounts(ServiceContext& ctx, const ApiRequest& request) {
    requireAccounts(ctx);
    const QString id = request.param(u"id"_s);
    // This call is made only to give a 404 for an unknown supplier; its result is not used.
    existingSupplier(ctx, id);
    QJsonArray rows;
    for (const QJsonObject& account : accountsOf(ctx, id))
        rows.append(presentAccount(account));
    return ApiResponse::ok(rows);
}

ApiResponse createAccount(ServiceContext& ctx, const ApiRequest& request) {
    requireAccounts(ctx);
    const QString id = request.param(u"id"_s);
    Database::Transaction transaction(ctx.database());
    existingSupplier(ctx, id);
    const QJsonObject stored = addAccount(ctx, id, request.jsonObject());
    transaction.commit();
    return ApiResponse::ok(presentAccount(stored), 201);
}

// An account that exists but belongs to a different supplier than the one in the path also gets a
// 404.
QJsonObject existingAccount(ServiceContext& ctx, const ApiRequest& request) {
    std::optional<QJsonObject> account =
        ctx.records().find(gd::supplierAccountsCollection(), request.param(u"account"_s));
    if (!account || text(*account, u"supplier_id"_s) != request.param(u"id"_s))
        throw ApiError::notFound(u"收款账户不存在"_s);
    return *account;
}

ApiResponse updateAccount(ServiceContext& ctx, const ApiRequest& request) {
    requireAccounts(ctx);
    const QJsonObject body = request.jsonObject();
    Database::Transaction transaction(ctx.database());
    QJsonObject account = existingAccount(ctx, request);
    // Optimistic version check. A missing or non-whole version in the body reads as 0, and a
    // stored record without a version reads as 1. So a body version of 1 matches a fresh account,
    // and a body without a version never does.
    if (gd::wholeNumber(body.value(u"version"_s)).value_or(0) !=
        account.value(u"version"_s).toInteger(1))
        throw ApiError::conflict(u"收款账户已被其他操作更新，请刷新后重新提交"_s);
    // Only the text fields are replaced. The number, default mark, status and sort stay as stored.
    const QJsonObject fields = accountTexts(body);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        account.insert(it.key(), it.value());
    const QJsonObject stored =
        ctx.records().update(gd::supplierAccountsCollection(), text(account, u"id"_s), account);
    transaction.commit();
    return ApiResponse::ok(presentAccount(stored));
}

ApiResponse setDefaultAccount(ServiceContext& ctx, const ApiRequest& request) {
    requireAccounts(ctx);
    Database::Transaction transaction(ctx.database());
    QJsonObject account = existingAccount(ctx, request);
    // A disabled account is refused as invalid input before anything is written.
    if (text(account, u"status"_s) != u"active")
        throw ApiError::invalid(u"已停用的收款账户不能设为默认"_s);
    account.insert(u"is_default"_s, true);
    const QString id = text(account, u"id"_s);
    const QJsonObject stored = ctx.records().update(gd::supplierAccountsCollection(), id, account);
    clearOtherDefaults(ctx, request.param(u"id"_s), id);
    transaction.commit();
    return ApiResponse::ok(presentAccount(stored));
}

// Disabling also removes the default mark, and no other account is promoted in its place.
ApiResponse disableAccount(ServiceContext& ctx, const ApiRequest& request) {
    requireAccounts(ctx);
    Database::Transaction transaction(ctx.database());
    QJsonObject account = existingAccount(ctx, request);
    account.insert(u"status"_s, u"inactive"_s);
    account.insert(u"is_default"_s, false);
    const QJsonObject stored =
        ctx.records().update(gd::supplierAccountsCollection(), text(account, u"id"_s), account);
    transaction.commit();
    return ApiResponse::ok(presentAccount(stored));
}

}  // namespace

// Each route needs a signed-in user who holds at least one of the listed codes. Creating an
// account accepts either the create or the update permission.
void registerGoodsSupplierRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const auto add = [&](HttpMethod method, const QString& path, Endpoint endpoint,
                         const QStringList& codes) {
        router.add(method, path, bindEndpoint(ctx, endpoint),
                   {.access = Access::SignedIn, .anyPermission = codes});
    };
    using M = HttpMethod;
    // Stock-ins and finance payments read suppliers too.
    const QStringList reading = {u"goods.supplier.view"_s, u"goods.view"_s,
                                 u"goods.purchase.view"_s, u"finance.view"_s,
                                 u"finance.payable.view"_s};
    const QStringList writing = {u"goods.supplier.create"_s, u"goods.supplier.update"_s};
    add(M::Get, u"goods-suppliers"_s, listSuppliers, reading);
    add(M::Post, u"goods-suppliers"_s, createSupplier, {u"goods.supplier.create"_s});
    add(M::Get, u"goods-suppliers/{id}"_s, getSupplier, reading);
    add(M::Put, u"goods-suppliers/{id}"_s, updateSupplier, {u"goods.supplier.update"_s});
    add(M::Get, u"goods-suppliers/{id}/bank-accounts"_s, listAccounts, reading);
    add(M::Post, u"goods-suppliers/{id}/bank-accounts"_s, createAccount, writing);
    add(M::Put, u"goods-suppliers/{id}/bank-accounts/{account}"_s, updateAccount,
        {u"goods.supplier.update"_s});
    add(M::Post, u"goods-suppliers/{id}/bank-accounts/{account}/set-default"_s, setDefaultAccount,
        {u"goods.supplier.update"_s});
    add(M::Post, u"goods-suppliers/{id}/bank-accounts/{account}/disable"_s, disableAccount,
        {u"goods.supplier.update"_s});
}

}  // namespace xianyue::service
