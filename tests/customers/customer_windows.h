#pragma once

// The customer tests' world: the local service with its demo agency, and a real host whose every
// window gets a WindowContext of its own (as the client's root gives it), talking to that
// service. Windows talk through the host's real event hub.

#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "host/host.h"
#include "tests/core/session/session_test_bed.h"
#include "tests/core/session/task_outcome.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

class CustomerWindows {
public:
    explicit CustomerWindows(const QString& apiBase)
        : apiBase_(apiBase),
          host(host::appConfig()),
          storage(dir.filePath(QStringLiteral("storage.json"))) {
        host.windows().setContentFactory([this](const host::WindowOptions& options) {
            auto* content = new QWidget;
            contexts.insert(
                options.label,
                new xianyue::core::WindowContext(
                    options.label, xianyue::core::ApiConfig::fromSettings(apiBase_, QString()),
                    &host, &storage, content));
            return content;
        });
    }

    ~CustomerWindows() {
        for (const QString& label : host.windows().labels())
            host.windows().destroy(label);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    xianyue::core::WindowContext& main() {
        if (!host.windows().window(host::kMainWindowLabel))
            host.createMainWindow();
        return *contexts.value(host::kMainWindowLabel);
    }

    // Logs the main window in with a demo account.
    bool login(const QString& account) {
        const auto outcome =
            xianyue::testing::finish(main().store<xianyue::core::SessionStore>().login(
                account, xianyue::testing::kDemoPassword));
        if (outcome.failed)
            qWarning() << "login failed:" << outcome.message;
        return !outcome.failed && outcome.finished;
    }

    // A new dialog window's context, or null.
    xianyue::core::WindowContext* openDialog() {
        const std::optional<QString> label = xianyue::core::openDialogWindow(
            main(), {.kind = QStringLiteral("action"), .title = QStringLiteral("操作")});
        return label ? contexts.value(*label).data() : nullptr;
    }

    QTemporaryDir dir;
    QString apiBase_;
    host::Host host;
    xianyue::core::LocalStorage storage;
    QHash<QString, QPointer<xianyue::core::WindowContext>> contexts;
};
