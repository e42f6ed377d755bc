#pragma once

// Dialog windows: secondary forms in native windows of their own, labelled "dialog-{kind}-...",
// showing the route "/desktop-dialog/{kind}" with their input handed over in memory.

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QSize>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace xianyue::core {

class WindowContext;

// What a caller asks for when it opens a dialog window.
struct DialogWindowRequest {
    QString kind;        // selects the route and the view, e.g. "order-create"
    QString title;       // native window title; empty: the title of the kind's route
    QJsonValue payload;  // the dialog's input; undefined for none
    QSize size{840, 760};
    QSize minimumSize{720, 560};
};

// A window that has not shown within this time counts as not created.
inline constexpr std::chrono::milliseconds kDialogWindowCreationLimit{5'000};

// "dialog-" + kind + "-" + milliseconds since 1970 + "-" + a random number from 0 to 1000.
QString makeDialogWindowLabel(QStringView kind);

// Opens a dialog window: centred, resizable, focused, kept inside the work area, without owner.
// Gives the new window's label, or nothing when it could not be created (outside the host, the
// host refused, or it did not show in time); the caller then uses its in-window fallback.
std::optional<QString> openDialogWindow(WindowContext& context, const DialogWindowRequest& request);

// Destroys every "dialog-" window and waits until all of them are gone. Only the main window
// does it (elsewhere it does nothing); a second call while one runs joins the running one. The
// first failure is thrown at the end as ApiRequestError (status 0).
QCoro::Task<void> destroyDialogWindows(WindowContext& context);

// Whether a route name is shown in dialog-window mode: forms fill the whole window there, without
// a dimmed backdrop and without closing on outside clicks.
bool isDialogWindowMode(QStringView routeName);

}  // namespace xianyue::core
