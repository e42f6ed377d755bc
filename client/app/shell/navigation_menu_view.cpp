/*
 * Shows the side bar menu as a column of buttons inside a scroll area. setMenu rebuilds the
 * widgets and the sections_ and leaves_ tables. setCurrentPath and toggleSection change the open
 * state and the path, then call refresh. refresh is the one place that sets the open, checked and
 * current looks and the icon colours. Clicking a leaf only emits leafActivated.
 */
#include "client/app/shell/navigation_menu_view.h"

#include "client/app/shell/menu_icons.h"
#include "client/app/shell/shell_style.h"
#include "client/ui/activation.h"
#include "client/ui/icons.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {
namespace {

// Side bar colours: resting entries are a soft blue-grey, the current ones white.
const QColor kRestingColor(0x9fb0cf);
// Children rest a shade darker than top-level entries.
const QColor kChildRestingColor(0x8596b8);
const QColor kCurrentColor(Qt::white);

// Icon sizes in pixels.
constexpr int kTopIconSize = 18;
constexpr int kChildIconSize = 16;
constexpr int kChevronSize = 14;

}  // namespace

MenuSectionButton::MenuSectionButton(const QString& label, QWidget* parent)
    : QPushButton(label, parent) {
    setObjectName(u"menuSection"_s);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
}

// The early return spares a repaint and a reset of the accessible description when nothing
// changes.
void MenuSectionButton::setOpen(bool open) {
    if (open_ == open) {
        return;
    }
    open_ = open;
    setAccessibleDescription(open ? u"已展开"_s : u"已收起"_s);
    update();
}

// The chevron is drawn over the normally painted button. Its colour follows the "current" property
// that refresh sets.
void MenuSectionButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const bool current = property("current").toBool();
    const QIcon chevron = ui::icon(open_ ? u"chevron-down" : u"chevron-right",
                                   current ? kCurrentColor : kRestingColor);
    // Right-aligned 12 px from the edge and vertically centred. At 200×40 this gives the rect
    // (174, 13, 14, 14).
    const QRect area(width() - 12 - kChevronSize, (height() - kChevronSize) / 2, kChevronSize,
                     kChevronSize);
    chevron.paint(&painter, area);
}

NavigationMenuView::NavigationMenuView(QWidget* parent)
    : QScrollArea(parent), content_(new QWidget), column_(new QVBoxLayout(content_)) {
    setObjectName(u"navigationMenu"_s);
    setAccessibleName(u"导航菜单"_s);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(navigationScrollBarStyleSheet());
    viewport()->setAutoFillBackground(false);
    content_->setObjectName(u"navigationMenuContent"_s);
    content_->setAutoFillBackground(false);
    column_->setContentsMargins(12, 4, 12, 12);
    column_->setSpacing(2);
    // The stretch is a layout item, not a widget. setMenu therefore never removes it, and rows
    // inserted by position always stay above it, keeping the entries at the top.
    column_->addStretch(1);
    setWidget(content_);
}

void NavigationMenuView::setMenu(const QList<core::MenuSection>& menu) {
    menu_ = menu;
    // The old entries leave at once but are deleted from the event loop: a rebuild may start
    // inside one of their own handlers.
    const QList<QWidget*> rows = content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* row : rows) {
        column_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // The tables hold raw pointers to the outgoing widgets and must not outlive their deletion.
    sections_.clear();
    leaves_.clear();

    // Counts the rows inserted so far, so each new row goes just before the stretch.
    int position = 0;
    for (const core::MenuSection& section : menu_) {
        SectionEntry entry{section};
        entry.iconName = menuSectionIconName(section);
        // A top-level leaf gets no header. refresh skips its SectionEntry, and its button is
        // styled through leaves_.
        if (section.isLeaf()) {
            column_->insertWidget(position++,
                                  addLeaf(section.label, section.route, entry.iconName, false));
            sections_.append(entry);
            continue;
        }
        entry.header = new MenuSectionButton(section.label, content_);
        connect(entry.header, &QPushButton::clicked, this,
                [this, label = section.label]() { toggleSection(label); });
        column_->insertWidget(position++, entry.header);

        entry.children = new QWidget(content_);
        entry.children->setObjectName(u"menuChildren"_s);
        auto* childColumn = new QVBoxLayout(entry.children);
        childColumn->setContentsMargins(0, 0, 0, 4);
        childColumn->setSpacing(2);
        for (const core::MenuLeaf& leaf : section.children) {
            childColumn->addWidget(
                addLeaf(leaf.label, leaf.route, menuLeafIconName(leaf.route), true));
        }
        column_->insertWidget(position++, entry.children);
        sections_.append(entry);
    }
    // Re-derived after a rebuild so that, in the new menu, the section holding the current path
    // opens.
    state_.followRoute(menu_, currentPath_);
    refresh();
}

QPushButton* NavigationMenuView::addLeaf(const QString& label, const QString& route,
                                         const QString& iconName, bool child) {
    // Checked marks the current page; a screen reader's press or toggle opens the page like a
    // click (a plain checkable button would only flip the mark).
    auto* button = new ui::ActivationButton(label, content_);
    // The object name selects the style sheet rule, and refresh reads it back to pick the resting
    // colour.
    button->setObjectName(child ? u"menuChild"_s : u"menuLeaf"_s);
    button->setAccessibleName(label);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    const int iconSize = child ? kChildIconSize : kTopIconSize;
    button->setIconSize(QSize(iconSize, iconSize));
    connect(button, &QPushButton::clicked, this, [this, label, route]() {
        // The highlight follows the route the router settles on, not the click itself.
        refresh();
        Q_EMIT leafActivated(label, route);
    });
    leaves_.append({button, route, iconName});
    return button;
}

void NavigationMenuView::setCurrentPath(const QString& path) {
    currentPath_ = path;
    state_.followRoute(menu_, currentPath_);
    refresh();
}

void NavigationMenuView::toggleSection(const QString& label) {
    state_.toggle(label);
    refresh();
}

// For each section head, this sets the chevron, the children's visibility, the "current" property
// and the icon colour. For each leaf, it sets the checked mark and the icon colour.
void NavigationMenuView::refresh() {
    for (const SectionEntry& entry : std::as_const(sections_)) {
        if (!entry.header) {
            continue;
        }
        const bool open = state_.isOpen(entry.section.label);
        const bool current = core::isSectionCurrent(entry.section, currentPath_);
        entry.header->setOpen(open);
        entry.children->setVisible(open);
        if (entry.header->property("current").toBool() != current) {
            entry.header->setProperty("current", current);
            // The style sheet's [current="true"] selector is only re-evaluated on polish. The
            // property is therefore followed by unpolish and polish, and only when it actually
            // changed.
            entry.header->style()->unpolish(entry.header);
            entry.header->style()->polish(entry.header);
        }
        entry.header->setIcon(ui::icon(entry.iconName, current ? kCurrentColor : kRestingColor));
        entry.header->setIconSize(QSize(kTopIconSize, kTopIconSize));
    }
    for (const LeafEntry& leaf : std::as_const(leaves_)) {
        const bool active = core::isMenuRouteActive(leaf.route, currentPath_);
        const bool child = leaf.button->objectName() == u"menuChild";
        leaf.button->setChecked(active);
        leaf.button->setIcon(ui::icon(
            leaf.iconName, active ? kCurrentColor : (child ? kChildRestingColor : kRestingColor)));
    }
}

// Includes children of closed sections, whose buttons exist but are hidden.
QList<QPushButton*> NavigationMenuView::leafButtons() const {
    QList<QPushButton*> buttons;
    for (const LeafEntry& leaf : leaves_) {
        buttons.append(leaf.button);
    }
    return buttons;
}

// Matches by visible text; the first match in menu order wins, and null means no such leaf.
QPushButton* NavigationMenuView::leafButton(const QString& label) const {
    for (const LeafEntry& leaf : leaves_) {
        if (leaf.button->text() == label) {
            return leaf.button;
        }
    }
    return nullptr;
}

// Top-level leaves have no header, so they are never found here.
MenuSectionButton* NavigationMenuView::sectionButton(const QString& label) const {
    for (const SectionEntry& entry : sections_) {
        if (entry.header && entry.header->text() == label) {
            return entry.header;
        }
    }
    return nullptr;
}

}  // namespace xianyue::app
