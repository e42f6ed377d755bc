/*
 * Asks for confirmation through the desktop confirmation window first. When that gives no answer,
 * it falls back to the in-page ConfirmBox over the anchor.
 */
#include "client/modules/dialogs/weighty_confirmation.h"

#include "client/core/dialogs/desktop_confirmation.h"

#include <QPointer>
#include <QWidget>

namespace xianyue::modules {

QCoro::Task<bool> askConfirmation(QWidget* anchor, core::WindowContext& context,
                                  ui::ConfirmOptions options) {
    // The guard turns null if the anchor is destroyed while the desktop request is awaited.
    const QPointer<QWidget> guard(anchor);
    core::DesktopConfirmationRequest request;
    request.title = options.title;
    request.message = options.message;
    request.confirmText = options.confirmText;
    request.cancelText = options.cancelText;
    request.danger = options.danger;
    const std::optional<bool> answered =
        co_await core::askDesktopConfirmation(context, std::move(request));
    // A value, true or false, is the user's answer. nullopt means the desktop path gave no answer.
    if (answered)
        co_return *answered;
    // If the anchor is gone there is nothing to show the box over, so the result is false.
    if (!guard)
        co_return false;
    const bool confirmed = co_await ui::ConfirmBox::ask(anchor, std::move(options));
    co_return confirmed;
}

}  // namespace xianyue::modules
