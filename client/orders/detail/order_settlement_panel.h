#pragma once

#include "client/orders/detail/settlement_rules.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::detail {

class RowsTable;

// The order's financial settlement: the service's precheck, finance exceptions for waivable
// items, the final settlement that locks a version (sent with the version it expects) and the
// revisions that create new ones, with the history and the commission records of the order.
class OrderFinancialSettlementPanel : public QWidget {
    Q_OBJECT

public:
    OrderFinancialSettlementPanel(core::WindowContext& context, QString orderId,
                                  QWidget* parent = nullptr);
    ~OrderFinancialSettlementPanel() override;

    // Another order: clears the precheck, the exceptions and the lists and reloads.
    void setOrderId(const QString& orderId);
    const QString& orderId() const { return m_orderId; }

    QCoro::Task<void> reload();
    QCoro::Task<void> runPrecheck();
    QCoro::Task<void> confirmFinalize();
    // Runs a revision of the settled version; the outcome's text is what the user is shown.
    QCoro::Task<std::pair<bool, QString>> submitRevision(QString reason, QString remark);
    // "创建修订": the revision window, or the in-page dialog when no window can open.
    void openRevision();

    void setException(const QString& code, const QString& reason);
    void removeException(const QString& code);
    // The "填写说明" prompt for one item.
    void promptException(const QString& code);

    const QList<QJsonObject>& history() const { return m_history; }
    const QList<QJsonObject>& commissions() const { return m_commissions; }
    const std::optional<PrecheckResult>& precheck() const { return m_precheck; }
    const Exceptions& exceptions() const { return m_exceptions; }
    bool showsNoPermission() const { return m_noPermission; }
    bool finalizeAllowed() const;

    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* precheckButton() const { return m_precheckButton; }
    QPushButton* reviseButton() const { return m_revise; }
    QPushButton* finalizeButton() const { return m_finalize; }
    RowsTable* itemsTable() const { return m_items; }
    RowsTable* historyTable() const { return m_historyTable; }
    RowsTable* commissionTable() const { return m_commissionTable; }

Q_SIGNALS:
    void reloaded();

private:
    bool userMay(const QString& code) const;
    void listenForRevisionWindows();
    QCoro::Task<void> answerRevisionWindow(QJsonObject request);
    void openInPageRevision();
    void clearState();
    void render();
    void renderBanner();
    void renderOverview();
    void renderItems();
    void renderSettled();
    void renderLists();

    core::WindowContext& m_context;
    QString m_orderId;
    quint64 m_loadTicket = 0;
    bool m_noPermission = false;
    QList<QJsonObject> m_history;
    QList<QJsonObject> m_commissions;
    std::optional<PrecheckResult> m_precheck;
    Exceptions m_exceptions;

    QPushButton* m_refresh = nullptr;
    QPushButton* m_precheckButton = nullptr;
    QPushButton* m_revise = nullptr;
    QPushButton* m_finalize = nullptr;
    QFrame* m_banner = nullptr;
    QLabel* m_bannerTitle = nullptr;
    QLabel* m_bannerText = nullptr;
    QFrame* m_baseCostBanner = nullptr;
    QWidget* m_overviewHost = nullptr;
    RowsTable* m_items = nullptr;
    QWidget* m_settledCard = nullptr;
    QWidget* m_settledHost = nullptr;
    RowsTable* m_baseLines = nullptr;
    RowsTable* m_otherLines = nullptr;
    RowsTable* m_historyTable = nullptr;
    RowsTable* m_commissionTable = nullptr;
};

}  // namespace xianyue::orders::detail
