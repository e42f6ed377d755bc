#pragma once

// Addresses of service calls and of the media and site links the service hands out.

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <utility>

namespace xianyue::core {

// Query parameters in the order they are sent. A null value or empty text is left out; lists
// are joined with ","; booleans become "true"/"false"; 0 and false stay.
using QueryItems = QList<std::pair<QString, QVariant>>;

// The encoded query text ("a=1&b=x%20y"), without "?".
QString encodeQuery(const QueryItems& query);

// API base + "/" + path (one "/" between them) + "?" + query when there is one.
QUrl buildAddress(const QString& apiBase, const QString& path, const QueryItems& query = {});

// An avatar, logo or uploaded image address from the service, made absolute against the API
// base (or `fallbackOrigin` when the base is not absolute). Empty for script, data and blob
// addresses, for anything that is not http(s) in the end, and for what cannot be parsed.
QString resolveMediaAddress(const QString& apiBase, const QString& value,
                            const QString& fallbackOrigin);

// A site-relative link ("/help/x") made absolute against the site address; absolute http(s)
// links pass unchanged; anything else (scripts, "//host" links, bare words) gives empty.
QString resolveSiteLink(const QString& siteBase, const QString& value);

}  // namespace xianyue::core
