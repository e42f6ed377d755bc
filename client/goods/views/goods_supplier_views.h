#pragma once

#include "client/goods/goods_supplier_rules.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class InWindowDialog;
class ListPageFrame;
}  // namespace xianyue::ui

namespace xianyue::goods {

class GoodsSupplierForm;

inline constexpr QStringView kSupplierFormKind = u"goods-supplier-form";

// "商品供应商" (/goods/suppliers): the goods suppliers paged on the service, with adding and
// editing in the form window (inside the host) or the page's dialog.
class GoodsSupplierManagementView : public QWidget {
    Q_OBJECT

public:
    explicit GoodsSupplierManagementView(core::WindowContext& context, QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    const QList<QJsonObject>& rows() const { return m_rows; }
    void openCreate();
    void openEdit(int row);
    void reload();
    // The page dialog's form while it is open.
    GoodsSupplierForm* pageForm() const;

Q_SIGNALS:
    void rowsShown();
    void formOpened();

private:
    void readFilters();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> edit(QJsonObject row);
    void openForm(const SupplierForm& supplier, bool accountsEnabled);
    QCoro::Task<void> submit();
    bool userMay(const QString& code) const;

    core::WindowContext& m_context;
    ui::ListPageFrame* m_frame = nullptr;
    QList<QJsonObject> m_rows;
    QString m_keyword;
    QString m_status;
    quint64 m_loads = 0;
    QPointer<GoodsSupplierForm> m_form;
    QPointer<ui::InWindowDialog> m_dialog;
    bool m_saving = false;
};

// The form window (kind `goods-supplier-form`): the form; saving goes to the main window.
class GoodsSupplierFormWindowView : public QWidget {
    Q_OBJECT

public:
    GoodsSupplierFormWindowView(core::WindowContext& context, const QJsonValue& payload,
                                QWidget* parent = nullptr);
    GoodsSupplierForm* form() const { return m_form; }

Q_SIGNALS:
    void done();

private:
    QCoro::Task<void> submit();

    core::WindowContext& m_context;
    GoodsSupplierForm* m_form = nullptr;
    bool m_pending = false;
};

// "2026-05-01 09:30" for the list; unreadable values with T made a blank, cut to 16.
QString supplierTimeText(const QString& value);

void registerGoodsSupplierViews();

}  // namespace xianyue::goods
