/*
 * Builds the two payment dialog windows, which reach the service only through the main window over
 * the module action relay. askPaymentConfiguration wraps an action into a ModuleActionSubmission,
 * sends it with requestFromMainWindow and turns either the reply or an ApiRequestError into an
 * ActionResult; both views await it. The integration view rebuilds the platforms and any existing
 * application from its JSON payload, hosts a PaymentIntegrationForm and saves on its submitted
 * signal. The callback view loads once on construction and again on every refresh request, driving
 * PaymentCallbackURLContent through its loading, address and error states. registerPaymentWindows
 * binds both kind keys to factories.
 */
#include "client/finance/setup/payment_windows.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/window/window_context.h"
#include "client/finance/setup/payment_integration_form.h"
#include "client/finance/setup/payment_labels.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

// The label is parented, so the parent widget owns and deletes it; "modalTitle" gives style sheets
// a name to match.
QLabel* heading(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    label->setObjectName(u"modalTitle"_s);
    label->setStyleSheet(u"font-size: 18px; font-weight: 600;"_s);
    return label;
}

QLabel* muted(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(u"color: #64748b;"_s);
    return label;
}

}  // namespace

QCoro::Task<modules::ActionResult> askPaymentConfiguration(core::WindowContext& context,
                                                           QString actionLabel,
                                                           std::optional<QString> recordId,
                                                           QJsonObject values,
                                                           std::chrono::milliseconds timeLimit) {
    modules::ActionDialogPayload dialog;
    dialog.title = u"支付配置"_s;
    dialog.pageKey = kPaymentConfigurationPage.toString();
    dialog.actionLabel = actionLabel;
    dialog.actionKind = u"form"_s;
    dialog.recordId = recordId;
    // The submission carries the dialog description, the form values, a fresh submission id and
    // this window's label; that id is the only thing the reply filter below matches on.
    const modules::ModuleActionSubmission submission{dialog, values, modules::makeSubmissionId(),
                                                     context.label()};
    core::RelayRequest request;
    request.requestTopic = modules::kModuleActionSubmitTopic.toString();
    request.resultTopic = modules::kModuleActionResultTopic.toString();
    request.payload = submission.toJson();
    request.requestIdPrefix = u"module-action"_s;
    request.timeLimit = timeLimit;
    // With no request id or reply-to required, acceptsResult alone decides which reply belongs to
    // this request.
    request.requireRequestId = false;
    request.requireReplyTo = false;
    // A reply is accepted only when its submissionId equals this submission's and success is a
    // JSON boolean; for example {"submissionId": same id, "success": "true"} is rejected because
    // success is a string.
    request.acceptsResult = [id = submission.submissionId](const QJsonObject& result) {
        return result.value(u"submissionId").toString() == id && result.value(u"success").isBool();
    };
    request.timeoutMessage = modules::ModuleActionWindowView::timeoutText();
    request.connectionMessage = modules::ModuleActionWindowView::notSentText();
    modules::ActionResult outcome;
    try {
        const QJsonObject result =
            co_await core::requestFromMainWindow(context, std::move(request));
        outcome.success = result.value(u"success"_s).toBool();
        outcome.message = result.value(u"message"_s).toString();
        // The whole reply is kept in extra so callers can read action-specific fields such as
        // callback_url.
        outcome.extra = result;
    } catch (const core::ApiRequestError& error) {
        outcome.success = false;
        outcome.message = error.message();
    }
    co_return outcome;
}

QJsonObject integrationWindowPayload(const std::optional<ChannelApplication>& existing,
                                     const QList<PlatformCapability>& platforms) {
    // The platforms key is always written, as an array that may be empty, because the window view
    // treats a payload without that array as missing.
    QJsonArray list;
    for (const PlatformCapability& platform : platforms)
        list.append(toJson(platform));
    QJsonObject payload{{u"platforms"_s, list}};
    if (existing)
        payload.insert(u"application"_s, toJson(*existing));
    return payload;
}

PaymentIntegrationWindowView::PaymentIntegrationWindowView(core::WindowContext& context,
                                                           const QJsonValue& payload,
                                                           QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"PaymentIntegrationWindowView"_s);
    auto* layout = new QVBoxLayout(this);
    const QJsonObject object = payload.toObject();
    // Without an object holding a platforms array the view shows only the empty state; m_form
    // stays null and no save is ever connected.
    if (!payload.isObject() || !object.value(u"platforms"_s).isArray()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到支付接入配置"_s));
        return;
    }
    QList<PlatformCapability> platforms;
    // A non-object entry is parsed as an empty object rather than skipped.
    for (const QJsonValue& value : object.value(u"platforms"_s).toArray())
        platforms.append(platformCapabilityFromJson(value.toObject()));
    std::optional<ChannelApplication> existing;
    if (object.value(u"application"_s).isObject()) {
        existing = channelApplicationFromJson(object.value(u"application"_s).toObject());
        // m_recordId is passed as the submission's recordId, so it stays empty for a new merchant
        // and carries the existing id when one is edited.
        m_recordId = existing->id;
    }
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(heading(u"支付接入配置"_s, this));
    layout->addWidget(muted(u"企业商户资料与支付凭据"_s, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(u"支付接入配置"_s);
    m_form = new PaymentIntegrationForm(platforms, existing, scroll);
    scroll->setWidget(m_form);
    layout->addWidget(scroll, 1);
    // Closes the top-level window holding this view, not just the view.
    connect(m_form, &PaymentIntegrationForm::cancelRequested, this, [this] { window()->close(); });
    connect(m_form, &PaymentIntegrationForm::submitted, this,
            [this](const IntegrationDraft& draft, const QString& key) { save(draft, key); });
}

QCoro::Task<void> PaymentIntegrationWindowView::save(IntegrationDraft draft, QString key) {
    // The window can be closed and deleted while the relay is awaited; the QPointer turns null
    // then, and the code after the await checks it before touching any member.
    const QPointer<PaymentIntegrationWindowView> self(this);
    QJsonObject values = draftToValues(draft);
    values.insert(u"idempotency_key"_s, key);
    values.insert(u"activation_requested"_s, m_form->switchTurnedOnNow());
    // The form stays busy until the relay answers; if the view is gone by then nothing resets it.
    m_form->setBusy(true);
    // The secrets leave this window only inside the relay message.
    draft.credentials.clear();
    const modules::ActionResult result = co_await askPaymentConfiguration(
        m_context, kSaveChannelAction.toString(), m_recordId, values, kSaveChannelTimeLimit);
    // Drops the local copy of the values, credentials included, as soon as the relay answers,
    // before the check for a deleted view.
    values = {};
    if (!self)
        co_return;
    m_form->setBusy(false);
    // On failure the window stays open and the form keeps its input for another try; an empty
    // message falls back to the generic failure text.
    if (!result.success) {
        ui::toastWarning(this, result.message.isEmpty() ? u"保存支付接入失败"_s : result.message);
        co_return;
    }
    // Secrets are wiped from the form only after a successful save, just before the window closes.
    m_form->clearSecrets();
    ui::toastSuccess(this, result.message.isEmpty() ? u"支付接入已保存"_s : result.message);
    window()->close();
}

// Every child widget is created in the initialiser list with this as parent, so the getters are
// never null.
PaymentCallbackURLContent::PaymentCallbackURLContent(QWidget* parent)
    : QWidget(parent),
      m_url(new QLabel(this)),
      m_status(new QLabel(this)),
      m_message(new QLabel(this)),
      m_copy(new QPushButton(u"复制地址"_s, this)),
      m_refresh(new QPushButton(u"刷新"_s, this)),
      m_retry(new QPushButton(u"重试"_s, this)) {
    setObjectName(u"PaymentCallbackURLContent"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* urlTitle = new QLabel(u"回调地址"_s, this);
    urlTitle->setStyleSheet(u"font-weight: 600;"_s);
    layout->addWidget(urlTitle);
    m_url->setWordWrap(true);
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_url->setStyleSheet(
        u"background: #f8fafc; border: 1px solid #e2e8f0; border-radius: 6px; padding: 10px;"
        u" font-family: monospace;"_s);
    layout->addWidget(m_url);
    layout->addWidget(m_status);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Buttons sit right-aligned after the stretch in the order retry, refresh, copy, and each
    // button's accessible name is its caption.
    for (QPushButton* button : {m_retry, m_refresh, m_copy}) {
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    m_copy->setProperty("variant", u"primary"_s);
    layout->addLayout(buttons);
    // Copying does nothing while m_address is empty, which holds after construction, after an
    // error and after an address reply with an empty url.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_address.isEmpty())
            return;
        QGuiApplication::clipboard()->setText(m_address);
        ui::toastSuccess(this, u"回调地址已复制"_s);
    });
    // Both buttons only emit refreshRequested; this widget never loads anything itself, and its
    // owner must react to the signal.
    connect(m_refresh, &QPushButton::clicked, this, &PaymentCallbackURLContent::refreshRequested);
    connect(m_retry, &QPushButton::clicked, this, &PaymentCallbackURLContent::refreshRequested);
    showLoading();
}

// Leaves any earlier url and status text on screen and disables copying until showAddress or
// showError runs.
void PaymentCallbackURLContent::showLoading() {
    m_message->setText(u"正在加载…"_s);
    m_retry->hide();
    m_copy->setEnabled(false);
}

void PaymentCallbackURLContent::showAddress(const CallbackAddress& address) {
    m_address = address.url;
    m_retry->hide();
    m_message->clear();
    m_url->setText(address.url.isEmpty() ? u"暂未生成账户专属回调地址"_s : address.url);
    // Known codes get their labels and anything else is shown verbatim: "active" becomes 已启用, ""
    // becomes 未知 and "pending" stays "pending". The versionId is not displayed.
    QString status = address.status == u"active"_s     ? u"已启用"_s
                     : address.status == u"disabled"_s ? u"已停用"_s
                     : address.status.isEmpty()        ? u"未知"_s
                                                       : address.status;
    m_status->setText(u"状态："_s + status);
    // An empty url shows the placeholder text and keeps copying disabled.
    m_copy->setEnabled(!address.url.isEmpty());
}

// Clears the stored address as well as the labels, so a later copy click does nothing; retry is
// shown only in this state.
void PaymentCallbackURLContent::showError(const QString& message) {
    m_address.clear();
    m_url->clear();
    m_status->clear();
    m_message->setText(message.isEmpty() ? u"加载账户专属回调地址失败"_s : message);
    m_retry->show();
    m_copy->setEnabled(false);
}

PaymentCallbackURLWindowView::PaymentCallbackURLWindowView(core::WindowContext& context,
                                                           const QJsonValue& payload,
                                                           QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"PaymentCallbackURLWindowView"_s);
    auto* layout = new QVBoxLayout(this);
    // An application id is required; without one only the empty state appears, m_content stays
    // null and load is never called.
    m_applicationId = payload.toObject().value(u"application_id"_s).toString();
    if (m_applicationId.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到支付接入配置"_s));
        return;
    }
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(heading(u"账户专属回调地址"_s, this));
    // The display name becomes the subtitle, and an empty label when the payload lacks it.
    layout->addWidget(muted(payload.toObject().value(u"display_name"_s).toString(), this));
    m_content = new PaymentCallbackURLContent(this);
    layout->addWidget(m_content, 1);
    connect(m_content, &PaymentCallbackURLContent::refreshRequested, this, [this] { load(); });
    // QCoro tasks start at once, so the first request goes out while the constructor runs.
    load();
}

QCoro::Task<void> PaymentCallbackURLWindowView::load() {
    const QPointer<PaymentCallbackURLWindowView> self(this);
    m_content->showLoading();
    // The callback action sends no form values; the application id travels as the record id.
    const QJsonObject noValues;
    const modules::ActionResult result =
        co_await askPaymentConfiguration(m_context, kLoadCallbackAction.toString(), m_applicationId,
                                         noValues, kLoadCallbackTimeLimit);
    if (!self)
        co_return;
    if (!result.success) {
        m_content->showError(result.message);
        co_return;
    }
    // A successful reply whose trimmed callback_url is empty is still shown as an error.
    const QString url = result.extra.value(u"callback_url"_s).toString().trimmed();
    if (url.isEmpty()) {
        m_content->showError(u"回调地址响应无效"_s);
        co_return;
    }
    m_content->showAddress({url, result.extra.value(u"status"_s).toString(),
                            result.extra.value(u"callback_url_version_id"_s).toString()});
}

// Both factories create the view without a parent and return it to the dialog window code.
void registerPaymentWindows() {
    core::registerDialogWindowView(
        kPaymentIntegrationKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            return new PaymentIntegrationWindowView(context, payload);
        });
    core::registerDialogWindowView(
        kPaymentCallbackUrlKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            return new PaymentCallbackURLWindowView(context, payload);
        });
}

}  // namespace xianyue::finance::setup
