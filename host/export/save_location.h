#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace host {

// Asks the user where to save: given the proposed file name and the dialog's one filter, yields
// the chosen location, or nullopt when the user cancelled. Throws SaveDialogUnavailable when no
// dialog can be shown. Several may be pending at once.
using SaveLocationChooser =
    std::function<QCoro::Task<std::optional<QUrl>>(QString defaultName, QString filter)>;

struct SaveDialogUnavailable {
    QString reason;
};

// The platform's save dialog, shown without blocking any window and awaited until it closes.
QCoro::Task<std::optional<QUrl>> chooseSaveLocationWithDialog(QString defaultName, QString filter);

}  // namespace host
