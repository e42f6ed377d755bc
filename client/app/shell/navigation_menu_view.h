#pragma once

#include "client/core/access/navigation_menu.h"
#include "client/core/access/navigation_menu_state.h"

#include <QList>
#include <QPushButton>
#include <QScrollArea>

class QVBoxLayout;

namespace xianyue::app {

// The head of a section with children: its label, its icon and a chevron showing whether it is
// open.
class MenuSectionButton : public QPushButton {
    Q_OBJECT

public:
    MenuSectionButton(const QString& label, QWidget* parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool open_ = false;
};

// The side bar's navigation menu: top-level leaves and sections that open over their children.
// It shows the menu it is given (already filtered for the user); the section holding the current
// route opens by itself, the active leaf is highlighted, and clicking a leaf only reports it.
class NavigationMenuView : public QScrollArea {
    Q_OBJECT

public:
    explicit NavigationMenuView(QWidget* parent = nullptr);

    void setMenu(const QList<core::MenuSection>& menu);
    const QList<core::MenuSection>& menu() const { return menu_; }

    // Marks the active leaf and opens the section holding it.
    void setCurrentPath(const QString& path);
    QString currentPath() const { return currentPath_; }

    const core::NavigationMenuState& state() const { return state_; }
    void toggleSection(const QString& label);

    // The buttons of the leaves shown (top-level leaves and the children of every section, open
    // or not), in menu order.
    QList<QPushButton*> leafButtons() const;
    QPushButton* leafButton(const QString& label) const;
    MenuSectionButton* sectionButton(const QString& label) const;

Q_SIGNALS:
    // A leaf was clicked; `route` is empty for a leaf that has none.
    void leafActivated(const QString& label, const QString& route);

private:
    struct LeafEntry {
        QPushButton* button;
        QString route;
        QString iconName;
    };
    struct SectionEntry {
        core::MenuSection section;
        MenuSectionButton* header = nullptr;  // null for a top-level leaf
        QWidget* children = nullptr;
        QString iconName;
    };

    QPushButton* addLeaf(const QString& label, const QString& route, const QString& iconName,
                         bool child);
    void refresh();

    QWidget* content_;
    QVBoxLayout* column_;
    QList<core::MenuSection> menu_;
    QList<SectionEntry> sections_;
    QList<LeafEntry> leaves_;
    core::NavigationMenuState state_;
    QString currentPath_;
};

}  // namespace xianyue::app
