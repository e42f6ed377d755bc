/*
 * Implements the generic action form living in its own window, talking to the main window through
 * a relay request. openModuleActionWindow packs the form payload plus an optional submit time
 * limit into the window request. ModuleActionWindowView reads that payload back, builds the form
 * and turns each submit into a ModuleActionSubmission sent on the submit topic. It then awaits a
 * result whose submissionId matches. A success closes the window; failures, time-outs and
 * connection errors become warning toasts and keep the form open.
 */
#include "client/modules/dialogs/module_action_window.h"

#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

namespace {

// This is the payload key under which actionWindowPayload writes the time limit and
// requestedTimeLimit reads it back.
const QString kTimeLimitKey = u"submitTimeoutMs"_s;

// What one submission ended with: the main window's answer, or the text of why there is none.
struct Exchange {
    // The main window's answer object; it is only meaningful when failure is empty.
    QJsonObject result;
    // Set when the relay threw, holding the error's message for the toast.
    std::optional<QString> failure;
};

// Only core::ApiRequestError is converted to failure text; any other exception escapes the
// coroutine.
QCoro::Task<Exchange> exchangeWithMainWindow(core::WindowContext& context,
                                             core::RelayRequest request) {
    Exchange outcome;
    try {
        auto awaited = co_await core::requestFromMainWindow(context, std::move(request));
        outcome.result = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        outcome.failure = error.message();
    }
    co_return outcome;
}

// Builds the relay request that carries one submission on the submit topic and waits for the
// result topic.
core::RelayRequest submissionRequest(const ModuleActionSubmission& submission,
                                     std::chrono::milliseconds timeLimit) {
    core::RelayRequest request;
    request.requestTopic = kModuleActionSubmitTopic.toString();
    request.resultTopic = kModuleActionResultTopic.toString();
    request.payload = submission.toJson();
    request.requestIdPrefix = u"module-action"_s;
    request.timeLimit = timeLimit;
    // This exchange matches its answer by `submissionId`, not by the relays' usual ids.
    request.requireRequestId = false;
    // The answering side emits its result without a reply-to field, so that field is not demanded
    // either.
    request.requireReplyTo = false;
    // An answer is accepted only when its id matches and success is a boolean. For example,
    // {"submissionId":"a1","success":true} for submission "a1" is accepted, while the same id
    // without a boolean success is not.
    request.acceptsResult = [id = submission.submissionId](const QJsonObject& result) {
        return result.value(u"submissionId").toString() == id && result.value(u"success").isBool();
    };
    request.timeoutMessage = ModuleActionWindowView::timeoutText();
    request.connectionMessage = ModuleActionWindowView::notSentText();
    return request;
}

// A missing or non-numeric value yields nullopt, which leaves the limit to actionRelayTimeLimit's
// default.
std::optional<std::chrono::milliseconds> requestedTimeLimit(const QJsonObject& payload) {
    const QJsonValue value = payload.value(kTimeLimitKey);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // The fraction is truncated: 2500.9 becomes 2500 ms.
    return std::chrono::milliseconds(static_cast<qint64>(value.toDouble()));
}

}  // namespace

// The time limit is stored as a JSON number of milliseconds alongside the form's own payload keys.
QJsonObject actionWindowPayload(const ActionDialogPayload& payload,
                                std::optional<std::chrono::milliseconds> submitTimeLimit) {
    QJsonObject object = payload.toJson();
    // Without a limit the key is left out entirely, so the window falls back to its default.
    if (submitTimeLimit) {
        object.insert(kTimeLimitKey, static_cast<double>(submitTimeLimit->count()));
    }
    return object;
}

// Returns whatever openDialogWindow gives: the new window's label, or nullopt when no window was
// opened.
std::optional<QString> openModuleActionWindow(
    core::WindowContext& context, const ActionDialogPayload& payload,
    std::optional<std::chrono::milliseconds> submitTimeLimit,
    std::optional<ActionWindowSize> windowSize) {
    core::DialogWindowRequest request;
    request.kind = kActionDialogKind.toString();
    request.title = payload.title;
    request.payload = actionWindowPayload(payload, submitTimeLimit);
    // An explicit size from the caller replaces both the payload-derived size and the default
    // minimum.
    request.size = windowSize ? windowSize->size : actionWindowSize(payload);
    request.minimumSize = windowSize ? windowSize->minimumSize : kActionWindowMinimumSize;
    return core::openDialogWindow(context, request);
}

// The time limit is fixed at construction from the payload and used for every submission of this
// window.
ModuleActionWindowView::ModuleActionWindowView(core::WindowContext& context,
                                               const QJsonValue& payload, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_timeLimit(core::actionRelayTimeLimit(requestedTimeLimit(payload.toObject()))) {
    setObjectName(u"moduleActionWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QJsonObject object = payload.toObject();
    // An empty payload shows an empty state and leaves m_dialog null; no signals are connected, so
    // nothing can be submitted.
    if (object.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到操作数据"_s));
        return;
    }
    m_dialog = new ModuleActionDialog(ActionDialogPayload::fromJson(object),
                                      DialogPresentation::InWindow, this, &m_context);
    layout->addWidget(m_dialog);
    // Closing the form closes the whole top-level window, not just this view.
    connect(m_dialog, &ModuleActionDialog::closeRequested, this, [this] { window()->close(); });
    connect(m_dialog, &ModuleActionDialog::submitted, this,
            &ModuleActionWindowView::startSubmission);
}

// A submit arriving while one is already busy is dropped, so one exchange runs at a time.
void ModuleActionWindowView::startSubmission(const QJsonObject& values) {
    if (!m_dialog->isBusy()) {
        submit(values);
    }
}

// self guards against the view being destroyed while the exchange is awaited.
QCoro::Task<void> ModuleActionWindowView::submit(QJsonObject values) {
    const QPointer<ModuleActionWindowView> self(this);
    const ActionDialogPayload payload = m_dialog->payload();
    // Without a host event hub the submission cannot reach the main window, so it fails before the
    // form is marked busy.
    if (!m_context.events()) {
        ui::toastWarning(this, outsideHostText());
        co_return;
    }
    // A fresh id and this window's own label go with the submission; the main side answers only
    // when that label matches the real sender.
    const ModuleActionSubmission submission{payload, copyActionValues(values), makeSubmissionId(),
                                            m_context.label()};
    m_dialog->setBusy(true);
    const Exchange outcome =
        co_await exchangeWithMainWindow(m_context, submissionRequest(submission, m_timeLimit));
    // If the window closed during the wait, the result is discarded.
    if (!self) {
        co_return;
    }
    m_dialog->setBusy(false);
    // Relay failures, such as a time-out or the request not being sent, show their own message,
    // not the form's failure text.
    if (outcome.failure) {
        ui::toastWarning(this, *outcome.failure);
        co_return;
    }
    const QString message = outcome.result.value(u"message").toString();
    // A false success is shown through actionFailureText with the main window's message.
    if (!outcome.result.value(u"success").toBool()) {
        ui::toastWarning(this, actionFailureText(payload, message));
        co_return;
    }
    ui::toastSuccess(this, actionSuccessText(payload, message));
    window()->close();
}

}  // namespace xianyue::modules
