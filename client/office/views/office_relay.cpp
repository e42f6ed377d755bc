/*
 * Wraps one office action as a module action submission and sends it to the main window over the
 * dialog relay, waiting for the reply on the result topic. Replies are matched by submission id. A
 * missing event channel and any ApiRequestError from the relay are turned into a failed
 * ActionOutcome, so callers read success, message and data from one struct.
 */
#include "client/office/views/office_relay.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/module_action_window.h"

using namespace Qt::StringLiterals;

namespace xianyue::office {

QCoro::Task<ActionOutcome> submitToMainWindow(core::WindowContext& context, QString pageKey,
                                              QString actionLabel, QJsonObject values,
                                              std::chrono::milliseconds limit, QString fallback) {
    // Without an event channel there is no route to the main window, so the call answers at once
    // with the outside-host text and no data.
    if (!context.events())
        co_return ActionOutcome{false, modules::ModuleActionWindowView::outsideHostText(), {}};
    modules::ModuleActionSubmission submission;
    submission.dialog.pageKey = pageKey;
    submission.dialog.actionLabel = actionLabel;
    submission.dialog.title = actionLabel;
    submission.values = values;
    // A fresh id is made for each call; acceptsResult below compares replies against it.
    submission.submissionId = modules::makeSubmissionId();
    submission.sourceWindowLabel = context.label();

    core::RelayRequest request;
    request.requestTopic = modules::kModuleActionSubmitTopic.toString();
    request.resultTopic = modules::kModuleActionResultTopic.toString();
    request.payload = submission.toJson();
    request.requestIdPrefix = u"module-action"_s;
    request.timeLimit = limit;
    // The answer is matched by `submissionId`, as for every module action submission.
    request.requireRequestId = false;
    request.requireReplyTo = false;
    // A reply is accepted only if it carries this submission's id and a boolean "success". Results
    // for other submissions on the same topic do not end this request.
    request.acceptsResult = [id = submission.submissionId](const QJsonObject& result) {
        return result.value(u"submissionId").toString() == id && result.value(u"success").isBool();
    };
    request.timeoutMessage = modules::ModuleActionWindowView::timeoutText();
    request.connectionMessage = modules::ModuleActionWindowView::notSentText();

    ActionOutcome outcome;
    try {
        const QJsonObject result =
            co_await core::requestFromMainWindow(context, std::move(request));
        outcome.ok = result.value(u"success"_s).toBool();
        outcome.message = result.value(u"message"_s).toString();
        outcome.data = result.value(u"data"_s).toObject();
        // A refusal with a blank or whitespace-only message gets `fallback`. A success keeps its
        // message as sent, even when empty.
        if (!outcome.ok && outcome.message.trimmed().isEmpty())
            outcome.message = fallback;
    } catch (const core::ApiRequestError& error) {
        // On a relay error, ok stays false and data stays empty; the error's own text is used
        // unless it is empty.
        outcome.message = error.message().isEmpty() ? fallback : error.message();
    }
    co_return outcome;
}

}  // namespace xianyue::office
