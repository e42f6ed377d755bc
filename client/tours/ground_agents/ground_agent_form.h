#pragma once

#include "client/tours/ground_agents/ground_agent_record.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace xianyue::tours::ground_agents {

struct AccountRights {
    bool view = false;    // ground_agent.bank_account.view: the accounts are shown
    bool manage = false;  // ground_agent.bank_account.manage: they can be edited
};

// The supplier form ("添加供应商" / "编辑供应商"): the supplier's own fields and one line per
// bank account. It only edits; whoever hosts it checks and saves what submitRequested() hands
// over. Fields it does not show travel unchanged in the supplier it was given.
class GroundAgentForm : public QWidget {
    Q_OBJECT

public:
    GroundAgentForm(GroundAgent agent, AccountRights rights, bool inPage,
                    QWidget* parent = nullptr);

    // The supplier as the form now holds it.
    GroundAgent current() const;
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // For tests and the window: the controls by their label.
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* typeChoice() const { return m_type; }
    QLineEdit* contactEdit() const { return m_contact; }
    QLineEdit* phoneEdit() const { return m_phone; }
    QComboBox* statusChoice() const { return m_status; }
    QPushButton* addAccountButton() const { return m_addAccount; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    int accountRowCount() const { return int(m_rows.size()); }
    // The controls of one account line: alias, holder, bank, branch, number edits.
    QLineEdit* accountEdit(int row, const QString& field) const;
    QCheckBox* defaultCheck(int row) const;
    QPushButton* removeButton(int row) const;
    void addAccount();
    void removeAccount(int row);

Q_SIGNALS:
    void submitRequested(const GroundAgent& agent);
    void cancelRequested();

private:
    struct AccountRow {
        QWidget* box = nullptr;
        BankAccount account;
        QLineEdit* alias = nullptr;
        QComboBox* type = nullptr;
        QLineEdit* holder = nullptr;
        QLineEdit* bank = nullptr;
        QLineEdit* branch = nullptr;
        QLineEdit* number = nullptr;
        QCheckBox* isDefault = nullptr;
        QPushButton* remove = nullptr;
    };
    void addRow(const BankAccount& account);
    void renumberRows();
    void updateEmpty();

    GroundAgent m_agent;
    AccountRights m_rights;
    bool m_busy = false;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_contractNo = nullptr;
    QComboBox* m_status = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_addAccount = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QList<AccountRow> m_rows;
};

}  // namespace xianyue::tours::ground_agents
