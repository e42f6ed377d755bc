/*
 * Returns two Qt style sheets as raw string literals. The rules select widgets by the object names
 * the shell code gives them. The only dynamic property used, current, is the one
 * NavigationMenuView sets on section heads and re-polishes when it changes.
 */
#include "client/app/shell/shell_style.h"

namespace xianyue::app {

// Leaves and section heads are fixed at 40 px high, children at 36 px. The children's 40 px left
// padding sets them in under their section. The :checked rule comes after :hover with equal
// specificity, so a hovered current entry keeps its blue ground. Focus adds a one-pixel border
// instead of changing the ground.
QString shellStyleSheet() {
    return QStringLiteral(R"(
QFrame#sideBar QLabel#brandSubtitle {
    color: #7d8fb3;
    font-size: 12px;
}
QFrame#sideBar QFrame#sideBarDivider {
    background: #1f3158;
    border: none;
    max-height: 1px;
    min-height: 1px;
}
QScrollArea#navigationMenu, QScrollArea#navigationMenu > QWidget,
QWidget#navigationMenuContent, QWidget#menuChildren {
    background: transparent;
}
QFrame#sideBar QPushButton#menuLeaf, QFrame#sideBar QPushButton#menuSection {
    color: #c7d2e6;
    font-size: 14px;
    padding: 0px 12px;
    min-height: 40px;
    max-height: 40px;
    border-radius: 8px;
    text-align: left;
}
QFrame#sideBar QPushButton#menuSection[current="true"] {
    color: #ffffff;
    font-weight: 600;
}
QFrame#sideBar QPushButton#menuChild {
    color: #a7b4cf;
    font-size: 13px;
    padding: 0px 12px 0px 40px;
    min-height: 36px;
    max-height: 36px;
    border-radius: 8px;
    text-align: left;
}
QFrame#sideBar QPushButton#menuLeaf:hover, QFrame#sideBar QPushButton#menuSection:hover,
QFrame#sideBar QPushButton#menuChild:hover {
    color: #ffffff;
    background: #1b2d55;
}
QFrame#sideBar QPushButton#menuLeaf:checked, QFrame#sideBar QPushButton#menuChild:checked {
    color: #ffffff;
    background: #2563eb;
    font-weight: 600;
}
QFrame#sideBar QPushButton#menuLeaf:focus, QFrame#sideBar QPushButton#menuSection:focus,
QFrame#sideBar QPushButton#menuChild:focus {
    border: 1px solid #4f7df0;
}
QFrame#sideBar QPushButton#accountCard {
    background: #16284d;
    border: 1px solid #1f3462;
    border-radius: 10px;
    padding: 0px;
    min-height: 56px;
}
QFrame#sideBar QPushButton#accountCard:hover {
    background: #1b2f5a;
    border-color: #2a4478;
}
QFrame#sideBar QPushButton#accountCard:focus {
    border-color: #4f7df0;
}
QFrame#sideBar QLabel#accountName {
    color: #ffffff;
    font-size: 14px;
    font-weight: 600;
}
QFrame#sideBar QLabel#accountRole {
    color: #8ea0c0;
    font-size: 12px;
}
QFrame#topBar QLabel#breadcrumbSection {
    color: #8a94a6;
}
QFrame#topBar QLabel#breadcrumbTitle {
    color: #1f2937;
    font-weight: 600;
}
QMenu#accountMenu {
    background: #ffffff;
    border: 1px solid #e4e8ef;
    border-radius: 8px;
    padding: 6px;
}
QMenu#accountMenu::item {
    color: #1f2937;
    padding: 8px 16px 8px 12px;
    border-radius: 6px;
}
QMenu#accountMenu::item:selected {
    color: #2563eb;
    background: #eef4ff;
}
QMenu#accountMenu::item:disabled {
    color: #a9b1bf;
}
QMenu#accountMenu::icon {
    padding-left: 10px;
}
QMenu#accountMenu::separator {
    height: 1px;
    background: #eef1f5;
    margin: 4px 6px;
}
)");
}

// A 6 px bar on a transparent track. The arrow buttons are collapsed to zero height. The handle
// never shrinks below 32 px, so it stays easy to grab on a long menu.
QString navigationScrollBarStyleSheet() {
    return QStringLiteral(R"(
QScrollBar:vertical {
    background: transparent;
    width: 6px;
    margin: 0px;
}
QScrollBar::handle:vertical {
    background: #2a3d66;
    border-radius: 3px;
    min-height: 32px;
}
QScrollBar::handle:vertical:hover {
    background: #3a5185;
}
QScrollBar::add-line, QScrollBar::sub-line {
    height: 0px;
    border: none;
    background: transparent;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: transparent;
}
)");
}

}  // namespace xianyue::app
