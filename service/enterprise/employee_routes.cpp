/*
 * Serves the HTTP routes of the employee register and of the organisation lists: employees, their
 * login accounts and passwords, administrator rights, stores, departments and roles. Each handler
 * builds an EmployeeRegister from the service context for the call, checks create and update
 * bodies with applyEmployeeFields, and writes employees through the record store while keeping the
 * users and sessions tables in step with direct SQL. A route needs a signed-in caller holding any
 * of its permission codes; updateEmployee and createAccount then check finer codes or the caller's
 * store themselves.
 */
#include "service/enterprise/employee_routes.h"

#include "service/auth/password_hasher.h"
#include "service/auth/user_store.h"
#include "service/collections/list_query.h"
#include "service/enterprise/employee_register.h"
#include "service/enterprise/employee_workbook.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using employees::EmployeeRegister;
using employees::Lookups;

// Read from a create or update body as trimmed strings; on create an absent or null field is
// stored as an empty text, so later checks see "" rather than a missing member.
const QStringList kTextFields = {u"name"_s,
                                 u"gender"_s,
                                 u"phone"_s,
                                 u"email"_s,
                                 u"birthday"_s,
                                 u"id_card"_s,
                                 u"department_id"_s,
                                 u"primary_store_id"_s,
                                 u"role_id"_s,
                                 u"entry_date"_s,
                                 u"education"_s,
                                 u"address"_s,
                                 u"emergency_contact"_s,
                                 u"emergency_phone"_s,
                                 u"avatar"_s};
// An avatar arrives as a data address of a picture the client scaled down.
constexpr qsizetype kMaxAvatarChars = 2 * 1024 * 1024;

// Holds only references to the context's database and record store, so one is built per call.
EmployeeRegister registerOf(ServiceContext& ctx) {
    return EmployeeRegister(ctx.database(), ctx.records());
}

employees::EmployeeFilter filterOf(const ApiRequest& request) {
    employees::EmployeeFilter filter;
    filter.name = request.queryValue(u"name"_s).trimmed();
    filter.departmentId = request.queryValue(u"department_id"_s).trimmed();
    filter.roleId = request.queryValue(u"role_id"_s).trimmed();
    filter.storeId = request.queryValue(u"store_id"_s).trimmed();
    const QString status = request.queryValue(u"status"_s).trimmed();
    // "all" means no status filter; any other word goes through normalisedStatus in the SQL.
    filter.status = status == u"all"_s ? QString() : status;
    filter.startDate = request.queryValue(u"start_date"_s).trimmed();
    filter.endDate = request.queryValue(u"end_date"_s).trimmed();
    return filter;
}

QJsonObject storedEmployee(ServiceContext& ctx, const QString& id) {
    const auto found = registerOf(ctx).find(id);
    // An unknown id answers 404.
    if (!found)
        throw ApiError::notFound(u"员工不存在"_s);
    return *found;
}

QJsonObject presented(ServiceContext& ctx, const QJsonObject& stored) {
    const EmployeeRegister book = registerOf(ctx);
    return book.present(stored, book.lookups());
}

// False when the record has no user_id or its account no longer exists.
bool isRootEmployee(ServiceContext& ctx, const QJsonObject& stored) {
    const QString userId = stored.value(u"user_id"_s).toString();
    if (userId.isEmpty())
        return false;
    const auto user = ctx.users().findById(userId);
    return user && user->isRoot;
}

// The first role whose code matches; an empty id when none does.
QString roleIdOfCode(ServiceContext& ctx, const QString& code) {
    for (const QJsonObject& role : ctx.records().all(collection_names::roles())) {
        if (role.value(u"code"_s).toString() == code)
            return role.value(u"id"_s).toString();
    }
    return {};
}

// Trimmed, without empties or repeats, in first-seen order: [" s1", "s1", "", "s2"] gives s1, s2,
// and a non-array gives an empty list.
QStringList storeIdsOf(const QJsonValue& value) {
    QStringList ids;
    for (const QJsonValue entry : value.toArray()) {
        const QString id = entry.toString().trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Reads and checks the employee fields of a create or update body into `record`.
void applyEmployeeFields(ServiceContext& ctx, const QJsonObject& body, QJsonObject& record,
                         bool creating) {
    FieldErrors errors;
    // On update an absent key keeps the stored value; a present non-string such as a number is a
    // field error, while null clears the field to an empty text.
    for (const QString& key : kTextFields) {
        const QJsonValue value = body.value(key);
        if (value.isUndefined() && !creating)
            continue;
        if (!value.isUndefined() && !value.isNull() && !value.isString()) {
            errors.add(key, u"格式不正确"_s);
            continue;
        }
        record.insert(key, value.toString().trimmed());
    }
    if (body.contains(u"status"_s) || creating)
        record.insert(u"status"_s, employees::normalisedStatus(body.value(u"status"_s).toString()));
    // The primary store is put first into store_ids when missing, but only on create or when the
    // body carries store_ids; an update that changes the primary store alone leaves store_ids as
    // stored.
    if (body.contains(u"store_ids"_s) || creating) {
        QStringList stores = storeIdsOf(body.value(u"store_ids"_s));
        const QString primary = record.value(u"primary_store_id"_s).toString();
        if (!primary.isEmpty() && !stores.contains(primary))
            stores.prepend(primary);
        record.insert(u"store_ids"_s, QJsonArray::fromStringList(stores));
    }
    // Required fields are checked on the merged record, so an update may omit them but may not
    // blank them.
    const auto required = [&](const QString& key, const QString& label) {
        if (record.value(key).toString().isEmpty())
            errors.add(key, label + u"：不能为空"_s);
    };
    required(u"name"_s, u"姓名"_s);
    required(u"phone"_s, u"手机号"_s);
    required(u"department_id"_s, u"部门"_s);
    required(u"role_id"_s, u"角色"_s);
    required(u"primary_store_id"_s, u"主门店"_s);
    const QString gender = record.value(u"gender"_s).toString();
    if (gender != u"male"_s && gender != u"female"_s)
        errors.add(u"gender"_s, u"请选择性别"_s);
    // Eleven digits starting with 1; an empty phone is reported only by the required check above.
    static const QRegularExpression phone(u"^1\\d{10}$"_s);
    if (!record.value(u"phone"_s).toString().isEmpty() &&
        !phone.match(record.value(u"phone"_s).toString()).hasMatch())
        errors.add(u"phone"_s, u"手机号：格式不正确"_s);
    // Empty, or 17 digits followed by a digit or a capital X.
    static const QRegularExpression idCard(u"^(\\d{17}[\\dX])?$"_s);
    if (!idCard.match(record.value(u"id_card"_s).toString()).hasMatch())
        errors.add(u"id_card"_s, u"身份证号：格式不正确"_s);
    if (record.value(u"avatar"_s).toString().size() > kMaxAvatarChars)
        errors.add(u"avatar"_s, u"头像文件过大"_s);
    // One lookup serves all reference checks; every unknown store id adds an error under
    // store_ids.
    const Lookups lookups = registerOf(ctx).lookups();
    if (!record.value(u"department_id"_s).toString().isEmpty() &&
        !lookups.departmentNames.contains(record.value(u"department_id"_s).toString()))
        errors.add(u"department_id"_s, u"部门不存在"_s);
    if (!record.value(u"role_id"_s).toString().isEmpty() &&
        !lookups.roles.contains(record.value(u"role_id"_s).toString()))
        errors.add(u"role_id"_s, u"角色不存在"_s);
    for (const QJsonValue store : record.value(u"store_ids"_s).toArray()) {
        if (!lookups.storeNames.contains(store.toString()))
            errors.add(u"store_ids"_s, u"门店不存在"_s);
    }
    // Field errors are thrown together first, so the phone conflict, which needs a query, is
    // checked only on an otherwise valid record; the record's own id is passed so it does not
    // conflict with itself.
    errors.throwIfAny();
    if (registerOf(ctx).phoneTaken(record.value(u"phone"_s).toString(),
                                   record.value(u"id"_s).toString()))
        throw ApiError::conflict(u"手机号已被其他员工使用"_s);
}

ApiResponse listEmployees(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const EmployeeRegister book = registerOf(ctx);
    const employees::EmployeePage page = book.list(filterOf(request), paging.page, paging.perPage);
    // Lookups are read once for the whole page, while present still queries the account of each
    // row.
    const Lookups lookups = book.lookups();
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = page.total;
    for (const QJsonObject& stored : page.rows)
        slice.rows.append(book.present(stored, lookups));
    return ApiResponse::page(slice);
}

ApiResponse getEmployee(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(presented(ctx, storedEmployee(ctx, request.param(u"id"_s))));
}

ApiResponse createEmployee(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    QJsonObject record;
    applyEmployeeFields(ctx, body, record, true);
    // The number is taken only after validation passed, so a rejected body uses none.
    record.insert(u"employee_no"_s, registerOf(ctx).nextEmployeeNo());
    const QJsonObject saved = ctx.records().insert(employees::collection(), record);
    // 201 with the record as presented, names and account members included.
    return ApiResponse::ok(presented(ctx, saved), 201);
}

void updateAccountFields(ServiceContext& ctx, const Caller& caller, const QJsonObject& record,
                         const QJsonObject& body) {
    // Bodies without these two keys leave the account untouched and need no account permission.
    const bool touchesAccount = body.contains(u"account_status"_s) || body.contains(u"username"_s);
    if (!touchesAccount)
        return;
    if (!caller.holds(u"account.update"_s))
        throw ApiError::forbidden(u"当前账号暂无编辑账号权限"_s);
    const QString userId = record.value(u"user_id"_s).toString();
    if (userId.isEmpty())
        throw ApiError::invalid(u"员工账号不存在"_s);
    if (body.contains(u"account_status"_s)) {
        const QString status = body.value(u"account_status"_s).toString();
        if (status != u"active"_s && status != u"disabled"_s)
            throw ApiError::invalid(u"账号状态不正确"_s);
        // The root account can only stay active.
        if (status == u"disabled"_s && isRootEmployee(ctx, record))
            throw ApiError::conflict(u"企业主账号不能停用"_s);
        ctx.database().run(u"UPDATE users SET status = ?, updated_at = ? WHERE user_id = ?"_s,
                           {status, nowText(), userId});
        // Disabling also ends every open session of the account.
        if (status == u"disabled"_s)
            ctx.database().run(u"DELETE FROM sessions WHERE user_id = ?"_s, {userId});
    }
    if (body.contains(u"username"_s)) {
        const QString username = body.value(u"username"_s).toString().trimmed();
        if (username.isEmpty())
            throw ApiError::invalid(u"请输入登录账号"_s);
        // The account may keep its own name; any other account holding it is a conflict.
        const auto other = ctx.users().findByAccount(username);
        if (other && other->userId != userId)
            throw ApiError::conflict(u"登录账号已存在"_s);
        ctx.database().run(u"UPDATE users SET username = ?, updated_at = ? WHERE user_id = ?"_s,
                           {username, nowText(), userId});
    }
}

ApiResponse updateEmployee(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    QJsonObject record = storedEmployee(ctx, request.param(u"id"_s));
    const QJsonObject body = request.jsonObject();
    // A body holding account_status alone skips the employee fields and the employee.update check,
    // so a caller with account.update only can enable or disable an account; the route lets either
    // code in.
    const bool onlyAccount = body.size() == 1 && body.contains(u"account_status"_s);
    if (!onlyAccount) {
        if (!caller.holds(u"employee.update"_s))
            throw ApiError::forbidden(u"当前账号暂无编辑员工权限"_s);
        const QStringList before = storeIdsOf(record.value(u"store_ids"_s));
        const QString primaryBefore = record.value(u"primary_store_id"_s).toString();
        applyEmployeeFields(ctx, body, record, false);
        const QStringList after = storeIdsOf(record.value(u"store_ids"_s));
        // Stores are compared as sets, so reordering store_ids is no change, but a new primary
        // store is.
        const bool storesChanged = QSet<QString>(before.cbegin(), before.cend()) !=
                                       QSet<QString>(after.cbegin(), after.cend()) ||
                                   primaryBefore != record.value(u"primary_store_id"_s).toString();
        if (storesChanged && !caller.holds(u"store.assign_employee"_s))
            throw ApiError::forbidden(u"当前账号暂无调整员工门店权限"_s);
    }
    // Runs after the employee fields passed, so a rejected field body changes no account; the
    // record is then saved even when only the account changed.
    updateAccountFields(ctx, caller, record, body);
    const QJsonObject saved =
        ctx.records().update(employees::collection(), request.param(u"id"_s), record);
    // The account follows the employee's name, role and primary store.
    if (const QString userId = saved.value(u"user_id"_s).toString();
        !userId.isEmpty() && !onlyAccount && !isRootEmployee(ctx, saved)) {
        // Skipped for the root account, whose users row keeps its own name, role and store, and
        // for account-only bodies.
        ctx.database().run(
            u"UPDATE users SET real_name = ?, role_id = ?, store_id = ?, updated_at = ? "
            "WHERE user_id = ?"_s,
            {saved.value(u"name"_s).toString(), saved.value(u"role_id"_s).toString(),
             saved.value(u"primary_store_id"_s).toString(), nowText(), userId});
    }
    return ApiResponse::ok(presented(ctx, saved));
}

ApiResponse deleteEmployee(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject record = storedEmployee(ctx, request.param(u"id"_s));
    if (isRootEmployee(ctx, record))
        throw ApiError::conflict(u"企业主账号不能删除"_s);
    if (const QString userId = record.value(u"user_id"_s).toString(); !userId.isEmpty()) {
        // The account stays for the records it signed, but can no longer sign in.
        ctx.database().run(
            u"UPDATE users SET status = 'disabled', updated_at = ? "
            "WHERE user_id = ?"_s,
            {nowText(), userId});
        ctx.database().run(u"DELETE FROM sessions WHERE user_id = ?"_s, {userId});
    }
    // Removed last, after the account is disabled and signed out.
    ctx.records().remove(employees::collection(), request.param(u"id"_s));
    return ApiResponse::noContent();
}

// 12 characters with upper- and lower-case letters and digits, from the system's generator.
QString initialPassword() {
    // The letter sets leave out I, O, l and o and the digits leave out 0 and 1, which read alike.
    static const QString upper = u"ABCDEFGHJKLMNPQRSTUVWXYZ"_s;
    static const QString lower = u"abcdefghijkmnpqrstuvwxyz"_s;
    static const QString digits = u"23456789"_s;
    const QString all = upper + lower + digits;
    QRandomGenerator* random = QRandomGenerator::system();
    QString password;
    // One character of each class first, so the password always passes isAcceptablePassword's
    // class tests, and its length of 12 is within 8 to 72.
    password += upper.at(random->bounded(upper.size()));
    password += lower.at(random->bounded(lower.size()));
    password += digits.at(random->bounded(digits.size()));
    while (password.size() < 12)
        password += all.at(random->bounded(all.size()));
    // Fisher–Yates shuffle: bounded(i + 1) picks from 0 to i, so the three guaranteed characters
    // end up at random places.
    for (qsizetype i = password.size() - 1; i > 0; --i)
        std::swap(password[i], password[random->bounded(i + 1)]);
    return password;
}

QString callerStoreId(ServiceContext& ctx, const Caller& caller) {
    const auto user = ctx.users().findById(caller.userId);
    // Empty when the caller's account is gone; storeIdsOf never holds an empty id, so such a
    // caller then fails the own-store test.
    return user ? user->storeId : QString();
}

ApiResponse createAccount(ServiceContext& ctx, const ApiRequest& request) {
    const Caller& caller = request.signedIn();
    QJsonObject record = storedEmployee(ctx, request.param(u"id"_s));
    // Callers reach this route with account.create or account.create_store; without the first, the
    // employee's store_ids must hold the caller's store.
    if (!caller.holds(u"account.create"_s)) {
        // A store manager may open accounts for the employees of the own store only.
        const QStringList stores = storeIdsOf(record.value(u"store_ids"_s));
        if (!stores.contains(callerStoreId(ctx, caller)))
            throw ApiError::forbidden(u"只能为本店员工开通账号"_s);
    }
    // A user_id whose account no longer exists does not block a new account.
    if (!record.value(u"user_id"_s).toString().isEmpty() &&
        ctx.users().findById(record.value(u"user_id"_s).toString()))
        throw ApiError::conflict(u"该员工已开通账号"_s);
    const QString phone = record.value(u"phone"_s).toString();
    // The phone is the login name; when it is empty or already an account's login, the employee
    // number in lower case is tried, so E00042 becomes e00042.
    QString username = phone;
    if (username.isEmpty() || ctx.users().findByAccount(username))
        username = record.value(u"employee_no"_s).toString().toLower();
    if (username.isEmpty() || ctx.users().findByAccount(username))
        throw ApiError::conflict(u"无法生成唯一的登录账号"_s);
    const QString password = initialPassword();
    UserAccount account;
    account.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    account.username = username;
    // The phone is kept on the account only when no existing account answers to it; this runs
    // before the insert, so an account named by its phone also keeps it.
    account.phone = ctx.users().findByAccount(phone) ? QString() : phone;
    account.passwordHash = ctx.hasher().hash(password);
    account.realName = record.value(u"name"_s).toString();
    account.roleId = record.value(u"role_id"_s).toString();
    account.storeId = record.value(u"primary_store_id"_s).toString();
    account.employeeId = record.value(u"id"_s).toString();
    ctx.users().insert(account);
    // The new user_id is written back to the employee, linking record and account both ways.
    record.insert(u"user_id"_s, account.userId);
    ctx.records().update(employees::collection(), account.employeeId, record);
    // The initial password is answered once and kept nowhere but in its hash.
    return ApiResponse::ok(QJsonObject{{u"user_id"_s, account.userId},
                                       {u"username"_s, username},
                                       {u"password"_s, password},
                                       {u"status"_s, account.status}});
}

bool isAcceptablePassword(const QString& password) {
    static const QRegularExpression upper(u"[A-Z]"_s), lower(u"[a-z]"_s), digit(u"\\d"_s);
    // 8 to 72 characters with at least one ASCII capital, small letter and digit; other characters
    // are allowed.
    return password.size() >= 8 && password.size() <= 72 && upper.match(password).hasMatch() &&
           lower.match(password).hasMatch() && digit.match(password).hasMatch();
}

ApiResponse resetPassword(ServiceContext& ctx, const ApiRequest& request) {
    // The id is a user id, not an employee id, as the route path users/{id} shows.
    const QString userId = request.param(u"id"_s);
    const auto user = ctx.users().findById(userId);
    if (!user)
        throw ApiError::notFound(u"员工账号不存在"_s);
    const QJsonValue value = request.jsonObject().value(u"new_password"_s);
    // A missing or non-string new_password is rejected with the same message as a weak one.
    if (!value.isString() || !isAcceptablePassword(value.toString()))
        throw ApiError::invalid(u"新密码需为 8-72 位，并包含大小写字母和数字"_s);
    ctx.users().setPasswordHash(userId, ctx.hasher().hash(value.toString()));
    // Sessions opened with the old password end with it.
    ctx.database().run(u"DELETE FROM sessions WHERE user_id = ?"_s, {userId});
    return ApiResponse::ok(QJsonObject{});
}

ApiResponse changeAdministrator(ServiceContext& ctx, const ApiRequest& request, bool grant) {
    QJsonObject record = storedEmployee(ctx, request.param(u"id"_s));
    if (isRootEmployee(ctx, record))
        throw ApiError::conflict(u"企业主账号的管理员权限不能调整"_s);
    const QString adminRole = roleIdOfCode(ctx, u"admin"_s);
    if (grant) {
        // previous_role_id is written only when the role changes, so granting twice keeps the
        // first role: r-sales becomes admin with previous r-sales, and revoking then restores
        // r-sales.
        if (record.value(u"role_id"_s).toString() != adminRole)
            record.insert(u"previous_role_id"_s, record.value(u"role_id"_s));
        record.insert(u"role_id"_s, adminRole);
    } else {
        QString previous = record.value(u"previous_role_id"_s).toString();
        // Without a stored earlier role, or when that role is admin itself, revoking falls back to
        // the staff role.
        if (previous.isEmpty() || previous == adminRole)
            previous = roleIdOfCode(ctx, u"staff"_s);
        record.insert(u"role_id"_s, previous);
        record.remove(u"previous_role_id"_s);
    }
    ctx.records().update(employees::collection(), record.value(u"id"_s).toString(), record);
    // The account's role follows; a record without an account changes only itself.
    if (const QString userId = record.value(u"user_id"_s).toString(); !userId.isEmpty())
        ctx.database().run(u"UPDATE users SET role_id = ?, updated_at = ? WHERE user_id = ?"_s,
                           {record.value(u"role_id"_s).toString(), nowText(), userId});
    return ApiResponse::ok(QJsonObject{});
}

ApiResponse setAdmin(ServiceContext& ctx, const ApiRequest& request) {
    return changeAdministrator(ctx, request, true);
}

ApiResponse revokeAdmin(ServiceContext& ctx, const ApiRequest& request) {
    return changeAdministrator(ctx, request, false);
}

// --- organisation lists

bool includesInactive(const ApiRequest& request) {
    return request.queryValue(u"include_inactive"_s) == u"true"_s;
}

// Every store in its sort order, optionally only those of one status ("active" when unset).
ApiResponse listStores(ServiceContext& ctx, const ApiRequest& request) {
    const QString status = request.queryValue(u"status"_s).trimmed();
    QList<QJsonObject> all = ctx.records().all(collection_names::stores());
    // Stable, so stores with equal sort keep the record store's order; a missing sort counts as 0.
    std::stable_sort(all.begin(), all.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"sort"_s).toInt() < b.value(u"sort"_s).toInt();
    });
    QJsonArray stores;
    for (QJsonObject store : all) {
        // With no status in the query every store is listed; a store without a status counts as
        // active.
        if (!status.isEmpty() && store.value(u"status"_s).toString(u"active"_s) != status)
            continue;
        // store_id mirrors id for the client.
        store.insert(u"store_id"_s, store.value(u"id"_s));
        stores.append(store);
    }
    return ApiResponse::ok(stores);
}

ApiResponse listDepartments(ServiceContext& ctx, const ApiRequest& request) {
    const bool inactive = includesInactive(request);
    QHash<QString, QJsonObject> byId;
    QStringList order;
    // Inactive departments are left out unless include_inactive is exactly "true".
    for (QJsonObject department : ctx.records().all(employees::departmentsCollection())) {
        if (!inactive && department.value(u"status"_s).toString() == u"inactive"_s)
            continue;
        department.insert(u"department_id"_s, department.value(u"id"_s));
        order.append(department.value(u"id"_s).toString());
        byId.insert(order.last(), department);
    }
    // Children first into their parents, deepest last: the demo keeps two levels.
    QJsonArray roots;
    QHash<QString, QJsonArray> children;
    // First pass: every department whose parent is listed goes into its parent's children, in
    // record order.
    for (const QString& id : order) {
        const QString parent = byId.value(id).value(u"parent_id"_s).toString();
        if (!parent.isEmpty() && byId.contains(parent))
            children[parent].append(byId.value(id));
    }
    // Second pass: departments without a listed parent, including those whose parent is missing or
    // was filtered out as inactive, become roots with their children. The children are the records
    // as read, without a children member of their own.
    for (const QString& id : order) {
        QJsonObject department = byId.value(id);
        const QString parent = department.value(u"parent_id"_s).toString();
        if (!parent.isEmpty() && byId.contains(parent))
            continue;
        department.insert(u"children"_s, children.value(id));
        roots.append(department);
    }
    return ApiResponse::ok(roots);
}

ApiResponse listRoles(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QList<QJsonObject> all = ctx.records().all(collection_names::roles());
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = all.size();
    // Paged in memory: page 2 with 10 per page takes indexes 10 to 19; a page past the end has no
    // rows but keeps the total.
    const qsizetype first = qsizetype(paging.page - 1) * paging.perPage;
    for (qsizetype i = first; i < all.size() && i < first + paging.perPage; ++i) {
        QJsonObject role = all.at(i);
        role.insert(u"role_id"_s, role.value(u"id"_s));
        role.insert(u"role_code"_s, role.value(u"code"_s));
        role.insert(u"role_name"_s, role.value(u"name"_s));
        slice.rows.append(role);
    }
    return ApiResponse::page(slice);
}

// Signed-in access with any one of the given permission codes.
RouteOptions needs(const QStringList& codes) {
    return {.access = Access::SignedIn, .anyPermission = codes};
}

}  // namespace

void registerEmployeeRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    // Each endpoint is bound to ctx before it goes to the router.
    const auto add = [&](HttpMethod method, const QString& path, Endpoint endpoint,
                         const QStringList& codes) {
        router.add(method, path, bindEndpoint(ctx, endpoint), needs(codes));
    };
    // Every signed-in user reads the register: the customer, order and tour forms choose
    // owners, handlers and leaders from it.
    add(HttpMethod::Get, u"employees"_s, listEmployees, {});
    add(HttpMethod::Get, u"employees/{id}"_s, getEmployee, {});
    add(HttpMethod::Post, u"employees"_s, createEmployee, {u"employee.create"_s});
    // Either code opens the route; updateEmployee checks which one the body needs.
    add(HttpMethod::Put, u"employees/{id}"_s, updateEmployee,
        {u"employee.update"_s, u"account.update"_s});
    add(HttpMethod::Delete, u"employees/{id}"_s, deleteEmployee, {u"employee.delete"_s});
    // account.create_store lets the caller in, and createAccount then limits it to employees of
    // the caller's store.
    add(HttpMethod::Post, u"employees/{id}/create-account"_s, createAccount,
        {u"account.create"_s, u"account.create_store"_s});
    add(HttpMethod::Post, u"users/{id}/reset-password"_s, resetPassword,
        {u"account.reset_password"_s});
    add(HttpMethod::Post, u"employees/{id}/set-admin"_s, setAdmin, {u"account.update"_s});
    add(HttpMethod::Post, u"employees/{id}/revoke-admin"_s, revokeAdmin, {u"account.update"_s});
    add(HttpMethod::Get, u"stores"_s, listStores, {});
    add(HttpMethod::Get, u"departments"_s, listDepartments, {});
    add(HttpMethod::Get, u"roles"_s, listRoles, {});
    // The workbook routes are registered after these.
    registerEmployeeWorkbookRoutes(ctx);
}

}  // namespace xianyue::service
