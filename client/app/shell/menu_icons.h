#pragma once

#include "client/core/access/navigation_menu.h"

#include <QString>

namespace xianyue::app {

// The icon (a name of the program's icon set) of a menu leaf by its route. Icons only help the
// eye find an entry again; they carry no meaning.
QString menuLeafIconName(const QString& route);

// The icon of a top-level entry: a leaf's own icon, or the icon of the area its children are in
// (found from any child, so it holds whatever children the user sees and however it is labelled).
QString menuSectionIconName(const core::MenuSection& section);

}  // namespace xianyue::app
