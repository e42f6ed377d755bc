#pragma once

#include "client/core/api/api_address.h"
#include "client/core/window/store_registry.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::marketing {

struct RedeemOutcome {
    bool success = false;
    QString message;
    QList<QJsonObject> records;  // the customer's reloaded records after a redemption
};

struct ServicePage {
    QList<QJsonObject> data;
    qint64 total = 0;
};

// The window's store of customer benefits (store id "marketing"): the benefit records of the
// customers shown so far, and every call of the coupon page, so that views never talk HTTP.
class MarketingStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit MarketingStore(core::WindowContext& context);

    void reset() override;

    // The module's sample records until customers' own records replace them.
    const QList<QJsonObject>& customerCoupons() const { return m_customerCoupons; }

    // GET coupon-records/issue and /usage (500 each, in parallel) for one customer; replaces
    // that customer's records (issue records first) and gives them. An empty id gives nothing
    // without a request.
    QCoro::Task<QList<QJsonObject>> loadCustomerCouponRecords(QString customerId);
    // Redeems a gift issue of the store; refusals come back as a failed outcome without a request,
    // service failures are thrown.
    QCoro::Task<RedeemOutcome> redeemGiftRecord(QString recordId);
    // A copy of the record replaces the one with the same id, else goes first.
    void saveCustomerCoupon(const QJsonObject& record);

    // --- the coupon page
    QCoro::Task<ServicePage> loadPage(QString path, core::QueryItems query);
    QCoro::Task<QJsonObject> loadSummary();
    QCoro::Task<QJsonObject> loadRecord(QString path);
    // POST `path` (create) or PUT `path`/{id} (update).
    QCoro::Task<void> save(QString path, QString id, QJsonObject body);
    QCoro::Task<void> remove(QString path);
    QCoro::Task<void> post(QString path, QJsonObject body);

    static QString redeemForbiddenText() { return QStringLiteral("当前账号暂无核销权限"); }

    // --- marketing events (implemented in marketing_store_activities.cpp)
    // Every page of events (500 each) as list rows.
    QCoro::Task<QList<QJsonObject>> loadActivities();
    QCoro::Task<QJsonObject> loadActivity(QString id);
    // POST (empty id) or PUT; gives the saved event.
    QCoro::Task<QJsonObject> saveActivity(QString id, QJsonObject body);
    QCoro::Task<void> deleteActivity(QString id);
    QCoro::Task<QList<QJsonObject>> loadActivityProducts(QString id);
    QCoro::Task<void> addActivityProduct(QString id, QString productId, double price, int sort);
    QCoro::Task<void> removeActivityProduct(QString id, QString productId);
    QCoro::Task<QJsonObject> loadActivityStats(QString id);
    // One page of invitations with the page's query (page, per_page, filters).
    QCoro::Task<ServicePage> loadInvitationPage(QString id, core::QueryItems query);
    // Every page of invitations matching `filters` (pages of 500).
    QCoro::Task<QList<QJsonObject>> loadAllInvitations(QString id, core::QueryItems filters);
    QCoro::Task<QList<QJsonObject>> inviteCustomers(QString id, QJsonObject body);
    QCoro::Task<void> inviteWalkIn(QString id, QJsonObject body);
    QCoro::Task<void> updateInvitation(QString invitationId, QJsonObject body);
    QCoro::Task<void> deleteInvitation(QString invitationId);
    // The customer ids of every page of the event's orders.
    QCoro::Task<QStringList> loadActivityOrderCustomers(QString id);
    // The first 500 tour products; active employees ({user_id, name}).
    QCoro::Task<QList<QJsonObject>> loadActivityRoutes();
    QCoro::Task<QList<QJsonObject>> loadActiveEmployees();

Q_SIGNALS:
    void customerCouponsChanged();

private:
    core::WindowContext& m_context;
    QList<QJsonObject> m_customerCoupons;
};

}  // namespace xianyue::marketing
