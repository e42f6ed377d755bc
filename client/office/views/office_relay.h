#pragma once

// How the office windows hand their work to the main window: each change travels as a module
// action submission (page key and action label) and comes back as an outcome the window shows.

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::office {

// What an office action ended with, whether the main window ran it for a window or the page
// ran it itself.
struct ActionOutcome {
    bool ok = false;
    QString message;
    QJsonObject data;
};

// Window submissions that write wait this long for the main window's answer.
inline constexpr std::chrono::milliseconds kOfficeSaveTimeLimit{30'000};
inline constexpr std::chrono::milliseconds kOfficeLookupTimeLimit{15'000};

// Sends `values` as the submission of `actionLabel` for the main window's page `pageKey` and
// waits up to `limit`. Never throws: a time-out or a missing connection is an outcome with its
// message; a refusal carries the main window's message, else `fallback`.
QCoro::Task<ActionOutcome> submitToMainWindow(core::WindowContext& context, QString pageKey,
                                              QString actionLabel, QJsonObject values,
                                              std::chrono::milliseconds limit, QString fallback);

}  // namespace xianyue::office
