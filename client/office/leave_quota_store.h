#pragma once

#include "client/core/window/store_registry.h"
#include "client/office/leave_quota.h"

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::office {

struct LeaveQuotaPage {
    QList<LeaveQuota> quotas;
    qint64 total = 0;
};

struct QuotaUserPage {
    QList<QuotaUser> users;
    qint64 total = 0;
};

struct BatchQuotaResult {
    int created = 0;
    int updated = 0;
};

// The window's leave quotas (store id "leave-quota"): every call of the quota endpoints and the
// user picker's search.
class LeaveQuotaStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit LeaveQuotaStore(core::WindowContext& context);

    void reset() override {}

    QCoro::Task<LeaveQuotaPage> list(LeaveQuotaQuery query);
    // 20 active users a page, matching the keyword.
    QCoro::Task<QuotaUserPage> users(int page, QString keyword);
    QCoro::Task<void> save(QString userId, int year, QString type, double totalDays);
    QCoro::Task<BatchQuotaResult> saveBatch(QStringList userIds, int year, QString type,
                                            double totalDays);
    QCoro::Task<void> autoGenerate(QString userId, int year, double days);
    QCoro::Task<void> remove(QString quotaId);

private:
    core::WindowContext& m_context;
};

}  // namespace xianyue::office
