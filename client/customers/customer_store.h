#pragma once

#include "client/core/window/store_registry.h"
#include "client/customers/customer_list_query.h"
#include "client/customers/customer_record.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::customers {

struct CustomerPage {
    QList<CustomerRecord> rows;
    qint64 total = 0;
};

struct CustomerStatistics {
    qint64 total = 0;
    qint64 ordered = 0;
    qint64 pending = 0;
    qint64 birthday = 0;
};

struct BatchAssignment {
    QStringList customerIds;
    QStringList ownerIds;  // the first is sent as owner_id too
    QString storeId;       // empty: the store stays
};

struct ImportAnswer {
    qint64 imported = 0;
    qint64 skipped = 0;
    qint64 errors = 0;
};

// The window's customer cache (store id "customer"): the customer records the window knows,
// the reference lists (tags, levels, stores, customer types) and owner candidates of the
// forms and filters, the list totals, and every call of the customer register. Lists watch
// `listRevision`: raising it tells each of them to load again.
class CustomerStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit CustomerStore(core::WindowContext& context);

    void reset() override;

    const QList<CustomerRecord>& items() const { return items_; }
    std::optional<CustomerRecord> find(const QString& customerId) const;
    quint64 listRevision() const { return listRevision_; }
    bool listsStale() const { return listsStale_; }
    qint64 customerListTotal() const { return customerListTotal_; }
    qint64 customerPoolTotal() const { return customerPoolTotal_; }

    const QList<OwnerCandidate>& owners() const { return owners_; }
    const QList<ReferenceOption>& tags() const { return tags_; }
    const QList<ReferenceOption>& categories() const { return categories_; }
    const QList<ReferenceOption>& stores() const { return stores_; }
    const QList<ReferenceOption>& customerTypes() const { return customerTypes_; }
    bool ownersLoaded() const { return ownersLoaded_; }
    bool referencesLoaded() const { return referencesLoaded_; }

    // GET customers with the list's query; the records become known to the window and the
    // total of the register is kept. Newest-answer rules belong to the caller.
    QCoro::Task<CustomerPage> queryPage(CustomerListQuery query, QDate today);
    // GET customers with any query (pickers, lookups, export id collection).
    QCoro::Task<CustomerPage> queryCustomers(core::QueryItems query);
    QCoro::Task<CustomerStatistics> loadStatistics(bool premiumOnly, QDate today);
    // Every customer id the list's query matches, read 100 a page until the pages cover the
    // total or a page comes back empty.
    QCoro::Task<QStringList> collectIds(CustomerListQuery query, QDate today);

    // All active employees (100 a page; pages after the first together) merged with the intent
    // customer owner candidates. When both fail the first failure is thrown; when one fails the
    // other is used. Kept and not asked again unless forced.
    QCoro::Task<void> loadOwners(bool force = false);
    // Tags, levels, stores and customer fields together; each list replaced only when its
    // request worked; customer types fall back to the two defaults.
    QCoro::Task<void> loadReferences(bool force = false);

    QCoro::Task<CustomerRecord> create(QJsonObject body);
    QCoro::Task<CustomerRecord> update(QString customerId, QJsonObject body);
    QCoro::Task<void> remove(QString customerId);
    QCoro::Task<CustomerRecord> assign(QString customerId, QString ownerId);
    QCoro::Task<CustomerRecord> merge(QString customerId, QString sourceCustomerId);
    // The follow-up as the service answered it; the record gets it first, its count plus one,
    // last_follow_up_at and next_action (see addFollowUp).
    QCoro::Task<QJsonObject> followUp(QString customerId, QJsonObject body, bool inPool = false);
    // Claims a pool customer and stores the customer read after it.
    QCoro::Task<CustomerRecord> claim(QString customerId);

    // The counts the service reports (not yet clamped).
    QCoro::Task<qint64> batchDelete(QStringList customerIds);
    QCoro::Task<qint64> batchAssign(BatchAssignment assignment);
    QCoro::Task<qint64> batchUpdateStore(QStringList customerIds, QString storeId,
                                         QString storeName);
    // POST customers/{id}/abandon for each id, at most `parallel` at a time; the number that
    // worked.
    QCoro::Task<int> moveToPool(QStringList customerIds, int parallel = 5);
    QCoro::Task<ImportAnswer> batchImport(QJsonObject body);
    // The service's CSV file of these customers.
    QCoro::Task<QByteArray> exportFile(QStringList customerIds);

    // Replaces the record with the same id, or puts it first.
    void save(const CustomerRecord& record);
    // Applies a saved follow-up to the known record: first in its follow-ups, count plus one,
    // last_follow_up_at the follow-up's time (else `now` as "YYYY-MM-DD HH:mm"), next_action
    // "下次跟进：{date}" or the content.
    void addFollowUp(const QString& customerId, const QJsonObject& followUp, const QString& now);
    // Marks every list stale and raises listRevision.
    void invalidateLists();

Q_SIGNALS:
    void listRevisionChanged(quint64 revision);
    // One known record changed in place (a follow-up, an edit).
    void recordChanged(const QString& customerId);
    void ownersChanged();
    void referencesChanged();

private:
    QCoro::Task<QJsonValue> post(QString path, QJsonObject body);

    core::ApiClient& api_;
    QList<CustomerRecord> items_;
    quint64 listRevision_ = 0;
    bool listsStale_ = false;
    qint64 customerListTotal_ = 0;
    qint64 customerPoolTotal_ = 0;
    QList<OwnerCandidate> owners_;
    QList<ReferenceOption> tags_;
    QList<ReferenceOption> categories_;
    QList<ReferenceOption> stores_;
    QList<ReferenceOption> customerTypes_;
    bool ownersLoaded_ = false;
    bool referencesLoaded_ = false;
    // Raised by reset, so that answers of work begun before it change nothing after it.
    quint64 generation_ = 0;
};

// Reads a page answer {data, total} (or a bare list).
CustomerPage readCustomerPage(const QJsonValue& data);

}  // namespace xianyue::customers
