#pragma once

#include "client/core/access/navigation_menu.h"

#include <QSet>
#include <QString>
#include <QStringView>

namespace xianyue::core {

// Which sections of the side bar are open. Sections open by a click or when the current route
// moves into them; they never close on their own.
class NavigationMenuState {
public:
    bool isOpen(const QString& sectionLabel) const { return m_open.contains(sectionLabel); }
    const QSet<QString>& openSections() const { return m_open; }

    void toggle(const QString& sectionLabel);

    // Opens the section holding the current route, if any.
    void followRoute(const QList<MenuSection>& menu, QStringView currentPath);

private:
    QSet<QString> m_open;
};

}  // namespace xianyue::core
