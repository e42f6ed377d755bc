/*
 * Helpers the office routes share: who counts as an administrator, how a user's display name is
 * chosen, which quota type a leave kind draws on, and how many days leave requests take from a
 * quota.
 */
#include "service/office/office_data.h"

#include "service/auth/user_store.h"
#include "service/finance/finance_data.h"
#include "service/http/api_request.h"
#include "service/service_context.h"
#include "service/storage/record_store.h"

using namespace Qt::StringLiterals;

namespace xianyue::service::office {

bool isAdministrator(const Caller& caller) {
    return caller.isRoot || caller.roleCode == u"admin"_s;
}

QString userName(const ServiceContext& ctx, const QString& userId) {
    const auto account = ctx.users().findById(userId);
    if (!account)
        return {};
    // An unknown id gives an empty name. A blank real name falls back to the username.
    return account->realName.trimmed().isEmpty() ? account->username : account->realName;
}

QString callerName(const ServiceContext& ctx, const Caller& caller) {
    return userName(ctx, caller.userId);
}

// The Chinese label and the English code both map to the same type. Anything else, including an
// empty string, maps to "other".
QString quotaTypeOfLeave(const QString& leaveKind) {
    const QString kind = leaveKind.trimmed();
    if (kind == u"年假"_s || kind == u"annual"_s)
        return u"annual"_s;
    if (kind == u"病假"_s || kind == u"sick"_s)
        return u"sick"_s;
    if (kind == u"事假"_s || kind == u"personal"_s)
        return u"personal"_s;
    if (kind == u"产假"_s || kind == u"maternity"_s)
        return u"maternity"_s;
    return u"other"_s;
}

// Scans every approval request on each call and counts only those with type_code "leave". The year
// is the first four characters of content.start_date. Approved days add to used, pending days to
// reserved, and other statuses are ignored; for example, an approved 1.5 and a pending 2 give used
// 1.5 and reserved 2.
LeaveUse leaveUse(const ServiceContext& ctx, const QString& userId, int year, const QString& type) {
    LeaveUse use;
    for (const QJsonObject& request : ctx.records().all(approvalRequestsCollection())) {
        if (finance::text(request, u"type_code"_s) != u"leave"_s)
            continue;
        const QJsonObject content = request.value(u"content"_s).toObject();
        const QString applicant = finance::text(content, u"applicant_id"_s).isEmpty()
                                      ? finance::text(request, u"applicant_id"_s)
                                      : finance::text(content, u"applicant_id"_s);
        if (applicant != userId ||
            finance::text(content, u"start_date"_s).left(4).toInt() != year ||
            quotaTypeOfLeave(finance::text(content, u"leave_type"_s)) != type)
            continue;
        const double days = finance::number(content, u"leave_days"_s);
        const QString status = finance::text(request, u"status"_s);
        if (status == u"approved"_s)
            use.used += days;
        else if (status == u"pending"_s)
            use.reserved += days;
    }
    return use;
}

}  // namespace xianyue::service::office
