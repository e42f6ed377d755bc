/*
 * A dialog view asks for the account password and a reason before a sensitive action on a merchant
 * application, and relays them to the main window as a request. The constructor reads
 * applicationID, purpose and fileID from the window payload and builds the form only when
 * applicationID is not blank. submit checks the inputs and hands them to the send coroutine, which
 * waits for the result and closes the window on success. registerSensitiveAccessWindow lets a
 * window of this kind be built from a context and payload.
 */
#include "client/finance/setup/merchant_sensitive_access_window.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/window/window_context.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {

MerchantSensitiveAccessWindowView::MerchantSensitiveAccessWindowView(core::WindowContext& context,
                                                                     const QJsonValue& payload,
                                                                     QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"MerchantSensitiveAccessWindowView"_s);
    auto* layout = new QVBoxLayout(this);
    const QJsonObject object = payload.toObject();
    m_applicationId = object.value(u"applicationID"_s).toString().trimmed();
    m_purpose = object.value(u"purpose"_s).toString();
    m_fileId = object.value(u"fileID"_s).toString();
    // With a blank id only the empty state is shown; the inputs, buttons and connections below are
    // never set up.
    if (m_applicationId.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到微信商户申请"_s));
        return;
    }
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    const QString title = object.value(u"title"_s).toString().trimmed();
    // A non-blank title from the payload replaces the default heading.
    auto* heading = new QLabel(title.isEmpty() ? u"敏感资料二次确认"_s : title, this);
    heading->setObjectName(u"modalTitle"_s);
    heading->setStyleSheet(u"font-size: 18px; font-weight: 600;"_s);
    layout->addWidget(heading);
    auto* note = new QLabel(u"授权仅用于当前操作，访问原因会写入专用审计记录。"_s, this);
    note->setWordWrap(true);
    note->setStyleSheet(u"color: #64748b;"_s);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(u"登录密码"_s);
    m_password->setPlaceholderText(u"请输入当前账号的登录密码"_s);
    form->addRow(u"登录密码"_s, m_password);
    m_reason = new QPlainTextEdit(this);
    m_reason->setAccessibleName(u"访问原因"_s);
    m_reason->setPlaceholderText(u"请说明本次查看或签约操作的业务原因"_s);
    // Tab moves focus instead of inserting a tab character into the reason.
    m_reason->setTabChangesFocus(true);
    m_reason->setFixedHeight(96);
    form->addRow(u"访问原因"_s, m_reason);
    layout->addLayout(form);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    m_confirm = new QPushButton(u"确认授权"_s, this);
    m_confirm->setAccessibleName(u"确认授权"_s);
    m_confirm->setProperty("variant", u"primary"_s);
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    // Cancel closes the whole hosting window, not only this view.
    connect(m_cancel, &QPushButton::clicked, this, [this] { window()->close(); });
    connect(m_confirm, &QPushButton::clicked, this, &MerchantSensitiveAccessWindowView::submit);
    connect(m_password, &QLineEdit::returnPressed, this,
            &MerchantSensitiveAccessWindowView::submit);
}

MerchantSensitiveAccessWindowView::~MerchantSensitiveAccessWindowView() {
    // Clears any typed password when the view is destroyed.
    if (m_password)
        m_password->clear();
}

void MerchantSensitiveAccessWindowView::submit() {
    const QString password = m_password->text();
    const QString reason = m_reason->toPlainText().trimmed();
    // Only the reason is trimmed, so a password of spaces counts as filled in.
    if (password.isEmpty() || reason.isEmpty()) {
        ui::toastWarning(this, u"请填写登录密码和访问原因"_s);
        return;
    }
    // The password leaves the input as it is sent; a retry types it again.
    m_password->clear();
    send(password, reason);
}

QCoro::Task<void> MerchantSensitiveAccessWindowView::send(QString password, QString reason) {
    // The guard shows whether the view was destroyed during the await. After each resume, widgets
    // are touched only while it is still set.
    const QPointer<MerchantSensitiveAccessWindowView> self(this);
    core::RelayRequest request;
    request.requestTopic = kSensitiveAccessRequestTopic.toString();
    request.resultTopic = kSensitiveAccessResultTopic.toString();
    request.requestIdPrefix = u"merchant-sensitive-access"_s;
    request.payload = {{u"applicationID"_s, m_applicationId},
                       {u"password"_s, password},
                       {u"reason"_s, reason},
                       {u"purpose"_s, m_purpose},
                       {u"fileID"_s, m_fileId}};
    // The local copy is overwritten with zeros and then emptied once its value is in the payload.
    password.fill(u'\0');
    password.clear();
    request.timeLimit = kSensitiveAccessTimeLimit;
    request.acceptsResult = core::hasRelayOutcome;
    request.connectionMessage = u"无法提交二次确认，请检查桌面端连接后重试"_s;
    // Confirm stays disabled while the request is in flight, which blocks a second submit. It is
    // enabled again on every path where the view survives.
    m_confirm->setEnabled(false);
    QJsonObject result;
    try {
        auto answered = co_await core::requestFromMainWindow(m_context, std::move(request));
        result = std::move(answered);
    } catch (const core::ApiRequestError& error) {
        if (self) {
            m_confirm->setEnabled(true);
            ui::toastWarning(this, error.message());
        }
        co_return;
    }
    if (!self)
        co_return;
    m_confirm->setEnabled(true);
    // A failed result is shown as a warning and the dialog stays open. A retry has to type the
    // password again, because submit cleared it.
    if (const auto failure = core::relayFailure(result, u"二次确认失败"_s)) {
        ui::toastWarning(this, *failure);
        co_return;
    }
    const QString message = result.value(u"message"_s).toString();
    ui::toastSuccess(this, message.isEmpty() ? u"敏感访问已授权"_s : message);
    // On success the service's message, or the default text, is shown and the hosting window is
    // closed.
    window()->close();
}

void registerSensitiveAccessWindow() {
    // Each window of this kind builds a new view from the given context and payload.
    core::registerDialogWindowView(
        kSensitiveAccessKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            return new MerchantSensitiveAccessWindowView(context, payload);
        });
}

}  // namespace xianyue::finance::setup
