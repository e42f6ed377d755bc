/*
 * Pure rules for leave quotas, with no state and no service calls. Rows from the service become
 * LeaveQuota and QuotaUser values, and the list filters become query pairs. The quota form's draft
 * is written to and restored from JSON and checked before saving. The draft's JSON uses the same
 * user_id and real_name keys that quotaUserFromService reads, so its users survive the round trip.
 */
#include "client/office/leave_quota.h"

#include "client/core/access/current_user.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace json = core::json;

QStringList leaveTypeCodes() {
    return {u"annual"_s, u"sick"_s, u"personal"_s, u"maternity"_s, u"other"_s};
}

QString leaveTypeLabel(const QString& type) {
    if (type == u"annual")
        return u"年假"_s;
    if (type == u"sick")
        return u"病假"_s;
    if (type == u"personal")
        return u"事假"_s;
    if (type == u"maternity")
        return u"产假"_s;
    if (type == u"other")
        return u"其他"_s;
    return u"其他假期"_s;
}

std::optional<LeaveQuota> leaveQuotaFromService(const QJsonObject& object, const QString& ownId,
                                                const QString& ownName) {
    LeaveQuota quota;
    // quota_id is tried before id; a row with neither yields no quota.
    quota.id = json::firstText(object, {u"quota_id", u"id"});
    if (quota.id.isEmpty())
        return std::nullopt;
    quota.userId = json::firstText(object, {u"user_id"});
    quota.userName = json::firstText(object, {u"user_name"});
    // On the signed-in user's own row, a non-blank ownName replaces the service's name, trimmed.
    // An empty ownId turns this off.
    if (!ownId.isEmpty() && quota.userId == ownId && !ownName.trimmed().isEmpty())
        quota.userName = ownName.trimmed();
    if (quota.userName.isEmpty())
        quota.userName = u"未命名员工"_s;
    // A missing or unreadable year or day count becomes 0. remainingDays is taken as sent, not
    // computed from the other counts.
    quota.year = int(json::toInteger(object.value(u"year"_s)).value_or(0));
    quota.type = json::firstText(object, {u"type"});
    const auto days = [&object](const QString& key) {
        return json::toNumber(object.value(key)).value_or(0);
    };
    quota.totalDays = days(u"total_days"_s);
    quota.usedDays = days(u"used_days"_s);
    quota.reservedDays = days(u"reserved_days"_s);
    quota.remainingDays = days(u"remaining_days"_s);
    return quota;
}

std::optional<QuotaUser> quotaUserFromService(const QJsonObject& object) {
    QuotaUser user;
    user.id = json::firstText(object, {u"user_id", u"id"});
    if (user.id.isEmpty())
        return std::nullopt;
    // Tries real_name, then employee_name, then username, with a placeholder when none is found.
    user.name =
        json::firstText(object, {u"real_name", u"employee_name", u"username"}, u"未命名员工"_s);
    return user;
}

bool isLeaveAdministrator(const core::CurrentUser& user) {
    return user.is_root || user.role_code == u"admin";
}

QList<std::pair<QString, QString>> LeaveQuotaQuery::items() const {
    QList<std::pair<QString, QString>> items{{u"page"_s, QString::number(page)},
                                             {u"per_page"_s, QString::number(perPage)}};
    // Example: page 2, perPage 20, year 0, type "all" and no userId give only page=2 and
    // per_page=20.
    if (year > 0)
        items.append({u"year"_s, QString::number(year)});
    if (!type.isEmpty() && type != u"all")
        items.append({u"type"_s, type});
    if (!userId.isEmpty())
        items.append({u"user_id"_s, userId});
    return items;
}

QString quotaListUserId(const QString& tab, bool administrator, const QString& ownId,
                        const QString& chosenId) {
    // Example: a non-administrator on the all tab still gets ownId. An administrator on the all
    // tab with no chosen employee gets an empty id, which LeaveQuotaQuery leaves out, so everyone
    // is listed.
    if (!administrator || tab != u"all")
        return ownId;
    return chosenId;
}

QJsonObject LeaveQuotaDraft::toJson() const {
    QJsonArray list;
    for (const QuotaUser& user : users)
        list.append(QJsonObject{{u"user_id"_s, user.id}, {u"real_name"_s, user.name}});
    return {{u"mode"_s, mode},
            {u"users"_s, list},
            {u"year"_s, year},
            {u"type"_s, type},
            {u"total_days"_s, totalDays},
            {u"used_days"_s, usedDays},
            {u"reserved_days"_s, reservedDays},
            {u"quota_id"_s, quotaId}};
}

LeaveQuotaDraft LeaveQuotaDraft::fromJson(const QJsonObject& object) {
    LeaveQuotaDraft draft;
    draft.mode = json::firstText(object, {u"mode"}, u"create"_s);
    for (const QJsonValue& entry : json::toArray(object.value(u"users"_s))) {
        // Entries without a user id are dropped.
        if (auto user = quotaUserFromService(json::toObject(entry)))
            draft.users.append(*user);
    }
    draft.year = int(json::toInteger(object.value(u"year"_s)).value_or(0));
    draft.type = json::firstText(object, {u"type"}, u"annual"_s);
    // A missing total becomes -1, not the struct's 10, so leaveQuotaDraftRefusal refuses the
    // restored draft until a total is entered.
    draft.totalDays = json::toNumber(object.value(u"total_days"_s)).value_or(-1);
    draft.usedDays = json::toNumber(object.value(u"used_days"_s)).value_or(0);
    draft.reservedDays = json::toNumber(object.value(u"reserved_days"_s)).value_or(0);
    draft.quotaId = json::firstText(object, {u"quota_id"});
    return draft;
}

QString leaveQuotaFormTitle(const QString& mode) {
    if (mode == u"edit")
        return u"编辑配额"_s;
    if (mode == u"batch")
        return u"批量设置"_s;
    if (mode == u"generate")
        return u"自动生成"_s;
    // Any mode other than edit, batch or generate, including an empty one, gets the create title.
    return u"新增配额"_s;
}

std::optional<QString> leaveQuotaDraftRefusal(const LeaveQuotaDraft& draft) {
    if (draft.users.isEmpty())
        return u"请选择员工"_s;
    if (draft.year < 1 || draft.year > 9999)
        return u"请输入有效年份"_s;
    // Generating needs at least 0.1 days; the other modes accept 0.
    const double minimum = draft.mode == u"generate" ? 0.1 : 0;
    // isfinite also refuses NaN, which would pass every comparison below.
    if (!std::isfinite(draft.totalDays) || draft.totalDays < minimum || draft.totalDays > 9999.9)
        return u"请输入有效的总额度"_s;
    // Example: used 3.5 and reserved 1.5 accept a total of 5 but refuse 4.9. The 1e-9 keeps
    // floating-point rounding in the sums from refusing an exact match.
    if (draft.mode == u"edit" && draft.totalDays + 1e-9 < draft.usedDays + draft.reservedDays)
        return u"总额度不能小于已用与预占天数之和"_s;
    return std::nullopt;
}

}  // namespace xianyue::office
