/*
 * Lays out the supplier fields in a scrolling area, with the account editor between the main
 * fields and the remark. Cancel and save sit outside the scroll area, so they stay in view. The
 * edited state lives in the widgets and is assembled into a SupplierForm only when value() is
 * called. Save and cancel just re-emit as submitted and cancelled, and the owner acts on them.
 */
#include "client/goods/views/goods_supplier_form.h"

#include "client/goods/views/goods_supplier_accounts_editor.h"
#include "client/goods/views/goods_widgets.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {

// remarkRows sets the remark box height; the in-page dialog passes 3 and the separate window 4.
// accountsEnabled is kept for owners to read back.
GoodsSupplierForm::GoodsSupplierForm(const SupplierForm& supplier, bool accountsEnabled,
                                     int remarkRows, QWidget* parent)
    : QWidget(parent), m_supplierId(supplier.supplierId), m_accountsEnabled(accountsEnabled) {
    setObjectName(u"goodsSupplierForm"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const auto line = [content](const QString& value, const QString& placeholder) {
        auto* edit = new QLineEdit(value, content);
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    m_name = line(supplier.name, u"例如：旅行用品供应商"_s);
    addField(form, u"供应商名称"_s, m_name, true);
    m_status = new ui::SelectInput(content);
    m_status->setOptions({{u"启用"_s, u"active"_s}, {u"停用"_s, u"inactive"_s}});
    // An empty status opens as active, matching what value() returns for a blank select.
    m_status->setValue(supplier.status.isEmpty() ? u"active"_s : supplier.status);
    addField(form, u"状态"_s, m_status);
    m_contact = line(supplier.contactName, u"选填"_s);
    addField(form, u"联系人"_s, m_contact);
    m_phone = line(supplier.contactPhone, u"选填"_s);
    addField(form, u"联系电话"_s, m_phone);
    m_address = line(supplier.address, u"选填"_s);
    addField(form, u"地址"_s, m_address);
    layout->addLayout(form);

    // Accounts are set before the enabled flag, and each of the two calls rebuilds the cards.
    m_accounts = new GoodsSupplierBankAccountsEditor(content);
    m_accounts->setAccounts(supplier.accounts);
    m_accounts->setAccountsEnabled(accountsEnabled);
    layout->addWidget(m_accounts);

    auto* remarkForm = new QFormLayout();
    remarkForm->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    m_remark = new ui::TextArea(content);
    m_remark->setRows(remarkRows);
    m_remark->setPlainText(supplier.remark);
    m_remark->setPlaceholderText(u"选填"_s);
    addField(remarkForm, u"备注"_s, m_remark);
    layout->addLayout(remarkForm);
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(20, 8, 20, 16);
    buttons->addStretch();
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    m_save = new QPushButton(u"保存"_s, this);
    m_save->setAccessibleName(u"保存"_s);
    m_save->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &GoodsSupplierForm::submitted);
    connect(m_cancel, &QPushButton::clicked, this, &GoodsSupplierForm::cancelled);
}

// Text fields are trimmed and a blank status becomes active. The supplier id comes from
// construction, not from any field, so an empty id still marks a new supplier. Accounts are taken
// exactly as the editor holds them.
SupplierForm GoodsSupplierForm::value() const {
    SupplierForm form;
    form.supplierId = m_supplierId;
    form.name = m_name->text().trimmed();
    form.status = m_status->value().isEmpty() ? u"active"_s : m_status->value();
    form.contactName = m_contact->text().trimmed();
    form.contactPhone = m_phone->text().trimmed();
    form.address = m_address->text().trimmed();
    form.remark = m_remark->toPlainText().trimmed();
    form.accounts = m_accounts->accounts();
    return form;
}

// Replaces the editor's accounts, which rebuilds its cards.
void GoodsSupplierForm::setAccounts(const QList<BankAccount>& accounts) {
    m_accounts->setAccounts(accounts);
}

// Only save is blocked while busy; cancel and the fields stay usable.
void GoodsSupplierForm::setBusy(bool busy) {
    m_save->setEnabled(!busy);
}

}  // namespace xianyue::goods
