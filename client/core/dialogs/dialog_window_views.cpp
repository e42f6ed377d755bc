/*
 * Keeps a process-wide table of dialog view factories keyed by kind. Registering a kind again
 * replaces its factory, and an unknown kind gives a default-constructed factory.
 */
#include "client/core/dialogs/dialog_window_views.h"

#include <QHash>

namespace xianyue::core {

namespace {

QHash<QString, DialogWindowViewFactory>& factories() {
    static QHash<QString, DialogWindowViewFactory> registered;
    return registered;
}

}  // namespace

void registerDialogWindowView(const QString& kind, DialogWindowViewFactory factory) {
    // An empty kind or an empty factory is silently ignored.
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
    kinds.sort();
    return kinds;
}

}  // namespace xianyue::core
