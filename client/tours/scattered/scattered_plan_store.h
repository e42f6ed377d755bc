#pragma once

#include "client/core/window/store_registry.h"
#include "client/tours/scattered/scattered_plan_record.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::tours::scattered {

// The filters and page of the plan list, as the service is asked for them.
struct PlanQuery {
    int page = 1;
    int perPage = 10;
    QString keyword;
    QString customerName;
    QString storeName;  // "all" or empty: every store
    QString departureDate;
    QString planStatus;  // "all" or empty: every status

    QList<std::pair<QString, QString>> queryItems() const;
    bool operator==(const PlanQuery&) const = default;
};

// What a decision ended with: the merged plan on success, the message either way.
struct PlanDecision {
    bool success = false;
    QString message;
    std::optional<ScatteredPlan> plan;
};

// The window's scattered-tour plans (store id "scattered-tour"): the page of plans the list
// shows, paged and filtered on the service, their details and the two decisions.
class ScatteredTourStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit ScatteredTourStore(core::WindowContext& context);

    void reset() override;

    const QList<ScatteredPlan>& items() const { return items_; }
    qint64 total() const { return total_; }
    bool isLoaded() const { return loaded_; }
    std::optional<ScatteredPlan> getByOrderID(const QString& orderId) const;

    // Nothing when loaded, not forced and without a query; otherwise the page the query names.
    // Only the newest load is applied: an older answer gives false.
    QCoro::Task<bool> load(std::optional<PlanQuery> query = std::nullopt, bool force = false);
    QCoro::Task<ScatteredPlan> loadDetail(QString orderId);
    // Every plan the query's filters pass, read page by page (for the export).
    QCoro::Task<QList<ScatteredPlan>> loadAll(PlanQuery query);
    // The names of the user's current stores, for the store filter.
    QCoro::Task<QStringList> loadStoreNames();
    // Days must be a whole number from 1 to 365 (else a failure without a request).
    QCoro::Task<PlanDecision> confirm(QString orderId, std::optional<double> days, QString remark);
    QCoro::Task<PlanDecision> reject(QString orderId, QString remark);

Q_SIGNALS:
    void itemsChanged();

private:
    ScatteredPlan merge(const ScatteredPlan& plan);

    core::ApiClient& api_;
    QList<ScatteredPlan> items_;
    PlanQuery lastQuery_;
    qint64 total_ = 0;
    bool loaded_ = false;
    quint64 sequence_ = 0;
};

}  // namespace xianyue::tours::scattered
