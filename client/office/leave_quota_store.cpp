/*
 * Turns each leave-quota action into one request on the window's API client and reads its answer.
 * The store keeps no state of its own, which is why reset does nothing. list is the only call that
 * reads other state: it takes the signed-in user from the session store so that the user's own
 * rows carry their name.
 */
#include "client/office/leave_quota_store.h"

#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/office/office_api.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace json = core::json;

LeaveQuotaStore::LeaveQuotaStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"leave-quota"_s), m_context(context) {}

QCoro::Task<LeaveQuotaPage> LeaveQuotaStore::list(LeaveQuotaQuery query) {
    auto action = beginAction();
    // Read before the await, so it reflects the session at the time of the call.
    const core::CurrentUser user = m_context.store<core::SessionStore>().user();
    const QJsonValue answer =
        co_await m_context.api().json(u"leave-quotas"_s, getWith(query.items()));
    const PageAnswer page = pageOf(answer);
    LeaveQuotaPage result;
    result.total = page.total;
    // Rows without an id are dropped, so quotas may hold fewer entries than page.rows while total
    // stays the service's count.
    for (const QJsonValue& row : page.rows) {
        if (auto quota = leaveQuotaFromService(json::toObject(row), user.user_id, user.name))
            result.quotas.append(*quota);
    }
    co_return result;
}

QCoro::Task<QuotaUserPage> LeaveQuotaStore::users(int page, QString keyword) {
    auto action = beginAction();
    // A page below 1 is sent as 1.
    QueryPairs query{{u"page"_s, QString::number(std::max(1, page))},
                     {u"per_page"_s, u"20"_s},
                     {u"status"_s, u"active"_s}};
    if (const QString trimmed = keyword.trimmed(); !trimmed.isEmpty())
        query.insert(2, {u"keyword"_s, trimmed});
    const QJsonValue answer = co_await m_context.api().json(u"users"_s, getWith(query));
    const PageAnswer rows = pageOf(answer);
    QuotaUserPage result;
    result.total = rows.total;
    for (const QJsonValue& row : rows.rows) {
        if (auto user = quotaUserFromService(json::toObject(row)))
            result.users.append(*user);
    }
    co_return result;
}

QCoro::Task<void> LeaveQuotaStore::save(QString userId, int year, QString type, double totalDays) {
    auto action = beginAction();
    const QJsonObject body{
        {u"user_id"_s, userId}, {u"year"_s, year}, {u"type"_s, type}, {u"total_days"_s, totalDays}};
    co_await m_context.api().json(u"leave-quotas"_s, sendJson("PUT", body));
}

QCoro::Task<BatchQuotaResult> LeaveQuotaStore::saveBatch(QStringList userIds, int year,
                                                         QString type, double totalDays) {
    auto action = beginAction();
    const QJsonObject body{{u"user_ids"_s, QJsonArray::fromStringList(userIds)},
                           {u"year"_s, year},
                           {u"type"_s, type},
                           {u"total_days"_s, totalDays}};
    const QJsonValue answer =
        co_await m_context.api().json(u"leave-quotas/batch"_s, sendJson("PUT", body));
    const QJsonObject object = json::toObject(answer);
    // A missing count reads as 0.
    co_return BatchQuotaResult{int(json::toInteger(object.value(u"created"_s)).value_or(0)),
                               int(json::toInteger(object.value(u"updated"_s)).value_or(0))};
}

QCoro::Task<void> LeaveQuotaStore::autoGenerate(QString userId, int year, double days) {
    auto action = beginAction();
    const QJsonObject body{{u"user_id"_s, userId}, {u"year"_s, year}, {u"days"_s, days}};
    // Sends the count under the key days, not total_days as save and saveBatch do.
    co_await m_context.api().json(u"leave-quotas/auto-generate"_s, sendJson("POST", body));
}

QCoro::Task<void> LeaveQuotaStore::remove(QString quotaId) {
    auto action = beginAction();
    const QString path = core::apiPath({u"leave-quotas", quotaId});
    // DELETE with no body; the quota is named only by the path.
    co_await m_context.api().json(path, bareRequest("DELETE"));
}

}  // namespace xianyue::office
