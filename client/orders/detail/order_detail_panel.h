#pragma once

#include "client/modules/dialogs/detail_panels.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QStackedWidget;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class ValueTabs;
}

namespace xianyue::orders::detail {

class OrderFinancialSettlementPanel;
class RowsTable;

// One tour order as the service returns it: the receipt card, "订单信息", "费用与收款", the tabs
// (tourists, coupon, payments, packages, refunds, settlement) and the remarks. In a dialog window
// the order comes from the main window; elsewhere from the service. It prints the order's receipt
// through the host and opens the settlement tab for the heading's actions.
class OrderDetailPanel : public QWidget, public modules::DetailPanelActions {
    Q_OBJECT

public:
    static constexpr QStringView kSettlementTab = u"settlement";

    // `initialTab` "settlement" opens the settlement tab once loaded.
    OrderDetailPanel(core::WindowContext& context, QString orderId, QString initialTab = {},
                     QWidget* parent = nullptr);
    ~OrderDetailPanel() override;

    // Shows another order: reloads and returns to the tourists tab.
    void setOrderId(const QString& orderId);
    const QString& orderId() const { return m_orderId; }

    // The heading's actions this panel runs itself ("最终结算", "小票打印", "线上收款码"); false
    // for others.
    bool takeHeadingAction(const QString& label) override;
    void openSettlementTab();
    // Composes the receipt and sends it to the printer, with the toasts the user sees.
    QCoro::Task<void> printReceipt();

    bool isLoading() const { return m_loading; }
    const QJsonObject& detail() const { return m_detail; }
    const QJsonObject& enterprise() const { return m_enterprise; }
    QString currentTab() const;
    ui::ValueTabs* tabBar() const { return m_tabs; }
    OrderFinancialSettlementPanel* settlementPanel() const { return m_settlement; }
    // The receipt text last handed to the printer, and the time of that request.
    const QString& lastReceipt() const { return m_lastReceipt; }
    const QString& printedAt() const { return m_printedAt; }
    QWidget* receiptCard() const { return m_receiptHost; }

Q_SIGNALS:
    void loaded(bool success);
    void printFinished(bool sent, const QString& message);

private:
    QCoro::Task<void> load();
    void clear();
    void showDetail();
    void showTab(const QString& key);
    void refreshTabTitles();
    QWidget* buildReceiptCard(QWidget* parent) const;
    QWidget* buildOrderInformation(QWidget* parent) const;
    QWidget* buildMoney(QWidget* parent) const;
    QWidget* buildCoupon(QWidget* parent) const;
    QWidget* buildRemarks(QWidget* parent) const;
    void fillTables();

    core::WindowContext& m_context;
    QString m_orderId;
    QString m_initialTab;
    QJsonObject m_detail;
    QJsonObject m_enterprise;
    bool m_loading = false;
    quint64 m_loadTicket = 0;
    QString m_printedAt;
    QString m_lastReceipt;

    QWidget* m_receiptHost = nullptr;
    QWidget* m_informationHost = nullptr;
    QWidget* m_moneyHost = nullptr;
    QWidget* m_couponHost = nullptr;
    QWidget* m_remarksHost = nullptr;
    ui::ValueTabs* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    RowsTable* m_tourists = nullptr;
    RowsTable* m_payments = nullptr;
    RowsTable* m_packages = nullptr;
    RowsTable* m_refunds = nullptr;
    QWidget* m_settlementPage = nullptr;
    OrderFinancialSettlementPanel* m_settlement = nullptr;
    QWidget* m_tabsCard = nullptr;
};

}  // namespace xianyue::orders::detail
