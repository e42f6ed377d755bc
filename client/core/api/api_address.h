#pragma once

// Addresses of service calls and of the media and site links the service hands out.

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <initializer_list>

#include <utility>

namespace xianyue::core {

// Query parameters in the order they are sent. A null value or empty text is left out; lists
// are joined with ","; booleans become "true"/"false"; 0 and false stay.
using QueryItems = QList<std::pair<QString, QVariant>>;

// A relative request path built from segments, each percent-encoded on its own, so that an id
// holding "/", "?", "#" or "%" stays one segment of the endpoint it was meant for:
//
//   apiPath({u"orders", orderId, u"payments"})   // "orders/a%2Fb/payments" for id "a/b"
//
// An empty segment, "." or ".." would still move the call elsewhere (servers and proxies fold
// them), so such a segment throws ApiRequestError ("选择的数据无效，请重新选择", status 400)
// and nothing is sent.
QString apiPath(std::initializer_list<QStringView> segments);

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
