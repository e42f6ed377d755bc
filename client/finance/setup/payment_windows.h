#pragma once

#include "client/finance/setup/payment_requests.h"
#include "client/modules/dialogs/action_dialog_payload.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::finance::setup {

class PaymentIntegrationForm;

inline constexpr QStringView kPaymentIntegrationKind = u"payment-integration";
inline constexpr QStringView kPaymentCallbackUrlKind = u"payment-callback-url";
inline constexpr QStringView kPaymentConfigurationPage = u"payment-configuration";
inline constexpr QStringView kSaveChannelAction = u"save-payment-channel-application";
inline constexpr QStringView kLoadCallbackAction = u"load-payment-callback-url";
inline constexpr QStringView kCloseDetailAction = u"payment-configuration:close-detail";
inline constexpr std::chrono::milliseconds kSaveChannelTimeLimit{5 * 60 * 1000};
inline constexpr std::chrono::milliseconds kLoadCallbackTimeLimit{15'000};

// Sends one payment configuration action of a dialog window to the main window over the module
// action relay and gives its answer; a relay failure is an unsuccessful result with its text.
QCoro::Task<modules::ActionResult> askPaymentConfiguration(core::WindowContext& context,
                                                           QString actionLabel,
                                                           std::optional<QString> recordId,
                                                           QJsonObject values,
                                                           std::chrono::milliseconds timeLimit);

// The merchant form window's payload: the merchant shown (masked, never credentials) and the
// platforms offered. Nothing secret travels in it.
QJsonObject integrationWindowPayload(const std::optional<ChannelApplication>& existing,
                                     const QList<PlatformCapability>& platforms);

// The merchant form in its own window ("支付接入配置"). Saving goes to the main window, which
// writes to the service; the window closes on success and keeps the form otherwise.
class PaymentIntegrationWindowView : public QWidget {
    Q_OBJECT

public:
    PaymentIntegrationWindowView(core::WindowContext& context, const QJsonValue& payload,
                                 QWidget* parent = nullptr);

    // Null when the payload was missing ("未找到支付接入配置").
    PaymentIntegrationForm* form() const { return m_form; }

private:
    QCoro::Task<void> save(IntegrationDraft draft, QString key);

    core::WindowContext& m_context;
    PaymentIntegrationForm* m_form = nullptr;
    std::optional<QString> m_recordId;
};

// A merchant's own callback address with its status, copy and refresh.
class PaymentCallbackURLContent : public QWidget {
    Q_OBJECT

public:
    explicit PaymentCallbackURLContent(QWidget* parent = nullptr);

    void showLoading();
    void showAddress(const CallbackAddress& address);
    void showError(const QString& message);

    QString address() const { return m_address; }
    QLabel* addressLabel() const { return m_url; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* refreshButton() const { return m_refresh; }
    QPushButton* retryButton() const { return m_retry; }

Q_SIGNALS:
    void refreshRequested();

private:
    QString m_address;
    QLabel* m_url;
    QLabel* m_status;
    QLabel* m_message;
    QPushButton* m_copy;
    QPushButton* m_refresh;
    QPushButton* m_retry;
};

// "账户专属回调地址" in its own window: the address comes from the main window's relay.
class PaymentCallbackURLWindowView : public QWidget {
    Q_OBJECT

public:
    PaymentCallbackURLWindowView(core::WindowContext& context, const QJsonValue& payload,
                                 QWidget* parent = nullptr);

    PaymentCallbackURLContent* content() const { return m_content; }

private:
    QCoro::Task<void> load();

    core::WindowContext& m_context;
    QString m_applicationId;
    PaymentCallbackURLContent* m_content = nullptr;
};

// Registers the two window kinds.
void registerPaymentWindows();

}  // namespace xianyue::finance::setup
