/*
 * Opens dialog kinds in native host windows and tears all of them down again. openDialogWindow
 * looks up the kind's route, draws a label the host does not use yet, and asks the WindowService
 * for a centred, resizable window. It destroys the new window again when it is hidden or took too
 * long. destroyDialogWindows joins a running DialogWindowTeardown among the main context's
 * children or creates one, and awaitTeardown turns that teardown's shared State into a task that
 * throws the first recorded failure.
 */
#include "client/core/dialogs/dialog_windows.h"

#include "client/core/access/route_table.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_window_teardown.h"
#include "client/core/window/window_context.h"
#include "host/app_config.h"
#include "host/window_service.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {

namespace {

// Two windows of one kind opened in the same millisecond may draw the same number; a fresh draw
// settles it.
constexpr int kLabelAttempts = 4;

// Linear search over the route table; gives a pointer into dialogRoutes(), or null for an unknown
// kind.
const DialogRoute* findDialogRoute(QStringView kind) {
    for (const DialogRoute& route : dialogRoutes()) {
        if (route.kind == kind) {
            return &route;
        }
    }
    return nullptr;
}

// Takes the State by shared pointer so it outlives a teardown object that deletes itself in
// finish; a non-empty failure text becomes ApiRequestError with status 0.
QCoro::Task<void> awaitTeardown(std::shared_ptr<DialogWindowTeardown::State> state) {
    co_await state->done;
    if (!state->failure.isEmpty()) {
        throw ApiRequestError(state->failure, 0);
    }
}

}  // namespace

// bounded(1001) draws 0 to 1000, so a label ends like "order-create-123456-42" after the prefix.
QString makeDialogWindowLabel(QStringView kind) {
    return host::kDialogLabelPrefix + kind.toString() + u'-' +
           QString::number(QDateTime::currentMSecsSinceEpoch()) + u'-' +
           QString::number(QRandomGenerator::global()->bounded(1001));
}

std::optional<QString> openDialogWindow(WindowContext& context,
                                        const DialogWindowRequest& request) {
    host::WindowService* windows = context.windows();
    if (!windows) {
        return std::nullopt;
    }
    const DialogRoute* route = findDialogRoute(request.kind);
    if (!route) {
        qWarning().noquote() << u"打开桌面弹窗失败：未知的弹窗类型"_s << request.kind;
        return std::nullopt;
    }

    // Draws a first label, then redraws while the host already has a window of that name, with at
    // most kLabelAttempts draws in all.
    QString label;
    for (int attempt = 0; attempt < kLabelAttempts && (label.isEmpty() || windows->window(label));
         ++attempt) {
        label = makeDialogWindowLabel(request.kind);
    }
    host::WindowOptions options;
    options.label = label;
    options.title = request.title.isEmpty() ? route->title : request.title;
    options.route = dialogRoutePath(request.kind);
    options.payload = request.payload;
    options.size = request.size;
    options.minimumSize = request.minimumSize;
    options.resizable = true;
    options.centred = true;
    options.keepInsideWorkArea = true;

    // The clock measures only createWindow against kDialogWindowCreationLimit (5000 ms).
    QElapsedTimer clock;
    clock.start();
    QString error;
    host::HostWindow* window = windows->createWindow(options, &error);
    if (!window) {
        qWarning().noquote() << u"打开桌面弹窗失败"_s << error;
        return std::nullopt;
    }
    // The caller falls back to its in-window dialog; a window that shows up late must not stand
    // next to it.
    if (!window->isVisible() || clock.elapsed() > kDialogWindowCreationLimit.count()) {
        qWarning().noquote() << u"打开桌面弹窗超时"_s << label;
        windows->destroy(label);
        return std::nullopt;
    }
    return label;
}

DialogWindowTeardown::DialogWindowTeardown(host::WindowService& windows, QObject* parent)
    : QObject(parent) {
    for (const QString& label : windows.labels()) {
        if (!label.startsWith(host::kDialogLabelPrefix)) {
            continue;
        }
        host::HostWindow* window = windows.window(label);
        if (!window) {
            continue;
        }
        const auto watch =
            connect(window, &QObject::destroyed, this, &DialogWindowTeardown::windowGone);
        ++m_pending;
        // The destroyed connection is made and counted before destroy, so a window that goes
        // during the call still reaches windowGone; a refusal that leaves the window in place
        // undoes both and keeps only the first failure text.
        if (!windows.destroy(label) && windows.window(label)) {
            disconnect(watch);
            --m_pending;
            if (m_state->failure.isEmpty()) {
                m_state->failure = u"无法关闭桌面弹窗：%1"_s.arg(label);
            }
        }
    }
    // With no dialog windows, or none left to wait for, finish runs at once.
    if (m_pending == 0) {
        finish();
    }
}

DialogWindowTeardown::~DialogWindowTeardown() {
    // The main window is going away: nobody may wait forever.
    m_state->done.complete();
}

void DialogWindowTeardown::windowGone() {
    if (--m_pending == 0) {
        finish();
    }
}

// Completes the shared State before scheduling its own deletion; awaiters hold the State through
// their shared pointer.
void DialogWindowTeardown::finish() {
    m_state->done.complete();
    deleteLater();
}

QCoro::Task<void> destroyDialogWindows(WindowContext& context) {
    // Any window but the main one gets an already completed State, so its task ends without work
    // or error.
    host::WindowService* windows = context.isMainWindow() ? context.windows() : nullptr;
    if (!windows) {
        auto nothingToDo = std::make_shared<DialogWindowTeardown::State>();
        nothingToDo->done.complete();
        return awaitTeardown(std::move(nothingToDo));
    }
    for (DialogWindowTeardown* running :
         context.findChildren<DialogWindowTeardown*>(Qt::FindDirectChildrenOnly)) {
        if (running->isRunning()) {
            return awaitTeardown(running->state());
        }
    }
    auto* teardown = new DialogWindowTeardown(*windows, &context);
    return awaitTeardown(teardown->state());
}

bool isDialogWindowMode(QStringView routeName) {
    return isDialogRouteName(routeName);
}

}  // namespace xianyue::core
