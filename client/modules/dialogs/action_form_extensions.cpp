/*
 * Keeps two process-wide registries in function-local statics: remote pickers keyed by source
 * name, and form behaviours keyed by page key and action label. Areas fill them through the
 * register functions. The dialog later looks up pickers by source and calls
 * applyActionFormBehaviours.
 */
#include "client/modules/dialogs/action_form_extensions.h"

#include "client/modules/dialogs/module_action_dialog.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace xianyue::modules {

namespace {

QHash<QString, ActionRemoteEditor>& remoteEditors() {
    static QHash<QString, ActionRemoteEditor> editors;
    return editors;
}

struct Behaviour {
    QString pageKey;
    QString actionLabel;
    ActionFormBehaviour apply;
};

QList<Behaviour>& behaviours() {
    static QList<Behaviour> registered;
    return registered;
}

}  // namespace

void registerActionRemoteEditor(const QString& source, ActionRemoteEditor editor) {
    // Registering a source again replaces its editor.
    remoteEditors().insert(source, std::move(editor));
}

ActionRemoteEditor actionRemoteEditor(const QString& source) {
    // An unknown source yields an empty std::function, which callers must test before calling.
    return remoteEditors().value(source);
}

QStringList actionRemoteEditorSources() {
    return remoteEditors().keys();
}

void registerActionFormBehaviour(const QString& pageKey, const QString& actionLabel,
                                 ActionFormBehaviour behaviour) {
    for (Behaviour& existing : behaviours()) {
        // A repeat registration replaces the behaviour in place, keeping its position in the run
        // order.
        if (existing.pageKey == pageKey && existing.actionLabel == actionLabel) {
            existing.apply = std::move(behaviour);
            return;
        }
    }
    behaviours().append({pageKey, actionLabel, std::move(behaviour)});
}

void applyActionFormBehaviours(ModuleActionDialog& dialog) {
    for (const Behaviour& behaviour : behaviours()) {
        if (behaviour.pageKey == dialog.payload().pageKey &&
            behaviour.actionLabel == dialog.payload().actionLabel && behaviour.apply) {
            behaviour.apply(dialog);
        }
    }
}

}  // namespace xianyue::modules
