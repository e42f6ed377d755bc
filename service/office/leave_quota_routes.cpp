/*
 * Serves the leave quota endpoints and an account list for pickers. A quota is a record keyed by
 * user, year and one of the types in kLeaveTypes. Every view of a quota adds the used and reserved
 * days that leaveUse counts from leave approval requests, plus the days that remain. Writes need
 * both the route permission and administrator standing. putQuota is the only place quotas are
 * created or changed, and it refuses to lower an existing total below the days already taken.
 */
#include "service/auth/user_store.h"
#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/office/office_data.h"
#include "service/office/office_routes.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using finance::number;
using finance::text;
using namespace office;

// The order here also fixes the order of types within one user in listQuotas.
const QStringList kLeaveTypes = {u"annual"_s, u"sick"_s, u"personal"_s, u"maternity"_s, u"other"_s};

// Days in half-day steps from 0 to 9999.9; nothing for anything else.
std::optional<double> readDays(const QJsonObject& body, const QString& key, double minimum) {
    // Only a JSON number is accepted; a numeric string yields nothing. The value is rounded to one
    // decimal before the range check, so 2.46 becomes 2.5, and with a minimum of 0.1 an input of
    // 0.04 rounds to 0 and is refused.
    const QJsonValue value = body.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double days = std::round(value.toDouble() * 10) / 10;
    if (!std::isfinite(days) || days < minimum || days > 9999.9)
        return std::nullopt;
    return days;
}

int readYear(const QJsonObject& body) {
    // toInt(0) turns a missing, non-number or fractional year into 0, which is then refused.
    const int year = body.value(u"year"_s).toInt(0);
    if (year < 1 || year > 9999)
        throw ApiError::badRequest(u"请输入有效年份"_s);
    return year;
}

// Remaining days are floored at 0. For example, total 10, used 4 and reserved 3 leave 3.
QJsonObject quotaView(const ServiceContext& ctx, QJsonObject quota) {
    const QString userId = text(quota, u"user_id"_s);
    const int year = quota.value(u"year"_s).toInt();
    const LeaveUse use = leaveUse(ctx, userId, year, text(quota, u"type"_s));
    const double total = number(quota, u"total_days"_s);
    quota.insert(u"quota_id"_s, quota.value(u"id"_s));
    quota.insert(u"user_name"_s, userName(ctx, userId));
    quota.insert(u"used_days"_s, use.used);
    quota.insert(u"reserved_days"_s, use.reserved);
    quota.insert(u"remaining_days"_s, std::max(0.0, total - use.used - use.reserved));
    return quota;
}

// Scans the whole collection and returns the first match for user, year and type.
std::optional<QJsonObject> findQuota(ServiceContext& ctx, const QString& userId, int year,
                                     const QString& type) {
    for (const QJsonObject& quota : ctx.records().all(leaveQuotasCollection())) {
        if (text(quota, u"user_id"_s) == userId && quota.value(u"year"_s).toInt() == year &&
            text(quota, u"type"_s) == type)
            return quota;
    }
    return std::nullopt;
}

void requireAdministrator(const ApiRequest& request) {
    if (!isAdministrator(request.signedIn()))
        throw ApiError::forbidden(u"仅管理员可维护请假配额"_s);
}

void requireUser(ServiceContext& ctx, const QString& userId) {
    if (userId.isEmpty() || !ctx.users().findById(userId))
        throw ApiError::badRequest(u"请选择员工"_s);
}

QString readType(const QJsonObject& body) {
    const QString type = text(body, u"type"_s);
    if (!kLeaveTypes.contains(type))
        throw ApiError::badRequest(u"请选择假期类型"_s);
    return type;
}

ApiResponse listQuotas(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    // Only administrators look at other people's quotas.
    const QString userId =
        isAdministrator(caller) ? request.queryValue(u"user_id"_s).trimmed() : caller.userId;
    // A year of 0 or text that does not parse switches the year filter off. An empty type or "all"
    // switches the type filter off.
    const int year = request.queryValue(u"year"_s).toInt();
    const QString type = request.queryValue(u"type"_s).trimmed();
    QList<QJsonObject> rows;
    for (const QJsonObject& quota : ctx.records().all(leaveQuotasCollection())) {
        if ((!userId.isEmpty() && text(quota, u"user_id"_s) != userId) ||
            (year > 0 && quota.value(u"year"_s).toInt() != year) ||
            (!type.isEmpty() && type != u"all"_s && text(quota, u"type"_s) != type))
            continue;
        rows.append(quotaView(ctx, quota));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        if (text(a, u"user_name"_s) != text(b, u"user_name"_s))
            return text(a, u"user_name"_s) < text(b, u"user_name"_s);
        // Rows are ordered by user name, then by position in kLeaveTypes. A type missing from that
        // list has index -1 and sorts first.
        return kLeaveTypes.indexOf(text(a, u"type"_s)) < kLeaveTypes.indexOf(text(b, u"type"_s));
    });
    const Paging paging = readPaging(request);
    return ApiResponse::page(finance::sliceOf(rows, paging.page, paging.perPage));
}

// Sets one quota's total; true when it was created.
bool putQuota(ServiceContext& ctx, const QString& userId, int year, const QString& type,
              double total) {
    if (const auto existing = findQuota(ctx, userId, year, type)) {
        const LeaveUse use = leaveUse(ctx, userId, year, type);
        // The 1e-9 margin absorbs floating-point error. For example, with 3.5 used and 1.5
        // reserved a total of 5 passes and 4.9 is refused. A new quota skips this check.
        if (total + 1e-9 < use.used + use.reserved)
            throw ApiError::conflict(u"总额度不能小于已用与预占天数之和"_s);
        QJsonObject quota = *existing;
        quota.insert(u"total_days"_s, total);
        ctx.records().update(leaveQuotasCollection(), text(quota, u"id"_s), quota);
        return false;
    }
    ctx.records().insert(leaveQuotasCollection(), QJsonObject{{u"user_id"_s, userId},
                                                              {u"year"_s, year},
                                                              {u"type"_s, type},
                                                              {u"total_days"_s, total}});
    return true;
}

ApiResponse saveQuota(ServiceContext& ctx, const ApiRequest& request) {
    requireAdministrator(request);
    const QJsonObject body = request.jsonObject();
    const QString userId = text(body, u"user_id"_s);
    requireUser(ctx, userId);
    // A total of 0 is allowed here, unlike the 0.1 minimum in autoGenerate.
    const auto total = readDays(body, u"total_days"_s, 0);
    if (!total)
        throw ApiError::badRequest(u"请输入有效的总额度"_s);
    putQuota(ctx, userId, readYear(body), readType(body), *total);
    return ApiResponse::noContent();
}

ApiResponse batchQuotas(ServiceContext& ctx, const ApiRequest& request) {
    requireAdministrator(request);
    const QJsonObject body = request.jsonObject();
    const QJsonArray users = body.value(u"user_ids"_s).toArray();
    // The list must hold 1 to 500 ids.
    if (users.isEmpty() || users.size() > 500)
        throw ApiError::badRequest(u"请选择员工"_s);
    const auto total = readDays(body, u"total_days"_s, 0);
    if (!total)
        throw ApiError::badRequest(u"请输入有效的总额度"_s);
    const int year = readYear(body);
    const QString type = readType(body);
    // Every id is checked before the transaction opens, so one unknown user fails the whole batch
    // before anything is written.
    for (const QJsonValue& user : users)
        requireUser(ctx, user.toString());
    // All puts share one transaction, and commit is reached only if no putQuota threw its
    // conflict.
    Database::Transaction transaction(ctx.database());
    int created = 0, updated = 0;
    for (const QJsonValue& user : users) {
        if (putQuota(ctx, user.toString(), year, type, *total))
            ++created;
        else
            ++updated;
    }
    transaction.commit();
    return ApiResponse::ok(QJsonObject{{u"created"_s, created}, {u"updated"_s, updated}});
}

ApiResponse autoGenerate(ServiceContext& ctx, const ApiRequest& request) {
    requireAdministrator(request);
    const QJsonObject body = request.jsonObject();
    const QString userId = text(body, u"user_id"_s);
    requireUser(ctx, userId);
    const auto days = readDays(body, u"days"_s, 0.1);
    if (!days)
        throw ApiError::badRequest(u"请输入有效的总额度"_s);
    const int year = readYear(body);
    // Sets annual to the given days, sick to 5 and personal to 3. Each type is written only where
    // no quota exists yet, so existing quotas keep their totals.
    for (const auto& [type, total] : {std::pair{u"annual"_s, *days}, std::pair{u"sick"_s, 5.0},
                                      std::pair{u"personal"_s, 3.0}}) {
        if (!findQuota(ctx, userId, year, type))
            putQuota(ctx, userId, year, type, total);
    }
    return ApiResponse::noContent();
}

ApiResponse deleteQuota(ServiceContext& ctx, const ApiRequest& request) {
    requireAdministrator(request);
    const auto found = ctx.records().find(leaveQuotasCollection(), request.param(u"id"_s));
    if (!found)
        throw ApiError::notFound(u"配额不存在或已被删除"_s);
    // The view is built only for its computed usage. Any used or reserved days block the deletion.
    const QJsonObject view = quotaView(ctx, *found);
    if (number(view, u"used_days"_s) > 0 || number(view, u"reserved_days"_s) > 0)
        throw ApiError::conflict(u"已使用或已预占的配额不可删除"_s);
    ctx.records().remove(leaveQuotasCollection(), text(*found, u"id"_s));
    return ApiResponse::noContent();
}

// The enterprise's accounts for pickers: id, names and status, never more.
ApiResponse listUsers(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    const QString status = request.queryValue(u"status"_s).trimmed();
    // Reads every account, ordered by username, and applies the status and keyword filters in
    // memory. Only these four columns are returned.
    QSqlQuery query = ctx.database().run(
        u"SELECT user_id, username, real_name, status FROM users ORDER BY username"_s);
    QList<QJsonObject> rows;
    while (query.next()) {
        const QJsonObject user{{u"user_id"_s, query.value(0).toString()},
                               {u"username"_s, query.value(1).toString()},
                               {u"real_name"_s, query.value(2).toString()},
                               {u"status"_s, query.value(3).toString()}};
        // Status must match exactly. The keyword matches username or real name, ignoring case.
        if (!status.isEmpty() && text(user, u"status"_s) != status)
            continue;
        if (!keyword.isEmpty() &&
            !text(user, u"username"_s).contains(keyword, Qt::CaseInsensitive) &&
            !text(user, u"real_name"_s).contains(keyword, Qt::CaseInsensitive))
            continue;
        rows.append(user);
    }
    return ApiResponse::page(finance::sliceOf(rows, paging.page, paging.perPage));
}

}  // namespace

// Quota writes also call requireAdministrator, so holding leave.balance.manage alone does not let
// a caller change quotas.
void registerLeaveQuotaRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"leave-quotas"_s, listQuotas, {u"attendance.view"_s});
    add(HttpMethod::Put, u"leave-quotas"_s, saveQuota, {u"leave.balance.manage"_s});
    add(HttpMethod::Put, u"leave-quotas/batch"_s, batchQuotas, {u"leave.balance.manage"_s});
    add(HttpMethod::Post, u"leave-quotas/auto-generate"_s, autoGenerate,
        {u"leave.balance.manage"_s});
    add(HttpMethod::Delete, u"leave-quotas/{id}"_s, deleteQuota, {u"leave.balance.manage"_s});
    add(HttpMethod::Get, u"users"_s, listUsers, {u"leave.balance.manage"_s, u"employee.view"_s});
}

}  // namespace xianyue::service
