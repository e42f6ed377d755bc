#pragma once

#include "service/http/api_request.h"
#include "service/http/api_response.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace xianyue::service {

using Handler = std::function<ApiResponse(const ApiRequest&)>;

enum class Access {
    Public,    // no token needed (login, file downloads by their unguessable id)
    SignedIn,  // a valid token; the permission codes below, when given, are checked too
};

struct RouteOptions {
    Access access = Access::SignedIn;
    QStringList anyPermission;  // the caller needs at least one; empty: signing in is enough
    QString capability;         // an enterprise capability that must be switched on
};

struct Route {
    HttpMethod method;
    QStringList pattern;  // segments; "{name}" captures one segment
    Handler handler;
    RouteOptions options;
};

struct RouteMatch {
    const Route* route = nullptr;
    QHash<QString, QString> params;
    bool pathKnown = false;  // some route has this path, perhaps with another method
};

// Maps (method, path) to a handler. A literal segment beats a captured one at the same
// position, so "stores/current" wins over "stores/{id}" whatever the order of declaration.
class Router {
public:
    // `pattern` is relative to the API root, e.g. "users/login" or "files/{id}".
    void add(HttpMethod method, const QString& pattern, Handler handler, RouteOptions options = {});
    RouteMatch match(HttpMethod method, const QStringList& segments) const;

private:
    QList<Route> m_routes;
};

}  // namespace xianyue::service
