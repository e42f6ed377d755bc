#pragma once

#include "client/core/api/api_client.h"
#include "client/core/window/store_registry.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <typeindex>

namespace host {
class Host;
class EventHub;
class WindowService;
}  // namespace host

namespace xianyue::core {

// Everything one window's client owns: its label, its request layer (own token and generation),
// its stores (created on first use) and its way to the native host. Each top-level window has one;
// windows share only what the host and the local storage share.
class WindowContext : public QObject {
    Q_OBJECT

public:
    WindowContext(QString label, ApiConfig config, host::Host* host,
                  LocalStorage* storage = nullptr, QObject* parent = nullptr);
    ~WindowContext() override;

    const QString& label() const { return label_; }
    bool isMainWindow() const;
    bool isDialogWindow() const;
    // Whether this window writes and deletes the persisted session record. Dialog windows take
    // their session from it but leave it to the main window.
    bool keepsSessionRecord() const;

    ApiClient& api() { return api_; }
    StoreRegistry& stores() { return stores_; }
    LocalStorage& storage() { return *storage_; }

    // The host's services as this window may use them; null outside the host or when the
    // window's label is not covered by the host's access rule.
    host::Host* host() const { return host_; }
    host::EventHub* events() const;
    host::WindowService* windows() const;

    // Calls a native command; throws host::CommandError with the command's message.
    QCoro::Task<QJsonValue> invokeCommand(QString name, QJsonObject args = {});

    // The one store of type T of this window, created on first use with (WindowContext&).
    template <class T>
    T& store() {
        const std::type_index key(typeid(T));
        auto it = storeObjects_.find(key);
        if (it == storeObjects_.end()) {
            auto* created = new T(*this);
            created->setParent(this);
            it = storeObjects_.insert(key, created);
        }
        return *static_cast<T*>(it.value());
    }

private:
    QString label_;
    host::Host* host_ = nullptr;
    LocalStorage* storage_ = nullptr;
    StoreRegistry stores_;
    ApiClient api_;
    QHash<std::type_index, QObject*> storeObjects_;
};

}  // namespace xianyue::core
