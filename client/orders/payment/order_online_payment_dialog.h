#pragma once

#include "client/core/common/money.h"
#include "client/orders/payment/payment_rules.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class NumberInput;
class QrCodeView;
class SelectInput;
}  // namespace xianyue::ui

namespace xianyue::orders::payment {

class OnlinePaymentPoller;

struct OnlinePaymentOptions {
    QString orderId;
    bool embedded = false;         // fills its own window
    bool autoCreate = false;       // generates as soon as it has loaded
    std::optional<double> amount;  // preset amount in yuan
    QString preferredBindingId;
};

// Collects (part of) an order's outstanding amount by QR code: it loads the order, the usable
// payment channels and the receivable nodes, checks the amount against the collectable cap,
// creates a payment intent, draws its code link as a QR code locally and watches the intent
// until it is paid. An open code of the order is replaced only with the user's consent.
class OrderOnlinePaymentDialog : public QWidget {
    Q_OBJECT

public:
    OrderOnlinePaymentDialog(core::WindowContext& context, OnlinePaymentOptions options,
                             QWidget* parent = nullptr);
    ~OrderOnlinePaymentDialog() override;

    // Loads everything again (a new idempotency key, no intent).
    void reload();
    // "生成收款二维码".
    QCoro::Task<void> generate();
    // "重新生成二维码": back to the form for a new code.
    void startOver();

    bool isLoading() const { return m_loading; }
    bool isCreating() const { return m_creating; }
    core::Fen cap() const;
    std::optional<core::Fen> amount() const { return m_amount; }
    void setAmount(std::optional<core::Fen> amount);
    const QString& chosenChannel() const { return m_channel; }
    void chooseChannel(const QString& bindingId);
    const QString& chosenNode() const { return m_node; }
    void chooseNode(const QString& nodeId);
    const QString& idempotencyKey() const { return m_key; }
    const QJsonObject& intent() const { return m_intent; }
    const QString& errorText() const { return m_error; }
    OnlinePaymentPoller* poller() const { return m_poller; }

    QLabel* errorLabel() const { return m_errorLabel; }
    QLabel* headingLabel() const { return m_heading; }
    QLabel* statusValue() const { return m_intentValues.value(3); }
    QLabel* noChannelLabel() const { return m_noChannel; }
    ui::QrCodeView* qrView() const { return m_qr; }
    ui::NumberInput* amountInput() const { return m_amountInput; }
    ui::SelectInput* channelInput() const { return m_channelInput; }
    ui::SelectInput* nodeInput() const { return m_nodeInput; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* regenerateButton() const { return m_regenerate; }
    QPushButton* closeButton() const { return m_close; }

Q_SIGNALS:
    // The shown intent became paid; once per intent.
    void paid(const QJsonObject& intent);
    void closeRequested();
    // A load finished (successfully or not).
    void loaded();

private:
    QWidget* buildForm();
    QWidget* buildIntent();
    QCoro::Task<void> load();
    QCoro::Task<void> create(bool afterReplace);
    QCoro::Task<void> askToReplace();
    bool showIntent(const QJsonObject& intent);
    void onIntentUpdated(const QJsonObject& intent);
    void onPaid(const QJsonObject& intent);
    void setError(const QString& text);
    void refresh();
    void refreshForm();
    void refreshIntent();
    void applyCapChange();
    bool canCreate() const;
    bool channelUsable() const;
    QList<ReceivableNode> offered() const { return offeredNodes(m_nodes); }

    core::WindowContext& m_context;
    OnlinePaymentOptions m_options;
    bool m_loading = false;
    bool m_creating = false;
    quint64 m_loadSequence = 0;
    CollectionOrder m_order;
    QList<PaymentChannel> m_channels;
    QList<ReceivableNode> m_nodes;
    QString m_channel;
    QString m_node;
    std::optional<core::Fen> m_amount;
    core::Fen m_lastCap = 0;
    QString m_key;
    QJsonObject m_intent;
    QString m_error;
    bool m_updating = false;

    OnlinePaymentPoller* m_poller = nullptr;
    QLabel* m_errorLabel = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_formPage = nullptr;
    QWidget* m_intentPage = nullptr;
    QList<QLabel*> m_orderValues;
    QLabel* m_noChannel = nullptr;
    QWidget* m_formFields = nullptr;
    ui::SelectInput* m_channelInput = nullptr;
    ui::NumberInput* m_amountInput = nullptr;
    QLabel* m_amountHint = nullptr;
    ui::SelectInput* m_nodeInput = nullptr;
    ui::QrCodeView* m_qr = nullptr;
    QLabel* m_qrPending = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_intentText = nullptr;
    QList<QLabel*> m_intentValues;
    QPushButton* m_close = nullptr;
    QPushButton* m_regenerate = nullptr;
    QPushButton* m_generate = nullptr;
};

}  // namespace xianyue::orders::payment
