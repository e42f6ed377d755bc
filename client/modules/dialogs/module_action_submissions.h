#pragma once

#include "client/modules/dialogs/action_handler.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace host {
class EventHub;
struct HostEvent;
}  // namespace host

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

// The main window's side of the generic forms' windows, for one page while it lives: it takes
// each module action submission, runs the page's handler and answers the window that sent it
// ("quillmere:module-action:result" with `submissionId`, `success` and `message`).
//
// Malformed submissions, and those whose `sourceWindowLabel` is not the window that sent them,
// are ignored: an answer may only go back to the window that asked. A submission for another
// page, or without an action label, is answered "当前页面无法处理该操作". Outside the main window
// it listens to nothing.
class ModuleActionSubmissions : public QObject {
    Q_OBJECT

public:
    ModuleActionSubmissions(core::WindowContext& mainContext, QString pageKey,
                            ActionHandler handler, QObject* parent = nullptr);
    ~ModuleActionSubmissions() override;

    bool isListening() const { return m_listener != 0; }

    static QString wrongPageText() { return QStringLiteral("当前页面无法处理该操作"); }

private:
    void receive(const host::HostEvent& event);

    QPointer<host::EventHub> m_events;
    QString m_ownLabel;
    QString m_pageKey;
    ActionHandler m_handler;
    quint64 m_listener = 0;
};

}  // namespace xianyue::modules
