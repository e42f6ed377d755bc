/*
 * Keeps the set of open section labels: toggle flips one label's membership and followRoute only
 * ever adds, so sections close only through toggle.
 */
#include "client/core/access/navigation_menu_state.h"

namespace xianyue::core {

void NavigationMenuState::toggle(const QString& sectionLabel) {
    if (!m_open.remove(sectionLabel)) {
        m_open.insert(sectionLabel);
    }
}

void NavigationMenuState::followRoute(const QList<MenuSection>& menu, QStringView currentPath) {
    const QString label = sectionLabelForRoute(menu, currentPath);
    if (!label.isEmpty()) {
        m_open.insert(label);
    }
}

}  // namespace xianyue::core
