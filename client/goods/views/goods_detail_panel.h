/*
 * Declares the goods detail panel and its sales-and-fulfillment summary, plus the two label
 * helpers for stock movement codes. Both widgets hold the GoodsGateway by reference and call it
 * from coroutines, so the gateway must outlive them.
 */
#pragma once

#include "client/goods/views/goods_panel_input.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoro/QCoroTask>

class QFormLayout;
class QLabel;
class QVBoxLayout;

namespace xianyue::ui {
class SelectInput;
}

namespace xianyue::goods {

class GoodsPublicationChecklist;
class GoodsSubList;

// "近期销量与履约": the orders of one SKU of the goods, for users who may view goods orders.
class GoodsSalesFulfillmentSummary : public QWidget {
    Q_OBJECT

public:
    GoodsSalesFulfillmentSummary(GoodsGateway& gateway, bool allowed, QJsonArray stores,
                                 QWidget* parent = nullptr);

    void setSkus(const QJsonArray& skus);
    GoodsSubList* list() const { return m_list; }
    QLabel* message() const { return m_message; }

Q_SIGNALS:
    // Emitted after a successful load has put its rows in the list.
    void rowsShown();

private:
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);

    GoodsGateway& m_gateway;
    // When false, the summary never sends a request and shows a permission message instead.
    bool m_allowed = false;
    QJsonArray m_stores;
    // The SKU whose orders are queried; set by setSkus and by the picker.
    QString m_skuId;
    ui::SelectInput* m_skuChoice = nullptr;
    QLabel* m_message = nullptr;
    GoodsSubList* m_list = nullptr;
    // Bumped by each load; only the reply whose sequence still matches is shown.
    quint64 m_loads = 0;
};

// The goods detail ("商品详情"): checklist, data, SKU summary, then stock, movements and
// purchases from the service with their own pagers, and the sales summary.
class GoodsDetailPanel : public QWidget {
    Q_OBJECT

public:
    GoodsDetailPanel(GoodsGateway& gateway, GoodsPanelInput input, QWidget* parent = nullptr);

    void load();
    GoodsSubList* inventoryList() const { return m_inventory; }
    GoodsSubList* movementList() const { return m_movements; }
    GoodsSubList* purchaseList() const { return m_purchases; }
    GoodsSalesFulfillmentSummary* salesSummary() const { return m_sales; }
    QString valueText(const QString& label) const;

Q_SIGNALS:
    void loaded();
    // Emitted at the third and every later successful sub-list load after load() was called.
    void listsShown();

private:
    void build();
    void fill(const QJsonObject& goods);
    QCoro::Task<void> runLoad();
    QCoro::Task<void> loadList(GoodsSubList* list, QString action, int page, int pageSize,
                               quint64 ticket);
    void showList(GoodsSubList* list, const QString& title, const QList<QJsonObject>& rows,
                  qint64 total);
    QString storeLabel(const QString& id) const;

    GoodsGateway& m_gateway;
    GoodsPanelInput m_input;
    GoodsPublicationChecklist* m_checklist = nullptr;
    QFormLayout* m_values = nullptr;
    QFormLayout* m_skuValues = nullptr;
    // Value labels keyed by their form caption.
    QHash<QString, QLabel*> m_valueLabels;
    GoodsSubList* m_inventory = nullptr;
    GoodsSubList* m_movements = nullptr;
    GoodsSubList* m_purchases = nullptr;
    GoodsSalesFulfillmentSummary* m_sales = nullptr;
    // The latest request sequence for each sub-list, so stale replies are dropped per list.
    QHash<GoodsSubList*, quint64> m_listLoads;
    // Successful sub-list loads since the last runLoad.
    int m_listsDone = 0;
};

// The vocabularies of stock movements.
QString movementTypeLabel(const QString& type);
QString businessTypeLabel(const QString& type);

}  // namespace xianyue::goods
