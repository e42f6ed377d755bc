#pragma once

// What the session tests run against: the local service on loopback, a real host (windows,
// events, the credential commands) and window contexts that share one local storage file.

#include "client/core/api/api_config.h"
#include "client/core/session/request_verbs.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "host/host.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace xianyue::testing {

// The credential commands and local storage resolve the user's folders: keep them inside the
// test's own folder even when the test runs outside CTest.
inline void isolateUserFolders(const QTemporaryDir& home) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
}

// The local service with its own data folder (seeded with the demo agency on start).
class RunningService {
public:
    RunningService() {
        service::ServiceOptions options;
        options.dataDir = dir_.path();
        service_ = std::make_unique<service::LocalService>(options);
        QString error;
        started_ = service_->start(0, &error);
        if (!started_) {
            qWarning() << "local service did not start:" << error;
        }
    }
    bool started() const { return started_; }
    QString apiBase() const { return service_->apiBase(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<service::LocalService> service_;
    bool started_ = false;
};

// One call to the service with a given token, from a client of its own (so nothing of the
// windows under test is touched).
inline ValueOutcome<QJsonValue> callWithToken(const QString& apiBase, const QString& token,
                                              const QString& path,
                                              core::RequestOptions options = {}) {
    QTemporaryDir folder;
    core::LocalStorage storage(folder.filePath(QStringLiteral("probe.json")));
    core::ApiClient client(core::ApiConfig::fromSettings(apiBase, QString()), &storage);
    client.setToken(token);
    return finish(client.json(path, std::move(options)));
}

inline const QString kDemoPassword = QStringLiteral("Xianyue@2026");

class SessionTestBed {
public:
    explicit SessionTestBed(const QString& apiBase)
        : apiBase_(apiBase),
          storage_(std::make_unique<core::LocalStorage>(
              folder_.filePath(QStringLiteral("local-storage.json")))),
          host_(std::make_unique<host::Host>(host::appConfig())) {}

    ~SessionTestBed() {
        for (const QString& label : host_->windows().labels()) {
            host_->windows().destroy(label);
        }
        contexts_.clear();
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    host::Host& host() { return *host_; }
    core::LocalStorage& storage() { return *storage_; }
    const QString& apiBase() const { return apiBase_; }

    // The client of one window, created on first use.
    core::WindowContext& context(const QString& label = QStringLiteral("main")) {
        auto& slot = contexts_[label];
        if (!slot) {
            slot = std::make_unique<core::WindowContext>(
                label, core::ApiConfig::fromSettings(apiBase_, QString()), host_.get(),
                storage_.get());
        }
        return *slot;
    }
    core::SessionStore& session(const QString& label = QStringLiteral("main")) {
        return context(label).store<core::SessionStore>();
    }

    // A host command run to its end.
    ValueOutcome<QJsonValue> command(const QString& name, const QJsonObject& args = {}) {
        return finish(host_->commands().invoke(name, args));
    }

    // Logs the window in with a demo account; false when it did not work.
    bool login(const QString& account, const QString& label = QStringLiteral("main")) {
        const TaskOutcome outcome = finish(session(label).login(account, kDemoPassword));
        if (outcome.failed) {
            qWarning() << "login failed:" << outcome.message;
        }
        return outcome.finished && !outcome.failed;
    }

private:
    QTemporaryDir folder_;
    QString apiBase_;
    std::unique_ptr<core::LocalStorage> storage_;
    std::unique_ptr<host::Host> host_;
    std::map<QString, std::unique_ptr<core::WindowContext>> contexts_;
};

}  // namespace xianyue::testing
