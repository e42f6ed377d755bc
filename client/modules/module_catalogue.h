#pragma once

#include "client/modules/module_definition.h"

#include <QList>
#include <QString>
#include <QStringView>

// The static catalogue of business modules, in menu order. Built once on first use and returned
// by const reference; nothing in it comes from the service.
namespace xianyue::modules {

const QList<ModuleDefinition>& moduleCatalogue();

// nullptr when no module has that key.
const ModuleDefinition* findModule(QStringView key);

// The module whose main route or frame path is `path`; nullptr when none.
const ModuleDefinition* findModuleByRoute(QStringView path);

// What the route table needs of a module.
struct ModuleRoute {
    QString key;  // route name of the main route; the frame route is "frame-" + key
    QString route;
    QString framePath;
    QString title;
};

// One entry per module that has routes of its own, in catalogue order. `tour-resources` has none:
// its old paths redirect to the ground agents (see legacyModuleRedirects).
const QList<ModuleRoute>& moduleRoutes();

// True for every module except those whose old paths only redirect.
bool hasOwnRoutes(const ModuleDefinition& module);

struct RouteRedirect {
    QString from;
    QString to;
};

// "/tour/resources" -> "/ground-agents" and "/frame/tour/resources" -> "/frame/ground-agents".
const QList<RouteRedirect>& legacyModuleRedirects();

}  // namespace xianyue::modules
