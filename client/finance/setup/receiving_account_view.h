#pragma once

#include "client/finance/setup/receiving_account.h"
#include "client/modules/dialogs/action_dialog_payload.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class ListPageFrame;
}

namespace xianyue::finance::setup {

// The enterprise's receiving accounts: filters, a paged table with the balance, edit and status
// actions, and the account form in its own window (or in the page when no window opens). The
// page answers the form's window over the module action relay and checks the manage right again.
class ReceivingAccountManagementView : public QWidget {
    Q_OBJECT

public:
    explicit ReceivingAccountManagementView(core::WindowContext& context,
                                            QWidget* parent = nullptr);

    static QString pageKey() { return QStringLiteral("finance-receiving-accounts"); }
    static QString actionLabel() { return QStringLiteral("保存收款账户"); }

    ui::ListPageFrame* frame() const { return m_frame; }
    QPushButton* createButton() const { return m_create; }
    const QList<ReceivingAccount>& accounts() const { return m_accounts; }

    // Opens the form for a new account, or for this one after fetching it.
    QCoro::Task<void> openForm(std::optional<QString> accountId);
    QCoro::Task<void> changeStatus(ReceivingAccount account, AccountStatusAction action);
    QCoro::Task<void> showBalance(ReceivingAccount account);
    // What the form's values do, from its window or from the page.
    QCoro::Task<modules::ActionResult> save(modules::ActionDialogPayload dialog,
                                            QJsonObject values);

private:
    void buildFilters();
    void applyFilters();
    void resetFilters();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void showAccounts();
    void onRowAction(const QString& key, int row);
    bool mayManage() const;

    core::WindowContext& m_context;
    ui::ListPageFrame* m_frame = nullptr;
    QPushButton* m_create = nullptr;
    QList<ReceivingAccount> m_accounts;
    qint64 m_total = 0;
    quint64 m_loads = 0;
};

}  // namespace xianyue::finance::setup
