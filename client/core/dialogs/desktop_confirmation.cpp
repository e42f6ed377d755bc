/*
 * Asks a yes/no question in a window of its own and turns that window's result event into a value.
 * askDesktopConfirmation hands the context to confirmInWindow as a QPointer. confirmInWindow
 * checks for a main window with event and window services, sets up a WindowEventWait keyed by a
 * fresh request id, opens the dialog, then starts the time limit and the watch on the window. The
 * outcome is read only after the wait settles.
 */
#include "client/core/dialogs/desktop_confirmation.h"

#include "client/core/dialogs/dialog_windows.h"
#include "client/core/dialogs/window_event_wait.h"
#include "client/core/window/window_context.h"
#include "host/window_service.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {

namespace {

QCoro::Task<std::optional<bool>> confirmInWindow(QPointer<WindowContext> context,
                                                 DesktopConfirmationRequest request) {
    if (!context || !context->isMainWindow() || !context->events() || !context->windows()) {
        co_return std::nullopt;
    }
    const QString requestId = makeRequestId(u"confirm");
    // The wait exists before the window opens, so a result sent as soon as the window starts
    // already has a listener.
    WindowEventWait wait(*context, desktopConfirmResultEvent(),
                         [requestId](const QJsonObject& result) {
                             // Results for other requests, or results without a boolean
                             // `confirmed`, are ignored and the wait goes on.
                             return result.value(u"requestID"_s).toString() == requestId &&
                                    result.value(u"confirmed"_s).isBool();
                         });

    DialogWindowRequest dialog;
    dialog.kind = kConfirmationDialogKind.toString();
    dialog.title = request.title;
    dialog.payload = desktopConfirmationPayload(request, requestId);
    dialog.size = QSize(520, 330);
    dialog.minimumSize = QSize(420, 280);
    const std::optional<QString> label = openDialogWindow(*context, dialog);
    if (!label) {
        co_return std::nullopt;
    }
    // The limit and the close watch start only once there is a window label to watch.
    wait.startTimeLimit(request.timeLimit);
    wait.endWhenPeerCloses(*label);

    co_await wait.settled();
    if (wait.outcome() == WindowEventWait::Outcome::Received) {
        co_return wait.payload().value(u"confirmed"_s).toBool();
    }
    // Nobody listens for this window's answer any more; a click there must not look like it
    // still decides something.
    if (context && wait.outcome() == WindowEventWait::Outcome::TimedOut) {
        if (host::WindowService* windows = context->windows()) {
            windows->destroy(*label);
        }
    }
    // Every outcome without a received answer counts as a refusal.
    co_return false;
}

}  // namespace

QString desktopConfirmResultEvent() {
    return windowEventName(u"desktop-confirm:result");
}

QJsonObject desktopConfirmationPayload(const DesktopConfirmationRequest& request,
                                       const QString& requestId) {
    QJsonObject payload{
        {u"title"_s, request.title},
        {u"message"_s, request.message},
        {u"danger"_s, request.danger},
        {u"requestID"_s, requestId},
    };
    // Empty texts are left out, so the window falls back to its own button labels.
    if (!request.confirmText.isEmpty()) {
        payload.insert(u"confirmText"_s, request.confirmText);
    }
    if (!request.cancelText.isEmpty()) {
        payload.insert(u"cancelText"_s, request.cancelText);
    }
    return payload;
}

QCoro::Task<std::optional<bool>> askDesktopConfirmation(WindowContext& context,
                                                        DesktopConfirmationRequest request) {
    return confirmInWindow(QPointer<WindowContext>(&context), std::move(request));
}

}  // namespace xianyue::core
