#pragma once

// A real host in the test process whose windows show what the client shows: the main window gets
// a context, and a dialog route gets the dialog window host view of its kind with a context of
// its own, so windows talk through the host's real event hub.

#include "client/app/dialogs/dialog_window_host_view.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "host/host.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

class ModuleDialogHost {
public:
    ModuleDialogHost() : host(host::appConfig()), storage(dir.filePath(QStringLiteral("s.json"))) {
        host.windows().setContentFactory([this](const host::WindowOptions& options) {
            lastOptions = options;
            auto* root = new QWidget;
            auto* layout = new QVBoxLayout(root);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* context =
                new xianyue::core::WindowContext(options.label, config(), &host, &storage, root);
            contexts.insert(options.label, context);
            const QString prefix = QStringLiteral("/desktop-dialog/");
            if (options.route.startsWith(prefix)) {
                layout->addWidget(new xianyue::app::DialogWindowHostView(
                    *context, options.route.mid(prefix.size()), options.payload));
            }
            return root;
        });
    }

    ~ModuleDialogHost() {
        for (const QString& label : host.windows().labels()) {
            host.windows().destroy(label);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static xianyue::core::ApiConfig config() {
        return xianyue::core::ApiConfig::fromSettings(QStringLiteral("http://127.0.0.1:9/api"),
                                                      QString());
    }

    xianyue::core::WindowContext& main() {
        if (!host.windows().window(host::kMainWindowLabel)) {
            host.createMainWindow();
        }
        return *contexts.value(host::kMainWindowLabel);
    }

    xianyue::core::WindowContext* context(const QString& label) const {
        return contexts.value(label).data();
    }

    // The view of type View shown in the window `label`, or null.
    template <class View>
    View* viewIn(const QString& label) {
        host::HostWindow* window = host.windows().window(label);
        return window ? window->findChild<View*>() : nullptr;
    }

    QTemporaryDir dir;
    host::Host host;
    xianyue::core::LocalStorage storage;
    QHash<QString, QPointer<xianyue::core::WindowContext>> contexts;
    std::optional<host::WindowOptions> lastOptions;
};
