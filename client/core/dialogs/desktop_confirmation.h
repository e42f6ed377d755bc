#pragma once

// Confirmations asked in a window of their own (kind `confirmation`), used by the main window.
// A dialog window that needs a confirmation asks the main window through its own relay instead.

#include "client/core/dialogs/dialog_relay.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace xianyue::core {

class WindowContext;

// The event the confirmation window sends to "main": { requestID, confirmed }.
QString desktopConfirmResultEvent();

inline constexpr QStringView kConfirmationDialogKind = u"confirmation";

struct DesktopConfirmationRequest {
    QString title;
    QString message;
    QString confirmText;  // empty: the window's "确定"
    QString cancelText;   // empty: the window's "取消"
    bool danger = false;
    // How long the window waits for a choice before it counts as a refusal.
    std::chrono::milliseconds timeLimit = kConfirmationTimeLimit;
};

// The confirmation window's payload: the given options plus `requestID`.
QJsonObject desktopConfirmationPayload(const DesktopConfirmationRequest& request,
                                       const QString& requestId);

// Opens the confirmation window (520 × 330, at least 420 × 280) and waits at most the time limit
// for the user's choice. true: confirmed; false: refused, closed or timed out (a window still open
// then is closed); nothing: no window could be shown (outside the host, not the main window, or
// creation failed), so the caller asks in the page instead.
QCoro::Task<std::optional<bool>> askDesktopConfirmation(WindowContext& context,
                                                        DesktopConfirmationRequest request);

}  // namespace xianyue::core
