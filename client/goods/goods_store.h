#pragma once

#include "client/core/window/store_registry.h"
#include "client/goods/goods_rules.h"
#include "client/ui/select_option.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::goods {

class GoodsGateway;

struct GoodsPage {
    QList<QJsonObject> rows;
    qint64 total = 0;
};

// Rows of a page answer (`data`, or the answer itself when it is a list) and its total.
GoodsPage pageFrom(const QJsonValue& answer);

// The window's goods store (store id "goods"): the lookups of the goods pages (categories,
// active stores, active goods suppliers, employees) and the rows of the list on screen.
class GoodsStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit GoodsStore(core::WindowContext& context);
    void reset() override;

    const QList<Category>& categories() const { return m_categories; }
    // The raw lookups, as goods windows receive them in their payload.
    const QJsonArray& stores() const { return m_stores; }
    const QJsonArray& suppliers() const { return m_suppliers; }
    const QJsonArray& employees() const { return m_employees; }
    QJsonArray categoryRecords() const;

    QList<ui::SelectOption> categoryOptions() const;
    QList<ui::SelectOption> storeOptions() const;
    QList<ui::SelectOption> supplierOptions() const;
    QString categoryLabel(const QString& id) const;

    const QList<QJsonObject>& rows() const { return m_rows; }
    qint64 total() const { return m_total; }
    bool isLoading() const { return m_loading; }
    void setRows(QList<QJsonObject> rows, qint64 total);
    void setLoading(bool loading);

    // Categories (page 1, 500) through the gateway; a failure is thrown.
    QCoro::Task<void> loadCategories(GoodsGateway& gateway);
    // Stores, suppliers and employees; failures give empty lists.
    QCoro::Task<void> loadLookups();
    void setCategories(QList<Category> categories);

Q_SIGNALS:
    void categoriesChanged();
    void lookupsChanged();

private:
    core::WindowContext& m_context;
    QList<Category> m_categories;
    QJsonArray m_stores;
    QJsonArray m_suppliers;
    QJsonArray m_employees;
    QList<QJsonObject> m_rows;
    qint64 m_total = 0;
    bool m_loading = false;
};

// Options from lookup records: stores (`store_id`/`id`, `name`/`store_name`, "未命名门店"),
// suppliers (`supplier_id`/`id`, `name`, "未命名商品供应商"), employees (`employee_id`/`id`/
// `user_id`, `name`/`employee_name`/`real_name`/`username`, "未命名员工").
QList<ui::SelectOption> storeOptionsOf(const QJsonArray& stores);
QList<ui::SelectOption> supplierOptionsOf(const QJsonArray& suppliers);
QList<ui::SelectOption> employeeOptionsOf(const QJsonArray& employees);
QList<Category> categoriesOf(const QJsonArray& records);

}  // namespace xianyue::goods
