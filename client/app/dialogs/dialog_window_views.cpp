/*
 * Keeps one process-wide table from dialog kind to view factory, created on first use with the
 * confirmation kind already in it. Registering ignores an empty kind or an empty factory and
 * replaces an earlier entry for the same kind; looking up an unknown kind gives an empty factory.
 */
#include "client/app/dialogs/dialog_window_views.h"

#include "client/app/dialogs/desktop_confirmation_window_view.h"
#include "client/core/dialogs/desktop_confirmation.h"

#include <QHash>

namespace xianyue::app {

namespace {

QWidget* createConfirmationView(core::WindowContext& context, const QJsonValue& payload) {
    return new DesktopConfirmationWindowView(context, payload);
}

QHash<QString, DialogWindowViewFactory>& factories() {
    static QHash<QString, DialogWindowViewFactory> registered{
        {core::kConfirmationDialogKind.toString(), &createConfirmationView},
    };
    return registered;
}

}  // namespace

void registerDialogWindowView(const QString& kind, DialogWindowViewFactory factory) {
    if (kind.isEmpty() || !factory) {
        return;
    }
    factories().insert(kind, std::move(factory));
}

DialogWindowViewFactory dialogWindowViewFactory(const QString& kind) {
    return factories().value(kind);
}

QStringList registeredDialogWindowKinds() {
    QStringList kinds = factories().keys();
    // Sorted so the list has a stable order, which QHash keys do not guarantee.
    kinds.sort();
    return kinds;
}

}  // namespace xianyue::app
