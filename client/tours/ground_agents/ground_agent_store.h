#pragma once

#include "client/core/window/store_registry.h"
#include "client/tours/ground_agents/ground_agent_record.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::tours::ground_agents {

// The window's supplier register (store id "ground-agent"): every supplier of the service, read
// page by page, and the saves of suppliers with their bank accounts.
class GroundAgentStore : public core::ClientStore {
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;

    explicit GroundAgentStore(core::WindowContext& context);

    void reset() override;

    const QList<GroundAgent>& items() const { return items_; }
    qint64 total() const { return total_; }
    bool isLoaded() const { return loaded_; }
    std::optional<GroundAgent> getByID(const QString& id) const;

    // Reads every page (100 a page) with the query; nothing when loaded, not forced and without
    // query keys.
    QCoro::Task<void> load(QList<std::pair<QString, QString>> query = {}, bool force = false);
    // The supplier and, when `withAccounts`, its accounts. A 503 on the accounts leaves the
    // supplier without accounts (and `accountsLoaded` false); other failures fail.
    QCoro::Task<GroundAgent> loadDetail(QString id, bool withAccounts = true);
    // Creates or updates the supplier; `manageAccounts` false leaves the accounts alone.
    QCoro::Task<GroundAgent> save(GroundAgent agent, bool manageAccounts = true);
    // Brings the saved accounts in line with the form (see the .cpp for the rules).
    QCoro::Task<void> syncBankAccounts(QString id, GroundAgent form);
    QCoro::Task<void> remove(QString id);

Q_SIGNALS:
    void itemsChanged();

private:
    void upsert(const GroundAgent& agent);

    core::ApiClient& api_;
    QList<GroundAgent> items_;
    qint64 total_ = 0;
    bool loaded_ = false;
};

}  // namespace xianyue::tours::ground_agents
