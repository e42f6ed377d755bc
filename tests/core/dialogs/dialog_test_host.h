#pragma once

// A real host in the test process: every window it creates gets a WindowContext of its own, as
// the client's root view gives it, so windows talk through the host's real event hub.

#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "host/host.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class DialogTestHost {
public:
    DialogTestHost()
        : host(host::appConfig()), storage(dir.filePath(QStringLiteral("storage.json"))) {
        host.windows().setContentFactory([this](const host::WindowOptions& options) {
            lastOptions = options;
            auto* content = new QWidget;
            contexts.insert(options.label, new xianyue::core::WindowContext(
                                               options.label, config(), &host, &storage, content));
            return content;
        });
    }

    ~DialogTestHost() {
        for (const QString& label : host.windows().labels()) {
            host.windows().destroy(label);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static xianyue::core::ApiConfig config() {
        return xianyue::core::ApiConfig::fromSettings(QStringLiteral("http://127.0.0.1:9/api"),
                                                      QString());
    }

    // The main window with its context.
    xianyue::core::WindowContext& main() {
        if (!host.windows().window(host::kMainWindowLabel)) {
            host.createMainWindow();
        }
        return *contexts.value(host::kMainWindowLabel);
    }

    xianyue::core::WindowContext* context(const QString& label) const {
        return contexts.value(label).data();
    }

    QTemporaryDir dir;
    host::Host host;
    xianyue::core::LocalStorage storage;
    QHash<QString, QPointer<xianyue::core::WindowContext>> contexts;
    std::optional<host::WindowOptions> lastOptions;
};

// What a task ended with; QCoro::waitFor cannot report a throwing task, so tests record instead.
template <class T>
struct Recorded {
    bool done = false;
    std::optional<T> value;
    QString failure;
};

template <class T, class Failure>
QCoro::Task<void> record(QCoro::Task<T> task, std::shared_ptr<Recorded<T>> into) {
    try {
        into->value = co_await task;
    } catch (const Failure& failure) {
        into->failure = failure.message();
    }
    into->done = true;
}
