/*
 * Declares the supplier edit form. It is built from a SupplierForm plus whether bank accounts may
 * be edited, read back through value(), and reports its two buttons as the submitted and cancelled
 * signals.
 */
#pragma once

#include "client/goods/goods_supplier_rules.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace xianyue::ui {
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::goods {

class GoodsSupplierBankAccountsEditor;

// The goods supplier form, in the page's dialog or in its own window.
class GoodsSupplierForm : public QWidget {
    Q_OBJECT

public:
    GoodsSupplierForm(const SupplierForm& supplier, bool accountsEnabled, int remarkRows,
                      QWidget* parent = nullptr);

    SupplierForm value() const;
    bool accountsEnabled() const { return m_accountsEnabled; }
    void setAccounts(const QList<BankAccount>& accounts);
    void setBusy(bool busy);

    QLineEdit* nameEdit() const { return m_name; }
    GoodsSupplierBankAccountsEditor* accountsEditor() const { return m_accounts; }
    QPushButton* saveButton() const { return m_save; }

Q_SIGNALS:
    void submitted();
    void cancelled();

private:
    // Kept from construction and copied into value(); an empty id marks a new supplier.
    QString m_supplierId;
    // Fixed at construction; owners read it before validating and saving accounts.
    bool m_accountsEnabled = true;
    QLineEdit* m_name = nullptr;
    ui::SelectInput* m_status = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    ui::TextArea* m_remark = nullptr;
    GoodsSupplierBankAccountsEditor* m_accounts = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace xianyue::goods
