#pragma once

// The program as it runs, for window tests: the local service with demo data, the real host with
// the client installed, and the main window signed in. Areas install their own views first.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "host/app_config.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace host_fixture {

inline QString windowLabelStartingWith(host::Host& host, const QString& prefix) {
    for (const QString& label : host.windows().labels()) {
        if (label.startsWith(prefix))
            return label;
    }
    return {};
}

template <class View>
View* viewIn(host::Host& host, const QString& label) {
    host::HostWindow* window = host.windows().window(label);
    return window ? window->findChild<View*>() : nullptr;
}

struct RunningProgram {
    QTemporaryDir data;
    std::unique_ptr<xianyue::service::LocalService> service;
    std::unique_ptr<host::Host> host;
    host::HostWindow* mainWindow = nullptr;
    xianyue::app::AppRoot* root = nullptr;

    xianyue::core::WindowContext& context() { return root->context(); }

    // Starts everything and signs `user` in; false (with a test failure recorded) when a step
    // fails. Call through QVERIFY.
    bool start(const QString& user, const QString& password = QStringLiteral("Xianyue@2026")) {
        service = std::make_unique<xianyue::service::LocalService>(
            xianyue::service::ServiceOptions{.dataDir = data.path()});
        if (!service->start(0))
            return false;
        qputenv("XIANYUE_API_BASE", service->apiBase().toUtf8());
        host = std::make_unique<host::Host>(host::appConfig());
        xianyue::app::installClient(*host);
        mainWindow = host->createMainWindow();
        if (!mainWindow)
            return false;
        root = mainWindow->findChild<xianyue::app::AppRoot*>();
        if (!root || !QTest::qWaitFor([this] { return root->router().hasRoute(); }, 10000))
            return false;
        const xianyue::testing::TaskOutcome login = xianyue::testing::finish(
            context().store<xianyue::core::SessionStore>().login(user, password));
        if (!login.finished || login.failed) {
            qWarning("login failed: %s", qPrintable(login.message));
            return false;
        }
        return true;
    }

    // Closes every window and lets their deferred deletions run.
    void closeWindows() {
        if (!host)
            return;
        for (const QString& label : host->windows().labels())
            host->windows().destroy(label);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace host_fixture
