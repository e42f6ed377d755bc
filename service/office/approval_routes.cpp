/*
 * Serves the approval endpoints: approval types, which can be listed, created, edited, switched on
 * or off and deleted, and approval requests, which can be listed, counted, exported, read,
 * submitted, approved, rejected and withdrawn. Every handler reads and writes plain JSON records
 * in the record store. List handlers load a whole collection, filter and sort it in memory, and
 * only then cut out a page. A request starts as pending and moves to approved, rejected or
 * cancelled; only a pending record accepts a step, and each step adds an entry to its history.
 * Visibility is shared by all request handlers: a caller who holds approval.decide sees every
 * request, and anyone else sees only their own.
 */
#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/office/office_data.h"
#include "service/office/office_routes.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using finance::number;
using finance::text;
using namespace office;

// Copies id into type_id so clients can read either key. The object is taken by value, so the
// caller's copy keeps its original keys.
QJsonObject typeView(QJsonObject type) {
    type.insert(u"type_id"_s, type.value(u"id"_s));
    return type;
}

// Orders types by ascending sort. Because the sort is stable, types with the same sort value keep
// the store's order; for example, two types that both have sort 10 stay as stored.
QList<QJsonObject> sortedTypes(ServiceContext& ctx) {
    QList<QJsonObject> types = ctx.records().all(approvalTypesCollection());
    std::stable_sort(types.begin(), types.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return number(a, u"sort"_s) < number(b, u"sort"_s);
    });
    return types;
}

ApiResponse listTypes(ServiceContext& ctx, const ApiRequest&) {
    QJsonArray types;
    for (const QJsonObject& type : sortedTypes(ctx))
        types.append(typeView(type));
    return ApiResponse::ok(types);
}

// Shared by update, delete and request submission. An id the store does not hold becomes a 404.
QJsonObject typeOr404(ServiceContext& ctx, const QString& id) {
    const auto found = ctx.records().find(approvalTypesCollection(), id);
    if (!found)
        throw ApiError::notFound(u"未找到审批类型"_s);
    return *found;
}

// Name, code, sort and the switch of a type form; the code must be free among other types.
void readTypeForm(ServiceContext& ctx, const QJsonObject& body, QJsonObject& type,
                  const QString& exceptId) {
    // Every format error is collected and thrown together before the uniqueness check, so a
    // conflict is only reported for a well-formed code.
    FieldErrors errors;
    const QString name = text(body, u"name"_s);
    // The code is lowercased before it is checked and stored, so "Leave" and "leave" count as the
    // same code.
    const QString code = text(body, u"code"_s).toLower();
    // The pattern is a letter followed by 1 to 49 lowercase letters, digits, '-' or '_', so 2 to
    // 50 characters in all. "a" fails and "a1" passes.
    static const QRegularExpression rule(u"^[a-z][a-z0-9_-]{1,49}$"_s);
    if (name.isEmpty() || name.size() > 100)
        errors.add(u"name"_s, u"类型名称：不能为空且不超过 100 个字符"_s);
    // An empty code skips both the format check and the uniqueness check, and is stored as empty.
    if (!code.isEmpty() && !rule.match(code).hasMatch())
        errors.add(u"code"_s, u"类型编码：请使用 2-50 位小写字母、数字、中划线或下划线"_s);
    errors.throwIfAny();
    if (!code.isEmpty() &&
        ctx.records().hasValue(approvalTypesCollection(), u"code"_s, code, exceptId))
        throw ApiError::conflict(u"类型编码已存在"_s);
    type.insert(u"name"_s, name);
    type.insert(u"code"_s, code);
    // Sort is clamped into 0..9999; for example, -5 is stored as 0 and 12000 as 9999.
    type.insert(u"sort"_s, std::clamp(number(body, u"sort"_s), 0.0, 9999.0));
    // toBool(true) treats a missing or non-boolean is_enabled as enabled.
    type.insert(u"is_enabled"_s, body.value(u"is_enabled"_s).toBool(true));
}

ApiResponse createType(ServiceContext& ctx, const ApiRequest& request) {
    // is_system is fixed here and never taken from the body, because readTypeForm writes only
    // name, code, sort and is_enabled.
    QJsonObject type{{u"is_system"_s, false}};
    readTypeForm(ctx, request.jsonObject(), type, {});
    return ApiResponse::ok(typeView(ctx.records().insert(approvalTypesCollection(), type)), 201);
}

ApiResponse updateType(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject type = typeOr404(ctx, request.param(u"id"_s));
    const QJsonObject body = request.jsonObject();
    // A switch toggle sends the flag alone.
    if (body.size() == 1 && body.contains(u"is_enabled"_s)) {
        // The key is known to be present, but a non-boolean value turns the type off, since
        // toBool() defaults to false.
        type.insert(u"is_enabled"_s, body.value(u"is_enabled"_s).toBool());
    } else {
        // The code is compared as the body sent it, before readTypeForm lowercases it. A system
        // type's form must therefore repeat the stored code exactly.
        if (type.value(u"is_system"_s).toBool() && text(body, u"code"_s) != text(type, u"code"_s))
            throw ApiError::conflict(u"系统审批类型的编码不能修改"_s);
        // Passing the type's own id keeps an unchanged code from colliding with itself.
        readTypeForm(ctx, body, type, text(type, u"id"_s));
    }
    return ApiResponse::ok(
        typeView(ctx.records().update(approvalTypesCollection(), text(type, u"id"_s), type)));
}

// Requests already filed under a deleted type still show it, because createRequest copies the
// type's name and code into each request.
ApiResponse deleteType(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject type = typeOr404(ctx, request.param(u"id"_s));
    if (type.value(u"is_system"_s).toBool())
        throw ApiError::conflict(u"系统审批类型不能删除"_s);
    ctx.records().remove(approvalTypesCollection(), text(type, u"id"_s));
    return ApiResponse::noContent();
}

bool decides(const Caller& caller) {
    return caller.holds(u"approval.decide"_s);
}

QString applicantOf(const QJsonObject& request) {
    return text(request, u"applicant_id"_s);
}

// Deciders see every request; everyone else sees their own.
bool visibleTo(const Caller& caller, const QJsonObject& request) {
    return decides(caller) || applicantOf(request) == caller.userId;
}

QJsonObject requestView(QJsonObject request) {
    request.insert(u"request_id"_s, request.value(u"id"_s));
    return request;
}

// Visibility always applies. applyFilters only switches off the query filters, which statistics
// relies on. The pending_me view keeps pending requests that the caller may decide and did not
// submit, so a caller without approval.decide gets an empty list.
QList<QJsonObject> filteredRequests(ServiceContext& ctx, const ApiRequest& request,
                                    bool applyFilters) {
    const Caller& caller = request.signedIn();
    const QString keyword = request.queryValue(u"keyword"_s).trimmed();
    const QString typeId = request.queryValue(u"type_id"_s).trimmed();
    const QString status = request.queryValue(u"status"_s).trimmed();
    const bool pendingMe = request.queryValue(u"view"_s) == u"pending_me"_s;
    QList<QJsonObject> rows;
    for (const QJsonObject& row : ctx.records().all(approvalRequestsCollection())) {
        if (!visibleTo(caller, row))
            continue;
        if (applyFilters) {
            if (!typeId.isEmpty() && text(row, u"type_id"_s) != typeId)
                continue;
            if (!status.isEmpty() && text(row, u"status"_s) != status)
                continue;
            if (pendingMe && (text(row, u"status"_s) != u"pending"_s || !decides(caller) ||
                              applicantOf(row) == caller.userId))
                continue;
            // A keyword matches title, applicant name or request number, ignoring case.
            if (!keyword.isEmpty() &&
                !text(row, u"title"_s).contains(keyword, Qt::CaseInsensitive) &&
                !text(row, u"applicant_name"_s).contains(keyword, Qt::CaseInsensitive) &&
                !text(row, u"request_no"_s).contains(keyword, Qt::CaseInsensitive))
                continue;
        }
        rows.append(requestView(row));
    }
    // Orders by created_at compared as strings, largest first. Because the sort is stable, equal
    // stamps keep the store's order.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return text(a, u"created_at"_s) > text(b, u"created_at"_s);
    });
    return rows;
}

ApiResponse listRequests(ServiceContext& ctx, const ApiRequest& request) {
    // The whole filtered list is built first, and sliceOf then cuts out the requested page.
    const Paging paging = readPaging(request);
    return ApiResponse::page(
        finance::sliceOf(filteredRequests(ctx, request, true), paging.page, paging.perPage));
}

// Applies the same visibility and filters as the list, but without paging, so every matching row
// is returned.
ApiResponse exportRequests(ServiceContext& ctx, const ApiRequest& request) {
    QJsonArray rows;
    for (const QJsonObject& row : filteredRequests(ctx, request, true))
        rows.append(row);
    return ApiResponse::ok(rows);
}

// Ignores the query filters but not visibility, so a caller without approval.decide gets counts of
// their own requests. Cancelled records and any other status are counted in none of the three
// totals.
ApiResponse statistics(ServiceContext& ctx, const ApiRequest& request) {
    qint64 pending = 0, approved = 0, rejected = 0;
    for (const QJsonObject& row : filteredRequests(ctx, request, false)) {
        const QString status = text(row, u"status"_s);
        // Each comparison adds 1 when true and 0 when false, so each row lands in at most one
        // counter.
        pending += status == u"pending"_s;
        approved += status == u"approved"_s;
        rejected += status == u"rejected"_s;
    }
    return ApiResponse::ok(QJsonObject{{u"pending"_s, double(pending)},
                                       {u"approved"_s, double(approved)},
                                       {u"rejected"_s, double(rejected)}});
}

QJsonObject visibleOr404(ServiceContext& ctx, const ApiRequest& request) {
    const auto found = ctx.records().find(approvalRequestsCollection(), request.param(u"id"_s));
    // A request that exists but is hidden from the caller gets the same 404 as a missing one.
    if (!found || !visibleTo(request.signedIn(), *found))
        throw ApiError::notFound(u"未找到审批记录"_s);
    return *found;
}

ApiResponse oneRequest(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(requestView(visibleOr404(ctx, request)));
}

// Attachments keep their name, size and the address the file store gave; an address that does
// not lead to the file store is dropped rather than shown as a link.
QJsonArray readAttachments(const QJsonValue& value) {
    // Entries without a name are skipped, names are cut to 200 characters, and a negative size is
    // stored as 0.
    QJsonArray kept;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject file = entry.toObject();
        const QString name = text(file, u"name"_s).left(200);
        if (name.isEmpty())
            continue;
        QJsonObject stored{{u"name"_s, name}, {u"size"_s, std::max(0.0, number(file, u"size"_s))}};
        const QString url = text(file, u"url"_s);
        const QUrl address(url);
        if (!url.isEmpty() && address.path().contains(u"/files/"_s) &&
            (address.isRelative() || address.scheme() == u"http"_s ||
             address.scheme() == u"https"_s))
            stored.insert(u"url"_s, url);
        kept.append(stored);
        // The limit is checked after appending, so the 20th kept entry ends the loop. Skipped
        // nameless entries do not count toward it.
        if (kept.size() >= 20)
            break;
    }
    return kept;
}

QString nextRequestNumber(ServiceContext& ctx) {
    // Takes the first ten characters of nowText with '-' removed, followed by the count of all
    // stored requests plus one, padded to four digits; a count of 41 gives the suffix "0042". The
    // count is not reset per day, and rightJustified does not truncate, so the 10000th request
    // gets five digits.
    const QString day = nowText().left(10).remove(u'-');
    return u"SP"_s + day +
           QString::number(ctx.records().count(approvalRequestsCollection()) + 1)
               .rightJustified(4, u'0');
}

ApiResponse createRequest(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    const QJsonObject body = request.jsonObject();
    const QJsonObject type = typeOr404(ctx, text(body, u"type_id"_s));
    // A type without is_enabled counts as enabled. An explicit false rejects the submission with
    // 409.
    if (!type.value(u"is_enabled"_s).toBool(true))
        throw ApiError::conflict(u"该审批类型已停用"_s);
    QJsonObject content = body.value(u"content"_s).toObject();
    FieldErrors errors;
    const QString title = text(body, u"title"_s);
    if (title.isEmpty() || title.size() > 100)
        errors.add(u"title"_s, u"审批标题：不能为空且不超过 100 个字符"_s);
    if (text(content, u"description"_s).isEmpty())
        errors.add(u"content.description"_s, u"审批说明：不能为空"_s);
    // Only a type whose code is exactly "leave" is validated on leave_days; every other type must
    // carry a positive amount instead.
    const bool leave = text(type, u"code"_s) == u"leave"_s;
    if (leave && number(content, u"leave_days"_s) <= 0)
        errors.add(u"content.leave_days"_s, u"请假天数：必须大于 0"_s);
    if (!leave && number(content, u"amount"_s) <= 0)
        errors.add(u"content.amount"_s, u"申请金额：必须大于 0"_s);
    errors.throwIfAny();
    // The applicant is whoever is signed in, whatever the form says.
    content.insert(u"applicant_id"_s, caller.userId);
    // An applicant_name given in the form is kept as the display name. Only an empty one falls
    // back to the signed-in user's name.
    QString applicant = text(content, u"applicant_name"_s);
    if (applicant.isEmpty())
        applicant = callerName(ctx, caller);
    content.insert(u"applicant_name"_s, applicant);
    const QString now = nowText();
    // The type's name and code are copied in, so later edits to the type do not change filed
    // requests. leaveUse also relies on type_code being "leave".
    QJsonObject record{
        {u"request_no"_s, nextRequestNumber(ctx)},
        {u"title"_s, title},
        {u"type_id"_s, text(type, u"id"_s)},
        {u"type_name"_s, text(type, u"name"_s)},
        {u"type_code"_s, text(type, u"code"_s)},
        {u"applicant_id"_s, caller.userId},
        {u"applicant_name"_s, applicant},
        {u"approver_name"_s, text(content, u"approver_name"_s)},
        {u"status"_s, u"pending"_s},
        {u"description"_s, text(content, u"description"_s)},
        {u"content"_s, content},
        {u"attachments"_s, readAttachments(body.value(u"attachments"_s))},
        {u"history"_s,
         QJsonArray{QJsonObject{
             {u"actor"_s, applicant}, {u"action"_s, u"提交审批申请"_s}, {u"time"_s, now}}}},
    };
    // Leave requests carry no top-level amount. Other requests store the amount after
    // finance::money.
    if (!leave)
        record.insert(u"amount"_s, finance::money(number(content, u"amount"_s)));
    return ApiResponse::ok(requestView(ctx.records().insert(approvalRequestsCollection(), record)),
                           201);
}

// Visibility is checked first, giving 404, and status second, giving 409. A request that has been
// approved, rejected or cancelled therefore cannot take another step.
QJsonObject pendingOr409(ServiceContext& ctx, const ApiRequest& request) {
    QJsonObject record = visibleOr404(ctx, request);
    if (text(record, u"status"_s) != u"pending"_s)
        throw ApiError::conflict(u"该审批已处理，请刷新后查看"_s);
    return record;
}

// Takes the record by value and writes it back through update. approved_at is set on every step,
// including a withdrawal, so it holds the time of the last step whatever the outcome.
void recordStep(ServiceContext& ctx, QJsonObject record, const QString& status,
                const QString& actor, const QString& action, const QString& remark) {
    const QString now = nowText();
    record.insert(u"status"_s, status);
    record.insert(u"approval_remark"_s, remark);
    record.insert(u"approved_at"_s, now);
    QJsonArray history = record.value(u"history"_s).toArray();
    history.append(QJsonObject{
        {u"actor"_s, actor}, {u"action"_s, action}, {u"time"_s, now}, {u"remark"_s, remark}});
    record.insert(u"history"_s, history);
    ctx.records().update(approvalRequestsCollection(), text(record, u"id"_s), record);
}

ApiResponse decide(ServiceContext& ctx, const ApiRequest& request, bool approve) {
    const Caller& caller = request.signedIn();
    QJsonObject record = pendingOr409(ctx, request);
    // The remark is cut to 500 characters. A rejection needs a non-empty remark, while an approval
    // may leave it empty.
    const QString remark = text(request.jsonObject(), u"remark"_s).left(500);
    if (!approve && remark.isEmpty())
        throw ApiError::badRequest(u"请填写驳回原因"_s);
    const QString name = callerName(ctx, caller);
    // The decider's name replaces any approver_name that came with the submitted form.
    record.insert(u"approver_name"_s, name);
    recordStep(ctx, record, approve ? u"approved"_s : u"rejected"_s, name,
               approve ? u"审批通过"_s : u"审批驳回"_s, remark);
    return ApiResponse::noContent();
}

ApiResponse approveRequest(ServiceContext& ctx, const ApiRequest& request) {
    return decide(ctx, request, true);
}

ApiResponse rejectRequest(ServiceContext& ctx, const ApiRequest& request) {
    return decide(ctx, request, false);
}

ApiResponse withdrawRequest(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    QJsonObject record = pendingOr409(ctx, request);
    // The route requires only approval.view, so this check is what limits withdrawal to the
    // applicant or an administrator.
    if (applicantOf(record) != caller.userId && !isAdministrator(caller))
        throw ApiError::forbidden(u"只能撤回本人发起的审批"_s);
    recordStep(ctx, record, u"cancelled"_s, callerName(ctx, caller), u"撤回审批"_s, {});
    return ApiResponse::noContent();
}

}  // namespace

void registerApprovalRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        // bindEndpoint ties each handler to the context. anyPermission lets a caller through when
        // they hold any one of the listed permissions.
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    add(HttpMethod::Get, u"approval-types"_s, listTypes, {u"approval.view"_s});
    add(HttpMethod::Post, u"approval-types"_s, createType, {u"approval.type_setting"_s});
    add(HttpMethod::Put, u"approval-types/{id}"_s, updateType, {u"approval.type_setting"_s});
    add(HttpMethod::Delete, u"approval-types/{id}"_s, deleteType, {u"approval.type_setting"_s});
    add(HttpMethod::Get, u"approval-requests"_s, listRequests, {u"approval.view"_s});
    add(HttpMethod::Get, u"approval-requests/statistics"_s, statistics, {u"approval.view"_s});
    add(HttpMethod::Get, u"approval-requests/export"_s, exportRequests, {u"approval.view"_s});
    add(HttpMethod::Get, u"approval-requests/{id}"_s, oneRequest, {u"approval.view"_s});
    add(HttpMethod::Post, u"approval-requests"_s, createRequest, {u"approval.create"_s});
    add(HttpMethod::Post, u"approval-requests/{id}/approve"_s, approveRequest,
        {u"approval.decide"_s});
    add(HttpMethod::Post, u"approval-requests/{id}/reject"_s, rejectRequest,
        {u"approval.decide"_s});
    add(HttpMethod::Put, u"approval-requests/{id}/withdraw"_s, withdrawRequest,
        {u"approval.view"_s});
}

}  // namespace xianyue::service
