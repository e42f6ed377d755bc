#pragma once

// What areas add to the generic action form without the form knowing them: ready-made pickers
// for the fields' remote sources (customers, products) and behaviour of particular forms (the
// identity-number derivation of the customer form). Areas register once at start-up.

#include <QString>

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class RemoteSelect;
}

namespace xianyue::modules {

class ModuleActionDialog;

// Builds the picker of a remote source ("customers", "products") for a form shown in the window
// of `context`; nullptr when it cannot (the field then stays a plain multi-select).
using ActionRemoteEditor =
    std::function<ui::RemoteSelect*(core::WindowContext& context, QWidget* parent)>;
void registerActionRemoteEditor(const QString& source, ActionRemoteEditor editor);
ActionRemoteEditor actionRemoteEditor(const QString& source);
QStringList actionRemoteEditorSources();

// Runs on every new form of the page key and action label, after its fields exist.
using ActionFormBehaviour = std::function<void(ModuleActionDialog& dialog)>;
void registerActionFormBehaviour(const QString& pageKey, const QString& actionLabel,
                                 ActionFormBehaviour behaviour);
void applyActionFormBehaviours(ModuleActionDialog& dialog);

}  // namespace xianyue::modules
