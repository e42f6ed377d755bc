#pragma once

#include "client/finance/setup/payment_requests.h"
#include "client/modules/dialogs/action_dialog_payload.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class ListPageFrame;
class ModalOverlay;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::finance::setup {

class PaymentCallbackURLContent;
class PaymentIntegrationForm;

// The enterprise's payment configuration in three tabs, each shown with its right and keeping
// its own page, size, filters and newest request: merchant connections ("支付接入"), payment
// transactions ("支付流水") and callback events ("回调记录"). The merchant form, the callback
// address and the details open in windows of their own that this page answers.
class PaymentConfigurationView : public QWidget {
    Q_OBJECT

public:
    explicit PaymentConfigurationView(core::WindowContext& context, QWidget* parent = nullptr);

    ui::ValueTabs* tabs() const { return m_tabs; }
    ui::ListPageFrame* frame(const QString& tab) const { return m_frames.value(tab); }
    QStringList tabValues() const;
    QString currentTab() const;
    void showTab(const QString& tab);
    const ConfigurationStatus& configurationStatus() const { return m_status; }
    const QList<ChannelApplication>& applications() const { return m_applications; }
    const QList<QJsonObject>& transactions() const { return m_transactions; }
    const QList<QJsonObject>& callbackEvents() const { return m_callbacks; }
    QLabel* statusNotice() const { return m_notice; }
    QPushButton* createButton() const { return m_create; }

    QCoro::Task<void> openIntegration(std::optional<ChannelApplication> existing);
    void openCallbackAddress(const ChannelApplication& application);
    QCoro::Task<void> disable(ChannelApplication application);
    QCoro::Task<void> remove(ChannelApplication application);
    // What a window's submission does in the main window.
    QCoro::Task<modules::ActionResult> handle(modules::ActionDialogPayload dialog,
                                              QJsonObject values);
    void refresh();

Q_SIGNALS:
    // A tab's rows are on screen (after a load or a clear).
    void rowsShown(const QString& tab);

private:
    ui::ListPageFrame* addFrame(const QString& tab, const QString& title);
    void buildChannelsTab();
    void buildTransactionsTab();
    void buildCallbacksTab();
    QCoro::Task<void> loadStatusAndPlatforms(bool thenChannels);
    QCoro::Task<void> loadChannels(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> loadTransactions(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> loadCallbacks(int page, int pageSize, quint64 ticket);
    void showChannels();
    void showTransactions();
    void showCallbacks();
    void showLoadError(const QString& tab, const QString& message);
    void onChannelAction(const QString& key, int row);
    void openDetail(const QString& title, const QList<std::pair<QString, QString>>& fields);
    QCoro::Task<modules::ActionResult> saveApplication(std::optional<QString> id,
                                                       QJsonObject values);
    QCoro::Task<modules::ActionResult> loadCallback(QString id);
    QCoro::Task<void> saveFromPage(QPointer<ui::ModalOverlay> overlay,
                                   QPointer<PaymentIntegrationForm> form, std::optional<QString> id,
                                   IntegrationDraft draft, QString key);
    QCoro::Task<void> fetchCallbackInPage(QPointer<PaymentCallbackURLContent> content, QString id);
    bool may(const QString& code) const;
    // Reads the status again; false (with its reason shown) when the platform is not enabled.
    QCoro::Task<bool> platformEnabled();

    core::WindowContext& m_context;
    ui::ValueTabs* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<QString, ui::ListPageFrame*> m_frames;
    QHash<QString, bool> m_loadedOnce;
    QHash<QString, quint64> m_sequence;
    QHash<QString, QLabel*> m_errors;
    QLabel* m_notice = nullptr;
    QPushButton* m_create = nullptr;
    ConfigurationStatus m_status = uninitialisedStatus();
    bool m_statusKnown = false;
    QList<PlatformCapability> m_platforms;
    QList<ChannelApplication> m_applications;
    QList<QJsonObject> m_transactions;
    QList<QJsonObject> m_callbacks;
};

}  // namespace xianyue::finance::setup
