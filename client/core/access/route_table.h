#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

namespace xianyue::core {

enum class RouteKind {
    Login,      // the login view
    ShellPage,  // a page inside the application shell
    FramePage,  // the same page without the shell
    Redirect,   // an old address that now lives elsewhere
    Dialog,     // the view of a dialog window
};

struct RouteEntry {
    QString path;
    QString name;  // empty for the nameless redirects
    QString title;
    RouteKind kind = RouteKind::ShellPage;
    // The frame path of the page: a shell page names its frame route, a frame page its own path.
    QString framePath;
    // The module a page belongs to (empty for the pages that are not modules).
    QString moduleKey;
    QString redirectTo;  // Redirect only
    QString dialogKind;  // Dialog only
};

// What the module catalogue contributes per module.
struct ModuleRoute {
    QString key;
    QString route;
    QString framePath;
    QString title;
};

struct DialogRoute {
    QString kind;
    QString title;  // empty: the native window title is used
};

using RouteQuery = QMap<QString, QString>;

struct RouteLocation {
    QString path;
    RouteQuery query;
};

// A location matched against the table, redirects followed.
struct ResolvedRoute {
    RouteEntry route;  // for an unknown path: only `path` is set
    RouteQuery query;
    bool known = false;
};

// Every dialog window kind with the title its route carries.
const QList<DialogRoute>& dialogRoutes();
QString dialogRoutePath(QStringView kind);
QString dialogRouteName(QStringView kind);
bool isDialogRouteName(QStringView name);

// "弦岳智能管理系统 · {title}", with "桌面端" for a route without a title.
QString documentTitle(QStringView routeTitle);

// The routes of the program: the fixed pages, one main and one frame route per module handed in
// (the module catalogue lives above this library), the redirects and the dialog routes.
class RouteTable {
public:
    explicit RouteTable(const QList<ModuleRoute>& modules = {});

    const QList<RouteEntry>& routes() const { return m_routes; }

    // Exact match, ignoring a trailing "/"; the first entry of a path wins.
    const RouteEntry* findByPath(QStringView path) const;
    const RouteEntry* findByName(QStringView name) const;

    // Follows redirects (keeping the query) to the route that is shown.
    ResolvedRoute resolve(const RouteLocation& location) const;

private:
    void addRedirect(const QString& path, const QString& name, const QString& target);
    void add(RouteEntry entry);

    QList<RouteEntry> m_routes;
};

}  // namespace xianyue::core
