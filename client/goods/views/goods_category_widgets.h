#pragma once

#include "client/goods/goods_rules.h"
#include "client/ui/remote_select.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::ui {
class DataTable;
}

namespace xianyue::goods {

class GoodsGateway;
class GoodsSubList;

// "商品分类": a clearable remote choice searching the categories, 20 per page.
class GoodsCategoryFilter : public ui::RemoteSelect {
    Q_OBJECT

public:
    GoodsCategoryFilter(GoodsGateway& gateway, QWidget* parent = nullptr);
};

// "分类管理": the categories with their sort and, with `deleteAllowed`, deletion after a
// dangerous confirmation. Deleting leaves the goods uncategorised.
class GoodsCategoryManagementWorkspace : public QWidget {
    Q_OBJECT

public:
    GoodsCategoryManagementWorkspace(GoodsGateway& gateway, bool deleteAllowed,
                                     QWidget* parent = nullptr);

    void reload();
    ui::DataTable* table() const;
    GoodsSubList* list() const { return m_list; }
    const QList<Category>& rows() const { return m_rows; }
    // What "删除" on a row does.
    void deleteRow(int row);

Q_SIGNALS:
    void rowsShown();
    // A category was deleted: the goods page reads its categories and list again.
    void categoryDeleted();

private:
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> remove(Category category);
    void showRows();

    GoodsGateway& m_gateway;
    bool m_deleteAllowed = false;
    QList<Category> m_rows;
    QList<qint64> m_sorts;
    GoodsSubList* m_list = nullptr;
    quint64 m_loads = 0;
};

}  // namespace xianyue::goods
