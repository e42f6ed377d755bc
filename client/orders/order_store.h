#pragma once

#include "client/core/window/store_registry.h"
#include "client/orders/order_list_query.h"

#include <QHash>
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

namespace xianyue::orders {

struct ProductOption {
    QString productId;
    QString productName;

    bool operator==(const ProductOption&) const = default;
};

// Choices of the list's route and staff filters, over all orders of the account.
struct OrderFilterOptions {
    QList<ProductOption> products;
    QStringList handlers;
};

// The window's cache of tour orders (store id "order"): one page of the list as the service
// filtered and counted it, the order statistics, and the payments and refunds of the orders
// whose detail was opened. Every change of the service goes through here, so the list, the
// detail and the forms see the same record.
class OrderStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit OrderStore(core::WindowContext& context);

    void reset() override;

    // The current page; the orders module's placeholder rows until the first successful load.
    const QList<QJsonObject>& items() const { return items_; }
    bool ordersLoaded() const { return ordersLoaded_; }
    qint64 orderTotal() const { return orderTotal_; }
    std::optional<QJsonObject> orderStatistics() const { return statistics_; }
    // The query of the page in `items`.
    const OrderListQuery& currentQuery() const { return currentQuery_; }

    std::optional<QJsonObject> getByID(const QString& id) const;
    QList<QJsonObject> paymentsByOrder(const QString& orderId) const;
    QList<QJsonObject> refundsByOrder(const QString& orderId) const;

    // The page size the list uses when it opens: the last one the user chose in this window.
    int listPageSize() const { return listPageSize_; }
    void setListPageSize(int size);

    // The first page with no filter and the statistics, together; nothing when already loaded
    // unless forced.
    QCoro::Task<void> loadOrders(bool force = false);
    // GET orders with the query. Only the newest load is applied: an older answer arriving later
    // is dropped and its call returns false.
    QCoro::Task<bool> loadPage(OrderListQuery query);
    QCoro::Task<void> loadStatistics();
    QCoro::Task<OrderFilterOptions> loadFilterOptions();

    // Normalises a service record and puts it in place of the item with its id, or at the top.
    QJsonObject replaceRemote(const QJsonObject& raw);

    QCoro::Task<QJsonObject> createRemote(QJsonObject record);
    QCoro::Task<QJsonObject> updateRemote(QJsonObject record);
    QCoro::Task<void> deleteRemote(QString id);
    // GET orders/{id}; the fresh record replaces its row when that row is on the page.
    QCoro::Task<QJsonObject> refreshRemoteOrder(QString id);
    // GET orders/{id} for an order that may be on no loaded page; the page stays as it is.
    QCoro::Task<QJsonObject> fetchOrder(QString id);
    QCoro::Task<QList<QJsonObject>> loadRemotePayments(QString id);
    QCoro::Task<QList<QJsonObject>> loadRemoteRefunds(QString id);

    // Registers a collection on an order (on the page or fetched by id) and returns the
    // refreshed order. The key is made once per payment form and kept across its retries.
    QCoro::Task<QJsonObject> registerPayment(QJsonObject order, double amount, QString method,
                                             QString receiptNo, QString idempotencyKey);
    // Sends a refund submission of the refund dialog after checking it against fresh refund
    // eligibility; returns the refreshed order.
    QCoro::Task<QJsonObject> requestRefund(QJsonObject submission);

Q_SIGNALS:
    void itemsChanged();
    void statisticsChanged();

private:
    using RowNormalizer = QJsonObject (*)(const QJsonObject&, const QString&);
    using RowsByOrder = QHash<QString, QList<QJsonObject>>;

    static QList<QJsonObject> placeholderRows();
    // GET orders/{id}/{segment}: the order's payment or refund rows, kept in `rows`.
    QCoro::Task<QList<QJsonObject>> loadOrderRows(QString id, QString segment,
                                                  RowNormalizer normalize,
                                                  RowsByOrder OrderStore::*rows);
    void removeOrder(const QString& id);
    void replaceOnPage(const QJsonObject& order);

    core::ApiClient& api_;
    QList<QJsonObject> items_;
    bool ordersLoaded_ = false;
    qint64 orderTotal_ = 0;
    std::optional<QJsonObject> statistics_;
    OrderListQuery currentQuery_;
    int listPageSize_ = OrderListQuery().perPage;
    RowsByOrder payments_;
    RowsByOrder refunds_;
    // Raised by every list load and by reset; an answer is applied only while it is the newest.
    quint64 listSequence_ = 0;
    quint64 statisticsSequence_ = 0;
    // Raised by reset, so that answers of actions begun before it change nothing after it.
    quint64 generation_ = 0;
};

}  // namespace xianyue::orders
