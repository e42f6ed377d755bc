/*
 * Tracks one registry's client stores and the actions in flight on them. Each ClientStore adds
 * itself when built and removes itself when destroyed. A PendingAction tells the registry when it
 * starts and, on destruction, when it finishes. waitThenResetAll waits until no action is pending,
 * then resets every living store.
 */
#include "client/core/window/store_registry.h"

#include <QCoro/QCoroSignal>

namespace xianyue::core {

ClientStore::ClientStore(StoreRegistry& registry, QString id, QObject* parent)
    : QObject(parent), registry_(&registry), id_(std::move(id)) {
    registry.add(this);
}

ClientStore::~ClientStore() {
    if (registry_) {
        registry_->remove(this);
    }
}

ClientStore::PendingAction ClientStore::beginAction() {
    return PendingAction(registry_.data());
}

ClientStore::PendingAction::PendingAction(StoreRegistry* registry) : registry_(registry) {
    if (registry_) {
        registry_->actionStarted();
    }
}

ClientStore::PendingAction::PendingAction(PendingAction&& other) noexcept
    : registry_(std::move(other.registry_)) {
    // Clearing the source means only the moved-to action reports the finish, and only once.
    other.registry_.clear();
}

ClientStore::PendingAction::~PendingAction() {
    if (registry_) {
        registry_->actionFinished();
    }
}

StoreRegistry::StoreRegistry(QObject* parent) : QObject(parent) {}

void StoreRegistry::add(ClientStore* store) {
    if (!stores_.contains(store)) {
        stores_.append(store);
    }
}

void StoreRegistry::remove(ClientStore* store) {
    stores_.removeAll(store);
}

QList<ClientStore*> StoreRegistry::stores() const {
    QList<ClientStore*> alive;
    for (const QPointer<ClientStore>& store : stores_) {
        if (store) {
            alive.append(store.data());
        }
    }
    return alive;
}

void StoreRegistry::resetAll() {
    for (ClientStore* store : stores()) {
        store->reset();
    }
}

QCoro::Task<void> StoreRegistry::waitThenResetAll() {
    QPointer<StoreRegistry> self(this);
    // Rechecks after each wake, because a new action may have started. Stops if the registry was
    // destroyed while waiting.
    while (self && self->pending_ > 0) {
        co_await qCoro(self.data(), &StoreRegistry::becameIdle);
    }
    if (self) {
        self->resetAll();
    }
}

void StoreRegistry::actionFinished() {
    // becameIdle fires only when the count falls to zero. A finish reported at zero does nothing.
    if (pending_ > 0 && --pending_ == 0) {
        Q_EMIT becameIdle();
    }
}

}  // namespace xianyue::core
