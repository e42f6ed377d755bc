#pragma once

#include <QString>

// Collections the service itself reads, whichever unit declares their endpoints.
namespace xianyue::service::collection_names {

inline QString roles() {
    return QStringLiteral("roles");
}
inline QString stores() {
    return QStringLiteral("stores");
}
inline QString enterprises() {
    return QStringLiteral("enterprises");
}

}  // namespace xianyue::service::collection_names
