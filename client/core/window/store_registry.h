#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {

class StoreRegistry;

// Base of every client store except the session: it registers itself so that a logout or a new
// login can return it to its initial state, and counts its running actions so a login can wait
// for them first.
class ClientStore : public QObject {
    Q_OBJECT

public:
    ClientStore(StoreRegistry& registry, QString id, QObject* parent = nullptr);
    ~ClientStore() override;

    const QString& storeId() const { return id_; }

    // Back to the state the store had when it was created.
    virtual void reset() = 0;

    // Marks one action as pending for as long as it lives.
    class PendingAction {
    public:
        explicit PendingAction(StoreRegistry* registry);
        PendingAction(PendingAction&& other) noexcept;
        PendingAction& operator=(PendingAction&&) = delete;
        PendingAction(const PendingAction&) = delete;
        ~PendingAction();

    private:
        QPointer<StoreRegistry> registry_;
    };
    PendingAction beginAction();

private:
    QPointer<StoreRegistry> registry_;
    QString id_;
};

class StoreRegistry : public QObject {
    Q_OBJECT

public:
    explicit StoreRegistry(QObject* parent = nullptr);

    void add(ClientStore* store);
    void remove(ClientStore* store);
    QList<ClientStore*> stores() const;
    int pendingActions() const { return pending_; }

    // Resets every store at once, even while actions run.
    void resetAll();
    // Waits until no action is pending (again if new ones started meanwhile), then resets all.
    QCoro::Task<void> waitThenResetAll();

Q_SIGNALS:
    void becameIdle();

private:
    friend class ClientStore::PendingAction;
    void actionStarted() { ++pending_; }
    void actionFinished();

    QList<QPointer<ClientStore>> stores_;
    int pending_ = 0;
};

}  // namespace xianyue::core
