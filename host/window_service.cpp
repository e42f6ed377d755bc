/*
 * Keeps the program's top-level windows in a label-keyed table of QPointers plus a creation-order
 * list, and creates, finds, sizes and removes them by label. createWindow connects each window's
 * closed signal and its destruction to forget, and whichever comes first removes the label and
 * emits windowClosed once. Lookups go through the QPointer, so a window deleted elsewhere reads as
 * absent.
 */
#include "host/window_service.h"

#include <QDebug>

namespace host {

WindowOptions mainWindowOptions(const AppConfig& config) {
    const WindowProfile login = loginWindowProfile();
    // The main window takes the login profile's size, minimum size and resizable flag, with an
    // empty payload.
    return WindowOptions{
        .label = kMainWindowLabel,
        .title = config.productName,
        .route = QStringLiteral("/"),
        .payload = {},
        .size = login.size,
        .minimumSize = login.minimumSize,
        .resizable = login.resizable,
        .centred = true,
        // A 1366 x 768 screen, or 1920 x 1080 at 150 %, is smaller than the working profile.
        .keepInsideWorkArea = true,
    };
}

WindowService::WindowService(QObject* parent) : QObject(parent) {}

WindowService::~WindowService() {
    // Windows are not deleted here; only their connections to this service are dropped.
    for (const QPointer<HostWindow>& window : std::as_const(windows_)) {
        if (window) {
            window->disconnect(this);
        }
    }
}

void WindowService::setContentFactory(ContentFactory factory) {
    contentFactory_ = std::move(factory);
}

HostWindow* WindowService::createWindow(const WindowOptions& options, QString* error) {
    auto fail = [error](const QString& reason) -> HostWindow* {
        if (error) {
            *error = reason;
        }
        return nullptr;
    };
    // The label's form is checked before its uniqueness, so an invalid label is reported as
    // invalid even if it is in use.
    if (!windowMayUseHostServices(options.label)) {
        return fail(QStringLiteral("窗口标签无效：%1").arg(options.label));
    }
    if (window(options.label)) {
        return fail(QStringLiteral("窗口已存在：%1").arg(options.label));
    }

    auto* created = new HostWindow(options.label);
    created->setWindowTitle(options.title);
    created->setKeptInsideWorkArea(options.keepInsideWorkArea);
    created->setMinimumWindowSize(options.minimumSize);
    created->setResizable(options.resizable);
    created->setWindowSize(options.size);
    if (contentFactory_) {
        created->setContent(contentFactory_(options));
    }

    // Registered before it is shown, so a lookup made while it shows already finds it.
    windows_.insert(options.label, created);
    order_.append(options.label);
    connect(created, &HostWindow::closed, this, &WindowService::forget);
    // destroyed covers a window deleted without a closed signal; the label is captured by value
    // because the window is being torn down when this runs.
    connect(created, &QObject::destroyed, this, [this, label = options.label] { forget(label); });

    created->show();
    // Now that the frame is known, the whole window has to fit.
    created->keepInsideWorkArea();
    // Centring comes after fitting to the work area, so it uses the final size.
    if (options.centred) {
        created->centreOnScreen();
    }
    created->raise();
    created->activateWindow();
    Q_EMIT windowCreated(options.label);
    return created;
}

HostWindow* WindowService::window(const QString& label) const {
    return windows_.value(label).data();
}

QStringList WindowService::labels() const {
    QStringList alive;
    for (const QString& label : order_) {
        // Skips a label whose window is already gone but not yet forgotten.
        if (window(label)) {
            alive.append(label);
        }
    }
    return alive;
}

bool WindowService::centre(const QString& label) {
    HostWindow* target = window(label);
    if (!target) {
        return false;
    }
    target->centreOnScreen();
    return true;
}

bool WindowService::setSize(const QString& label, QSize size) {
    HostWindow* target = window(label);
    if (!target || !size.isValid()) {
        return false;
    }
    target->setWindowSize(size);
    return true;
}

bool WindowService::setMinimumSize(const QString& label, QSize size) {
    HostWindow* target = window(label);
    if (!target || !size.isValid()) {
        return false;
    }
    target->setMinimumWindowSize(size);
    return true;
}

bool WindowService::setResizable(const QString& label, bool resizable) {
    HostWindow* target = window(label);
    if (!target) {
        return false;
    }
    target->setResizable(resizable);
    return true;
}

bool WindowService::close(const QString& label) {
    HostWindow* target = window(label);
    if (!target) {
        return false;
    }
    return target->close();
}

bool WindowService::destroy(const QString& label) {
    HostWindow* target = window(label);
    if (!target) {
        return false;
    }
    // forget runs first so windowClosed fires now and the label is free at once, before
    // deleteLater runs; the later destroyed signal then finds nothing and emits nothing.
    forget(label);
    target->hide();
    target->deleteLater();
    return true;
}

void WindowService::applyProfile(const QString& label, const WindowProfile& profile) {
    // The braced list evaluates its elements in order and every step runs even after one fails; a
    // missing window fails all four.
    const bool steps[] = {
        setResizable(label, profile.resizable),
        setMinimumSize(label, profile.minimumSize),
        setSize(label, profile.size),
        centre(label),
    };
    for (bool done : steps) {
        if (!done) {
            qWarning().noquote() << QStringLiteral("同步桌面窗口尺寸失败") << label << profile.name;
        }
    }
}

void WindowService::forget(const QString& label) {
    // remove returns the count removed, so a second call for the same label emits nothing.
    if (windows_.remove(label) > 0) {
        order_.removeAll(label);
        Q_EMIT windowClosed(label);
    }
}

}  // namespace host
