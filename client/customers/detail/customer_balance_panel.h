#pragma once

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::detail {
class RowsTable;
}

namespace xianyue::modules {
struct ActionDialogPayload;
struct ActionResult;
}  // namespace xianyue::modules

namespace xianyue::ui {
class DesktopPagination;
}

namespace xianyue::customers {

// `CustomerBalancePanel`, the tab 余额记录: the customer's balance ledger, 20 a page, and with
// customer_balance.adjust the manual adjustment ("调整余额"). In the main window the form opens
// over the page and saves here; a detail window opens it in the generic action window, which
// the main window's customer list answers, and reloads when that window closes.
class CustomerBalancePanel : public QWidget {
    Q_OBJECT

public:
    CustomerBalancePanel(core::WindowContext& context, QWidget* parent = nullptr);

    void setCustomer(const QString& customerId);
    // Loads page 1 once; later calls do nothing until the customer changes.
    void ensureLoaded();
    void reload(int page = 1);
    void openAdjustment();

    QPushButton* adjustButton() const { return adjust_; }
    orders::detail::RowsTable* table() const { return table_; }
    int page() const { return page_; }

    static constexpr int kPageSize = 20;

    // The form's description: direction, amount and reason, with a key made now.
    static modules::ActionDialogPayload adjustmentForm(const QString& customerId);

Q_SIGNALS:
    // The new available balance text after an adjustment (window mode: after a reload).
    void balanceChanged(const QString& available);
    void ledgersShown();

private:
    QCoro::Task<void> load(int page, quint64 ticket);
    QCoro::Task<modules::ActionResult> submitInPage(modules::ActionDialogPayload form,
                                                    QJsonObject values);
    QCoro::Task<void> reloadBalance();
    void showRows(const QJsonArray& rows);

    core::WindowContext& context_;
    QString customerId_;
    bool loaded_ = false;
    int page_ = 1;
    quint64 ticket_ = 0;
    QString adjustWindow_;
    QPushButton* adjust_;
    orders::detail::RowsTable* table_;
    ui::DesktopPagination* pager_;
};

}  // namespace xianyue::customers
