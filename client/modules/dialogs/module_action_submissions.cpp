/*
 * Main-window listener that runs generic form submissions arriving from separate action windows
 * and answers each one. The constructor subscribes to the submit topic only when the context is
 * the main window; the destructor unsubscribes. receive validates each event and either answers a
 * wrong-page failure at once or starts handleSubmission. handleSubmission runs the page handler
 * and then emits the result event back to the submitting window.
 */
#include "client/modules/dialogs/module_action_submissions.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_window.h"
#include "host/event_hub.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

namespace {

// The reply carries the submission id, so the sending window can match it to the request it is
// waiting on.
void answer(host::EventHub& events, const QString& fromLabel,
            const ModuleActionSubmission& submission, const ActionResult& result) {
    // A window that closed meanwhile simply never hears it.
    events.emitTo(submission.sourceWindowLabel, core::windowEventName(kModuleActionResultTopic),
                  actionResultJson(submission.submissionId, result), fromLabel);
}

// Runs one submission to its end and answers it. Free and by value: the page may go while the
// handler works; the answer still goes out as long as the host's events exist.
QCoro::Task<void> handleSubmission(QPointer<host::EventHub> events, QString fromLabel,
                                   ActionHandler handler, ModuleActionSubmission submission) {
    const ActionResult result =
        co_await runActionHandler(std::move(handler), submission.dialog, submission.values);
    // The hub may be destroyed while the handler runs; in that case no answer is sent.
    if (events) {
        answer(*events, fromLabel, submission, result);
    }
}

}  // namespace

// Events are taken only from the main window's context. Elsewhere m_events stays null, no listener
// is registered and isListening() returns false.
ModuleActionSubmissions::ModuleActionSubmissions(core::WindowContext& mainContext, QString pageKey,
                                                 ActionHandler handler, QObject* parent)
    : QObject(parent),
      m_events(mainContext.isMainWindow() ? mainContext.events() : nullptr),
      m_ownLabel(mainContext.label()),
      m_pageKey(std::move(pageKey)),
      m_handler(std::move(handler)) {
    if (!m_events) {
        return;
    }
    m_listener = m_events->listen(m_ownLabel, core::windowEventName(kModuleActionSubmitTopic), this,
                                  [this](const host::HostEvent& event) { receive(event); });
}

// The listener is removed only if the hub still exists and a listener was registered.
ModuleActionSubmissions::~ModuleActionSubmissions() {
    if (m_events && m_listener) {
        m_events->unlisten(m_listener);
    }
}

void ModuleActionSubmissions::receive(const host::HostEvent& event) {
    if (!event.payload.isObject() || !m_events) {
        return;
    }
    const std::optional<ModuleActionSubmission> submission =
        ModuleActionSubmission::fromJson(event.payload.toObject());
    // A submission that names a different window than the one that actually sent it is dropped
    // without an answer.
    if (!submission || submission->sourceWindowLabel != event.sourceLabel) {
        return;
    }
    // Wrong-page or unlabeled submissions are answered with a failure rather than ignored, so the
    // sender gets a reply instead of none.
    if (submission->dialog.pageKey != m_pageKey ||
        submission->dialog.actionLabel.trimmed().isEmpty()) {
        answer(*m_events, m_ownLabel, *submission, ActionResult{false, wrongPageText(), {}});
        return;
    }
    // The call is not awaited, so receive returns at once. The handler and the submission are
    // copied into the task, so several submissions can be in flight together.
    handleSubmission(m_events, m_ownLabel, m_handler, *submission);
}

}  // namespace xianyue::modules
