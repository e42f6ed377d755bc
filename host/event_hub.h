#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace host {

// One event between windows: its name ("quillmere:..."), a JSON payload and the label of the
// window that sent it.
struct HostEvent {
    QString name;
    QJsonValue payload;
    QString sourceLabel;
};

// Delivers named events to all windows or to one window by label. Delivery is asynchronous
// (never inside the emitting call) and in the order the events were emitted.
class EventHub : public QObject {
    Q_OBJECT

public:
    using ListenerId = quint64;
    using Handler = std::function<void(const HostEvent&)>;

    explicit EventHub(QObject* parent = nullptr);

    // Listens, on behalf of the window `windowLabel`, to events named `name`. The listener is
    // removed by unlisten() or when `context` is destroyed.
    ListenerId listen(const QString& windowLabel, const QString& name, QObject* context,
                      Handler handler);
    void unlisten(ListenerId id);
    // Removes every listener of one window, e.g. when it closes.
    void unlistenWindow(const QString& windowLabel);

    void emitToAll(const QString& name, const QJsonValue& payload, const QString& sourceLabel);
    void emitTo(const QString& targetLabel, const QString& name, const QJsonValue& payload,
                const QString& sourceLabel);

    bool hasListener(const QString& windowLabel, const QString& name) const;

private:
    struct Listener {
        QString windowLabel;
        QString name;
        QPointer<QObject> context;
        Handler handler;
    };

    void post(const std::optional<QString>& targetLabel, HostEvent event);
    void deliver(const std::optional<QString>& targetLabel, const HostEvent& event);

    ListenerId nextId_ = 1;
    // Kept ordered by id so that listeners run in the order they were added.
    std::map<ListenerId, Listener> listeners_;
};

}  // namespace host
