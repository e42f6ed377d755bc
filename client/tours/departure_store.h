#pragma once

#include "client/core/window/store_registry.h"
#include "client/tours/departure_record.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace xianyue::core {
class ApiClient;
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::tours {

// A product a departure can be created for.
struct DepartureProductOption {
    QString value;  // product id
    QString label;  // product name
    QString departureCity;
    int days = 0;
    double price = 0;

    QJsonObject toJson() const;
    static DepartureProductOption fromJson(const QJsonObject& json);
};

QJsonObject employeeOptionJson(const EmployeeOption& option);
EmployeeOption employeeOptionFromJson(const QJsonObject& json);

using DepartureQuery = QList<std::pair<QString, QString>>;

struct DeparturePage {
    QList<DepartureRecord> items;
    qint64 total = 0;
    int currentPage = 1;
    int perPage = 10;
};

// A roster workbook as the service produced it.
struct RosterExport {
    QByteArray content;
    QString contentType;
};

// The window's cache of departures (store id "departure"): every departure of the plan, the
// product and employee choices of its forms, ground agents' names, and every change of a
// departure, its roster, its capacity and its accounting. Each change reloads the departure.
class DepartureStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit DepartureStore(core::WindowContext& context);

    void reset() override;

    const QList<DepartureRecord>& items() const { return items_; }
    const QList<DepartureProductOption>& productOptions() const { return productOptions_; }
    const QList<EmployeeOption>& employeeOptions() const { return employeeOptions_; }
    // The employee records as the service sent them (with their status), for forms that filter.
    const QJsonArray& employeeRecords() const { return employeeRecords_; }
    const QHash<QString, QString>& agentNames() const { return agentNames_; }
    bool isLoading() const { return loading_ > 0; }
    bool isLoaded() const { return loaded_; }
    std::optional<DepartureRecord> getByID(const QString& id) const;
    std::optional<DepartureProductOption> productOption(const QString& productId) const;
    // The loaded departures an order can be placed on, for one product (all products when
    // empty), by departure date; "today" is the agency's day in Asia/Shanghai.
    QList<DepartureRecord> bookableDepartures(const QString& productId = {}) const;

    // Products, employees and ground agents (page 1 of 500 each, together) when the product or
    // employee choices are still empty.
    QCoro::Task<void> ensureReferences();
    // GET tour-departures with the parameters, 500 a page, page after page until `total` is
    // reached, so a plan with more departures than one page still shows them all.
    QCoro::Task<void> load(DepartureQuery parameters = {});
    // The departures an order form or filter chooses from: page 1 of 500, of one product when
    // its id is known, as the service sent them; items are not touched.
    QCoro::Task<QJsonArray> loadChoices(QString productId);
    // One page as asked; items are not kept.
    QCoro::Task<DeparturePage> listPage(DepartureQuery parameters);
    QCoro::Task<DepartureRecord> loadDetail(QString id);
    // The ledger, attached to the departure (see readLedger for its shape).
    QCoro::Task<QJsonObject> loadFinance(QString id);
    // Creates or updates (by whether the id is known), then reloads the saved departure.
    QCoro::Task<DepartureRecord> save(DepartureRecord record);
    QCoro::Task<void> remove(QString id);
    QCoro::Task<DepartureRecord> markAccounted(QString id);
    // Returns the number of orders confirmed.
    QCoro::Task<int> confirmCapacity(QString id, QStringList orderIds, QString remark);
    QCoro::Task<DepartureRecord> rejectCapacityOrder(QString id, QString orderId, QString remark);
    QCoro::Task<DepartureRecord> saveTourist(QString id, RosterTourist tourist, bool isNew);
    QCoro::Task<DepartureRecord> removeTourist(QString id, QString touristId);
    QCoro::Task<RosterExport> exportRoster(QString id);

Q_SIGNALS:
    void itemsChanged();
    void referencesChanged();
    void departureChanged(const QString& id);

private:
    void upsert(const DepartureRecord& record);
    void setLoading(int delta);

    core::ApiClient& api_;
    QList<DepartureRecord> items_;
    QList<DepartureProductOption> productOptions_;
    QList<EmployeeOption> employeeOptions_;
    QJsonArray employeeRecords_;
    QHash<QString, QString> agentNames_;
    int loading_ = 0;
    bool loaded_ = false;
    quint64 loadSequence_ = 0;
};

}  // namespace xianyue::tours
