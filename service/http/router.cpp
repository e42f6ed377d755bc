/*
 * Keeps routes as split pattern segments and, for a path, picks the matching route of the
 * request's method with the most literal segments. add() aborts the process when a method already
 * has a route of the same shape. That way match() never faces two equal scores for one method.
 * match() also records whether the path exists under any method, which lets the dispatcher tell
 * 405 from 404.
 */
#include "service/http/router.h"

#include <optional>

namespace xianyue::service {
namespace {

bool isCapture(const QString& segment) {
    return segment.size() > 2 && segment.startsWith(u'{') && segment.endsWith(u'}');
}

// One bit per segment, literal = 1, most significant first: higher is more specific.
std::optional<quint64> specificity(const QStringList& pattern, const QStringList& segments) {
    if (pattern.size() != segments.size()) {
        return std::nullopt;
    }
    quint64 score = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Both "stores/current" and "stores/{id}" match the segments stores, current. They score
        // binary 11 = 3 and 10 = 2, so the literal route wins.
        score <<= 1;
        if (isCapture(pattern[i])) {
            if (segments[i].isEmpty()) {
                return std::nullopt;
            }
        } else if (pattern[i] == segments[i]) {
            score |= 1;
        } else {
            return std::nullopt;
        }
    }
    return score;
}

// Two routes of one shape would leave one of them unreachable, whichever registered first.
bool sameShape(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Capture names do not count: "files/{id}" and "files/{name}" have the same shape.
        if (isCapture(a[i]) != isCapture(b[i]) || (!isCapture(a[i]) && a[i] != b[i]))
            return false;
    }
    return true;
}

}  // namespace

void Router::add(HttpMethod method, const QString& pattern, Handler handler, RouteOptions options) {
    QStringList segments = pattern.split(u'/', Qt::SkipEmptyParts);
    for (const Route& route : m_routes) {
        if (route.method == method && sameShape(route.pattern, segments))
            qFatal("Route registered twice: %s", qPrintable(pattern));
    }
    m_routes.append(Route{method, std::move(segments), std::move(handler), std::move(options)});
}

RouteMatch Router::match(HttpMethod method, const QStringList& segments) const {
    RouteMatch best;
    std::optional<quint64> bestScore;
    for (const Route& route : m_routes) {
        const std::optional<quint64> score = specificity(route.pattern, segments);
        if (!score) {
            continue;
        }
        best.pathKnown = true;
        // pathKnown is set before the method check, so a route of another method still marks the
        // path as known.
        if (route.method != method || (bestScore && *bestScore >= *score)) {
            continue;
        }
        bestScore = score;
        best.route = &route;
    }
    if (best.route) {
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QString& segment = best.route->pattern[i];
            if (isCapture(segment)) {
                // "{id}" gives the key "id", mapped to that segment's decoded text.
                best.params.insert(segment.mid(1, segment.size() - 2), segments[i]);
            }
        }
    }
    return best;
}

}  // namespace xianyue::service
