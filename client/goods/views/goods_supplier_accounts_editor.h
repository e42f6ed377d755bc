#pragma once

#include "client/goods/goods_supplier_rules.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace xianyue::goods {

// "收款账户": one card per account with its default mark and removal; saved numbers show only
// masked, new ones accept digits, blanks and dashes. Disabled when accounts are off here.
class GoodsSupplierBankAccountsEditor : public QWidget {
    Q_OBJECT

public:
    explicit GoodsSupplierBankAccountsEditor(QWidget* parent = nullptr);

    void setAccounts(const QList<BankAccount>& accounts);
    const QList<BankAccount>& accounts() const { return m_accounts; }
    void setAccountsEnabled(bool enabled);
    bool accountsEnabled() const { return m_enabled; }
    QPushButton* addButton() const { return m_add; }
    // The card of account `index` (for tests and the keyboard order).
    QWidget* card(int index) const { return m_cards.value(index); }

    void addNewAccount();
    void removeAt(int index);
    void setDefaultAt(int index);

Q_SIGNALS:
    void accountsChanged();

private:
    void rebuild();
    QWidget* buildCard(int index);

    QList<BankAccount> m_accounts;
    bool m_enabled = true;
    QLabel* m_disabledNote = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_add = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QList<QWidget*> m_cards;
};

}  // namespace xianyue::goods
