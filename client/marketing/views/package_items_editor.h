#pragma once

#include "client/marketing/coupon_forms.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::marketing {

// The section "券包内容" of the package form: one line per item with its kind (优惠券 or 礼品),
// the batch or gift picked through the catalogue lookup, the quantity and "删除"; "添加内容"
// appends a line.
class PackageItemsEditor : public QWidget {
    Q_OBJECT

public:
    PackageItemsEditor(core::WindowContext& context, QWidget* parent = nullptr);

    void setItems(const QList<PackageItem>& items);
    QList<PackageItem> items() const { return m_items; }
    // The widgets of one line, for tests: kind, picker, quantity, remove.
    QWidget* lineWidget(int index, int part) const;

    static QString emptyText() { return QStringLiteral("请添加至少一项优惠券或礼品"); }

private:
    void rebuild();
    void addLine();

    core::WindowContext& m_context;
    QList<PackageItem> m_items;
    QVBoxLayout* m_lines = nullptr;
    QLabel* m_empty = nullptr;
    QList<QList<QWidget*>> m_lineWidgets;
};

}  // namespace xianyue::marketing
