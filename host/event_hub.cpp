/*
 * Routes named events to listeners registered per window label. listen() stores each handler under
 * a rising id in an ordered map, and emitTo() and emitToAll() queue the event on the hub's thread.
 * deliver() later runs the matching handlers in id order, so a handler never runs inside the emit
 * call.
 */
#include "host/event_hub.h"

#include <QMetaObject>

#include <algorithm>
#include <vector>

namespace host {

EventHub::EventHub(QObject* parent) : QObject(parent) {}

EventHub::ListenerId EventHub::listen(const QString& windowLabel, const QString& name,
                                      QObject* context, Handler handler) {
    // Ids start at 1 and only grow, so map order is registration order.
    const ListenerId id = nextId_++;
    listeners_.emplace(id, Listener{windowLabel, name, context, std::move(handler)});
    if (context) {
        // The hub is the receiver, so this connection goes away with the hub. unlisten() on an id
        // that is already gone erases nothing.
        connect(context, &QObject::destroyed, this, [this, id] { unlisten(id); });
    }
    return id;
}

void EventHub::unlisten(ListenerId id) {
    listeners_.erase(id);
}

void EventHub::unlistenWindow(const QString& windowLabel) {
    std::erase_if(listeners_, [&](const auto& entry) {
        return entry.second.windowLabel == windowLabel;
    });
}

void EventHub::emitToAll(const QString& name, const QJsonValue& payload,
                         const QString& sourceLabel) {
    post(std::nullopt, HostEvent{name, payload, sourceLabel});
}

void EventHub::emitTo(const QString& targetLabel, const QString& name, const QJsonValue& payload,
                      const QString& sourceLabel) {
    post(targetLabel, HostEvent{name, payload, sourceLabel});
}

bool EventHub::hasListener(const QString& windowLabel, const QString& name) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const auto& entry) {
        return entry.second.windowLabel == windowLabel && entry.second.name == name;
    });
}

void EventHub::post(const std::optional<QString>& targetLabel, HostEvent event) {
    // Queued calls on one thread run in posting order, which keeps events in order.
    QMetaObject::invokeMethod(
        this, [this, targetLabel, event = std::move(event)] { deliver(targetLabel, event); },
        Qt::QueuedConnection);
}

void EventHub::deliver(const std::optional<QString>& targetLabel, const HostEvent& event) {
    // Collect first: a handler may add or remove listeners while we deliver.
    std::vector<ListenerId> receivers;
    for (const auto& [id, listener] : listeners_) {
        // With no target, every window matches. With a target, only listeners registered under
        // exactly that label match.
        if (listener.name == event.name && (!targetLabel || listener.windowLabel == *targetLabel)) {
            receivers.push_back(id);
        }
    }
    for (ListenerId id : receivers) {
        const auto it = listeners_.find(id);
        // An earlier handler in this same delivery may have removed this listener, so it is
        // skipped.
        if (it == listeners_.end()) {
            continue;
        }
        Handler handler = it->second.handler;  // copy: the handler may unlisten itself
        handler(event);
    }
}

}  // namespace host
