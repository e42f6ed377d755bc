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

// Asks whether the existing file at `path` may be replaced: true to replace it. The save dialog
// asks this itself for the name the user typed; the saver asks again when it had to change that
// name's extension. Several may be pending at once.
using ReplaceConfirmer = std::function<QCoro::Task<bool>(QString path)>;

// The platform's save dialog, shown without blocking any window and awaited until it closes.
QCoro::Task<std::optional<QUrl>> chooseSaveLocationWithDialog(QString defaultName, QString filter);

// A message box asking "“{name}”已存在。要替换它吗？", shown without blocking any window;
// closing it counts as "no". Without a graphical interface nothing is replaced.
QCoro::Task<bool> confirmReplaceWithDialog(QString path);

}  // namespace host
