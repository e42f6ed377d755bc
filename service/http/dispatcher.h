#pragma once

#include "service/http/api_request.h"
#include "service/http/api_response.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace xianyue::service {

class Router;

// A request as it came off the wire, before routing.
struct IncomingRequest {
    HttpMethod method = HttpMethod::Get;
    QByteArray encodedPath;  // percent-encoded, e.g. "/api/users/login"
    QByteArray encodedQuery;
    QByteArray body;
    QByteArray contentType;
    QByteArray authorization;
    // The few other request headers endpoints read, by lower-case name.
    QHash<QByteArray, QByteArray> headers;
};

// Routes a request and runs its handler behind the checks every endpoint shares: size limit,
// token, permission codes, capability. Whatever happens, the answer is an envelope; nothing
// a request carries can take the service down.
class Dispatcher {
public:
    static constexpr qsizetype kMaxBodyBytes = 56 * 1024 * 1024;  // a 50 MB PDF and its form

    using Authenticate = std::function<std::optional<Caller>(const QString& token)>;
    using RequireCapability = std::function<void(const QString& capability)>;

    Dispatcher(const Router& router, Authenticate authenticate, RequireCapability capability)
        : m_router(router),
          m_authenticate(std::move(authenticate)),
          m_requireCapability(std::move(capability)) {}

    ApiResponse dispatch(const IncomingRequest& incoming) const;

private:
    ApiResponse route(const IncomingRequest& incoming) const;

    const Router& m_router;
    Authenticate m_authenticate;
    RequireCapability m_requireCapability;
};

}  // namespace xianyue::service
