#pragma once

#include "host/app_config.h"
#include "host/host_window.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace host {

// What a new window is: its label, title, the route its client shows first, the payload handed
// over in memory, and its geometry. The defaults are those of a dialog window.
struct WindowOptions {
    QString label;
    QString title;
    QString route;
    QJsonValue payload;
    QSize size{840, 760};
    QSize minimumSize{720, 560};
    bool resizable = true;
    bool centred = true;
    // Sizes and minimums shrink where the screen's available area is smaller.
    bool keepInsideWorkArea = true;
};

// The main window as the program starts: fixed, centred, at the login profile's size, and like
// every window kept inside the screen's available area.
WindowOptions mainWindowOptions(const AppConfig& config);

// Creates, finds, sizes and removes the program's top-level windows by label.
class WindowService : public QObject {
    Q_OBJECT

public:
    // Builds the content of a window (the client's view for its route). The host knows no views.
    using ContentFactory = std::function<QWidget*(const WindowOptions&)>;

    explicit WindowService(QObject* parent = nullptr);
    ~WindowService() override;

    void setContentFactory(ContentFactory factory);

    // Creates and shows a window; fails, with the reason in *error, when the label is in use or
    // is neither "main" nor a "dialog-" label.
    HostWindow* createWindow(const WindowOptions& options, QString* error = nullptr);

    HostWindow* window(const QString& label) const;
    QStringList labels() const;

    bool centre(const QString& label);
    bool setSize(const QString& label, QSize size);
    bool setMinimumSize(const QString& label, QSize size);
    bool setResizable(const QString& label, bool resizable);
    // Asks the window to close, as the user's close button does.
    bool close(const QString& label);
    // Removes the window at once, without asking it.
    bool destroy(const QString& label);

    // Switches a window to a size profile: resizable flag, minimum size, size, then centre.
    // A failed step is logged and the others still run.
    void applyProfile(const QString& label, const WindowProfile& profile);

Q_SIGNALS:
    void windowCreated(const QString& label);
    void windowClosed(const QString& label);

private:
    void forget(const QString& label);

    ContentFactory contentFactory_;
    QHash<QString, QPointer<HostWindow>> windows_;
    QStringList order_;  // creation order, so listings are stable
};

}  // namespace host
