/*
 * Turns a route address into a normalised path and a decoded query, and formats a path and query
 * back into an address. Only the part after a leading "#" counts as the route.
 */
#include "client/core/routing/route_location.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {
namespace {

// Plus signs become spaces before percent decoding, so "a+b%2B" decodes to "a b+".
QString decodeQueryPart(QStringView part) {
    QString text = part.toString();
    text.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(text.toUtf8());
}

RouteQuery parseQuery(QStringView text) {
    RouteQuery query;
    // Empty pairs from "&&" are skipped, a pair without "=" gets an empty value, and an empty key
    // such as "=x" is dropped.
    for (const QStringView pair : text.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        const QStringView key = equals < 0 ? pair : pair.left(equals);
        const QStringView value = equals < 0 ? QStringView() : pair.mid(equals + 1);
        if (!key.isEmpty()) {
            query.insert(decodeQueryPart(key), decodeQueryPart(value));
        }
    }
    return query;
}

// Window addresses carry the route after a "#"; what stands before it is the document's own path.
QStringView withoutHashPrefix(QStringView address) {
    const qsizetype hash = address.indexOf(u'#');
    const qsizetype question = address.indexOf(u'?');
    // A "#" after the first "?" belongs to the query: "index.html#/orders?x=1" gives
    // "/orders?x=1", but "/orders?q=#1" stays whole.
    if (hash >= 0 && (question < 0 || hash < question)) {
        return address.mid(hash + 1);
    }
    return address;
}

}  // namespace

RouteLocation parseRouteLocation(QStringView address) {
    const QStringView route = withoutHashPrefix(address.trimmed());
    const qsizetype question = route.indexOf(u'?');
    RouteLocation location;
    location.path = (question < 0 ? route : route.left(question)).toString();
    if (question >= 0) {
        location.query = parseQuery(route.mid(question + 1));
    }
    if (location.path.isEmpty()) {
        location.path = u"/"_s;
    } else if (!location.path.startsWith(u'/')) {
        location.path.prepend(u'/');
    }
    return location;
}

QString formatRouteLocation(const QString& path, const RouteQuery& query) {
    if (query.isEmpty()) {
        return path;
    }
    QStringList pairs;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // Keys and values are percent-encoded, so a space is written "%20", which
        // parseRouteLocation reads back.
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' +
                                         QUrl::toPercentEncoding(it.value())));
    }
    return path + u'?' + pairs.join(u'&');
}

}  // namespace xianyue::core
