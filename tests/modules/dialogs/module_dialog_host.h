#pragma once

// A real host in the test process whose windows show what the client shows: the main window gets
// a context, and a dialog route gets the dialog window host view of its kind with a context of
// its own, so windows talk through the host's real event hub.

#include "client/app/dialogs/dialog_window_host_view.h"
#include "tests/core/dialogs/dialog_test_host.h"

#include <QVBoxLayout>

class ModuleDialogHost : public DialogTestHost {
public:
    ModuleDialogHost() {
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

    // The view of type View shown in the window `label`, or null.
    template <class View>
    View* viewIn(const QString& label) {
        host::HostWindow* window = host.windows().window(label);
        return window ? window->findChild<View*>() : nullptr;
    }
};
