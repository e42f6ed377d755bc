#pragma once

#include "client/core/access/current_user.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace xianyue::core {

struct MenuLeaf {
    QString label;
    QString route;
};

// A top-level entry of the side bar: either a leaf itself (no children, navigates to `route`)
// or a section that opens and closes over its children.
struct MenuSection {
    QString label;
    QString route;
    QList<MenuLeaf> children;

    bool isLeaf() const { return children.isEmpty(); }
};

// The whole navigation menu in its fixed order, with its default labels.
const QList<MenuSection>& navigationMenu();

// The menu a user sees: entries whose route the user may open (see canOpenRoute), sections with
// at least one such child, and the labels a store manager sees instead of the head-office ones.
QList<MenuSection> navigationMenuFor(const CurrentUser& user,
                                     const QStringList& fallbackCodes = {});

// Every route the menu offers, in menu order.
QStringList menuRoutes(const QList<MenuSection>& menu);

// A leaf is active on its own route; the workbench leaf on any of the four workbench paths.
bool isMenuRouteActive(QStringView route, QStringView currentPath);

// A section is current when it is an active leaf or one of its children is active.
bool isSectionCurrent(const MenuSection& section, QStringView currentPath);

// The label of the section holding the current route (empty when none does).
QString sectionLabelForRoute(const QList<MenuSection>& menu, QStringView currentPath);

// Shown when a leaf without a route is clicked.
QString missingRouteWarning(QStringView label);

// When the user's landing route changes while a workbench other than it is shown, the shell
// replaces the current route with this (empty text: nothing to do).
QString workbenchReplacement(QStringView currentPath, QStringView landingRoute);

}  // namespace xianyue::core
