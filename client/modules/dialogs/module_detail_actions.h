#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace host {
class EventHub;
struct HostEvent;
}  // namespace host

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

// The main window's side of the detail windows, for one page while it lives: each action a
// detail window of this page reports reaches `onAction` with the record id and the action's
// label. Notices for other pages and malformed ones are ignored. Outside the main window it
// listens to nothing.
class ModuleDetailActions : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QString recordId, QString label)>;

    ModuleDetailActions(core::WindowContext& mainContext, QString pageKey, Handler onAction,
                        QObject* parent = nullptr);
    ~ModuleDetailActions() override;

    bool isListening() const { return m_listener != 0; }

private:
    void receive(const host::HostEvent& event);

    QPointer<host::EventHub> m_events;
    QString m_pageKey;
    Handler m_onAction;
    quint64 m_listener = 0;
};

}  // namespace xianyue::modules
