/*
 * Edits a package's list of items, keeping m_items as the single source of truth and rebuilding
 * one row of widgets per item from it. Each row's signals write back into the matching item, found
 * by its key rather than by its index, so edits still land correctly after other rows are removed.
 * Adding goes through addPackageItem on a temporary PackageForm, and removing filters by key; both
 * then rebuild. m_lineWidgets lists each row's widgets for lineWidget.
 */
#include "client/marketing/views/package_items_editor.h"

#include "client/core/common/json_read.h"
#include "client/marketing/catalog_pickers.h"
#include "client/ui/select_inputs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;

PackageItemsEditor::PackageItemsEditor(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(u"券包内容"_s, this);
    title->setProperty("role", u"section-title"_s);
    auto* add = new QPushButton(u"添加内容"_s, this);
    add->setAccessibleName(u"添加内容"_s);
    head->addWidget(title);
    head->addStretch();
    head->addWidget(add);
    layout->addLayout(head);
    m_empty = new QLabel(emptyText(), this);
    m_empty->setProperty("role", u"muted"_s);
    layout->addWidget(m_empty);
    m_lines = new QVBoxLayout;
    layout->addLayout(m_lines);
    connect(add, &QPushButton::clicked, this, &PackageItemsEditor::addLine);
    rebuild();
}

void PackageItemsEditor::setItems(const QList<PackageItem>& items) {
    m_items = items;
    rebuild();
}

// An out-of-range index returns null; an out-of-range part also yields null through QList::value.
QWidget* PackageItemsEditor::lineWidget(int index, int part) const {
    if (index < 0 || index >= m_lineWidgets.size())
        return nullptr;
    return m_lineWidgets.at(index).value(part);
}

void PackageItemsEditor::addLine() {
    // addPackageItem works on a PackageForm, so the items are copied into a temporary form and
    // copied back after it returns.
    PackageForm form;
    form.items = m_items;
    addPackageItem(form);
    m_items = form.items;
    rebuild();
}

void PackageItemsEditor::rebuild() {
    // Old rows go through deleteLater, so events still pending for their widgets finish before the
    // widgets are deleted.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Cleared in the same step as the layout, so lineWidget never returns a row from before the
    // rebuild.
    m_lineWidgets.clear();
    m_empty->setVisible(m_items.isEmpty());
    for (int index = 0; index < m_items.size(); ++index) {
        const PackageItem& item = m_items.at(index);
        // The key is copied by value because the lambdas outlive this loop, and m_items changes on
        // every add and remove.
        const QString key = item.key;
        auto* line = new QWidget(this);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* kind = new ui::SelectInput(line);
        kind->setOptions({{u"优惠券"_s, u"coupon"_s}, {u"礼品"_s, u"gift"_s}});
        kind->setValue(item.type);
        kind->setAccessibleName(u"内容类型"_s);
        kind->setFixedWidth(110);
        auto* picker = new CatalogRemoteSelect(
            m_context, item.type == u"gift" ? u"gifts"_s : u"coupons"_s, line);
        // Seeds the picker with the stored id and name, so an existing choice shows on the rebuilt
        // row.
        picker->reset(picker->kind(), item.itemId, item.itemName);
        auto* quantity = new QSpinBox(line);
        quantity->setRange(1, 9999);
        // The quantity is clamped to at least 1 and truncated: 2.7 shows as 2 and 0 as 1. The
        // stored value changes only when the user edits the spin box.
        quantity->setValue(int(std::max(1.0, item.quantity)));
        quantity->setAccessibleName(u"数量"_s);
        quantity->setFixedWidth(90);
        auto* remove = new QPushButton(u"删除"_s, line);
        remove->setAccessibleName(u"删除"_s);
        remove->setProperty("variant", u"danger-text"_s);
        row->addWidget(kind);
        row->addWidget(picker, 1);
        row->addWidget(quantity);
        row->addWidget(remove);
        m_lines->addWidget(line);
        m_lineWidgets.append({kind, picker, quantity, remove});

        // Looks the item up by key on every call; it returns null once the item is removed, and
        // the handlers then do nothing.
        const auto find = [this, key]() -> PackageItem* {
            for (PackageItem& candidate : m_items) {
                if (candidate.key == key)
                    return &candidate;
            }
            return nullptr;
        };
        // Choosing the same type again is ignored. A new type clears the id and name and points
        // the picker at the other catalogue.
        connect(kind, &ui::SelectInput::currentIndexChanged, this, [find, kind, picker] {
            PackageItem* target = find();
            if (!target || target->type == kind->value())
                return;
            // Another kind: the chosen batch or gift no longer fits.
            target->type = kind->value();
            target->itemId.clear();
            target->itemName.clear();
            picker->reset(target->type == u"gift" ? u"gifts"_s : u"coupons"_s, QString(),
                          QString());
        });
        // The name comes from the record's name field; a cleared selection stores an empty name.
        connect(picker, &CatalogRemoteSelect::selected, this,
                [find](const std::optional<QJsonObject>& record) {
                    if (PackageItem* target = find())
                        target->itemName =
                            record ? core::json::firstText(*record, {u"name"}) : QString();
                });
        connect(picker, &CatalogRemoteSelect::valueChosen, this, [find](const QString& value) {
            if (PackageItem* target = find())
                target->itemId = value;
        });
        connect(quantity, &QSpinBox::valueChanged, this, [find](int value) {
            if (PackageItem* target = find())
                target->quantity = value;
        });
        // Removes every item with this key, then rebuilds on the next event loop turn.
        connect(remove, &QPushButton::clicked, this, [this, key] {
            m_items.removeIf([&key](const PackageItem& candidate) { return candidate.key == key; });
            // Later: the button that asked is part of what is rebuilt.
            QTimer::singleShot(0, this, &PackageItemsEditor::rebuild);
        });
    }
}

}  // namespace xianyue::marketing
