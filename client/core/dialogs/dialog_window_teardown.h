#pragma once

#include "client/core/dialogs/completion.h"

#include <QObject>
#include <QString>

#include <memory>

namespace host {
class WindowService;
}

namespace xianyue::core {

// One run of "destroy every dialog window": destroys them and completes once all of them are gone.
// Lives as a child of the main window's context while it runs, so a second request can join it.
class DialogWindowTeardown : public QObject {
    Q_OBJECT

public:
    struct State {
        Completion done;
        QString failure;  // the first failure, empty when every window went
    };

    DialogWindowTeardown(host::WindowService& windows, QObject* parent);
    ~DialogWindowTeardown() override;

    const std::shared_ptr<State>& state() const { return m_state; }
    bool isRunning() const { return !m_state->done.isComplete(); }

private:
    void windowGone();
    void finish();

    std::shared_ptr<State> m_state = std::make_shared<State>();
    int m_pending = 0;
};

}  // namespace xianyue::core
