/*
 * Builds request addresses and checks addresses handed out by the service. apiPath percent-encodes
 * each segment and refuses empty, "." and ".." segments. encodeQuery turns ordered QueryItems into
 * key=value text through queryText, which unwraps JSON values, joins lists and drops null or empty
 * values; buildAddress joins base, path and query. resolveMediaAddress and resolveSiteLink reject
 * script-like schemes up front and pass absolute http(s) text through unchanged. Any other text is
 * resolved against a base and kept only if safeHttpAddress finds an http(s) URL with a host.
 */
#include "client/core/api/api_address.h"

#include "client/core/api/api_config.h"
#include "client/core/api/api_error.h"
#include "client/core/api/api_messages.h"

#include <QJsonArray>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace xianyue::core {

namespace {

// Only the prefix is checked, case-insensitively; the rest of the text is not parsed, and callers
// return such text as given.
bool isHttpAddress(const QString& text) {
    return text.startsWith(u"http://", Qt::CaseInsensitive) ||
           text.startsWith(u"https://", Qt::CaseInsensitive);
}

// Case-insensitive prefix test; both callers trim first, so leading whitespace does not hide the
// scheme.
bool hasUnsafeScheme(const QString& text) {
    for (const QStringView scheme : {u"javascript:", u"vbscript:", u"data:", u"blob:"}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Values read from JSON arrive wrapped as QJsonValue or QJsonArray; unwrapping them lets queryText
// switch on the plain type, so a JSON true becomes a Bool and prints "true".
QVariant plainVariant(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJsonValue>()) {
        return value.value<QJsonValue>().toVariant();
    }
    if (value.metaType() == QMetaType::fromType<QJsonArray>()) {
        return value.value<QJsonArray>().toVariantList();
    }
    return value;
}

// The text a query value is sent as; nothing when the value is left out.
std::optional<QString> queryText(const QVariant& raw) {
    const QVariant value = plainVariant(raw);
    // A null variant, JSON null included, leaves the parameter out entirely.
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? u"true"_s : u"false"_s;
        case QMetaType::QStringList:
            return value.toStringList().join(u',');
        case QMetaType::QVariantList: {
            QStringList parts;
            // Inside a list, a null or empty item still takes its place as an empty part, so [1,
            // null, 2] gives "1,,2".
            for (const QVariant& item : value.toList()) {
                parts.append(queryText(item).value_or(QString()));
            }
            return parts.join(u',');
        }
        // Numbers and other types go through toString, so 0 gives "0" and stays, while an empty
        // string, or a type with no text form, is dropped.
        default: {
            const QString text = value.toString();
            if (text.isEmpty()) {
                return std::nullopt;
            }
            return text;
        }
    }
}

// Runs after resolution: an invalid URL, a URL without a host, or any scheme other than http(s)
// gives empty; otherwise the fully encoded form is returned.
QString safeHttpAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) {
        return {};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        return {};
    }
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace

QString apiPath(std::initializer_list<QStringView> segments) {
    QStringList encoded;
    encoded.reserve(qsizetype(segments.size()));
    for (const QStringView segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..") {
            throw ApiRequestError(api_messages::kInvalidSelection.toString(), 400);
        }
        // Only the unreserved characters stay as they are; "/", "?", "#", "%" and the rest are
        // escaped.
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment.toString())));
    }
    // Segments are joined with "/" and have no leading slash; buildAddress supplies the separator
    // after the base.
    return encoded.join(u'/');
}

QString encodeQuery(const QueryItems& query) {
    QStringList pairs;
    // Pairs keep their given order and are not merged, so the same key can be sent twice.
    for (const auto& [key, value] : query) {
        const auto text = queryText(value);
        if (!text) {
            continue;
        }
        // Key and value are both percent-encoded with only the unreserved characters kept, so a
        // space becomes "%20" and the "," of a joined list becomes "%2C".
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' +
                                         QUrl::toPercentEncoding(*text)));
    }
    return pairs.join(u'&');
}

QUrl buildAddress(const QString& apiBase, const QString& path, const QueryItems& query) {
    QString relative = path;
    // Leading slashes are stripped so exactly one "/" separates base and path: "/orders" and
    // "orders" give the same address.
    while (relative.startsWith(u'/')) {
        relative.remove(0, 1);
    }
    QUrl url(withoutTrailingSlashes(apiBase) + u'/' + relative);
    const QString encodedQuery = encodeQuery(query);
    if (!encodedQuery.isEmpty()) {
        // StrictMode fits here because encodeQuery has already percent-encoded every key and
        // value.
        url.setQuery(encodedQuery, QUrl::StrictMode);
    }
    return url;
}

QString resolveMediaAddress(const QString& apiBase, const QString& value,
                            const QString& fallbackOrigin) {
    const QString text = value.trimmed();
    if (text.isEmpty() || hasUnsafeScheme(text)) {
        return {};
    }
    // Absolute http(s) text is returned without parsing or re-encoding.
    if (isHttpAddress(text)) {
        return text;
    }
    const QUrl reference(text);
    if (!reference.isValid()) {
        return {};
    }
    // The base counts only when it is absolute and has a host; otherwise the text is forced to an
    // origin-relative path, so "img/a.png" becomes "/img/a.png" on fallbackOrigin.
    const QUrl base(apiBase);
    if (base.isValid() && !base.isRelative() && !base.host().isEmpty()) {
        return safeHttpAddress(base.resolved(reference));
    }
    const QUrl originRelative(text.startsWith(u'/') ? text : u'/' + text);
    return safeHttpAddress(QUrl(fallbackOrigin).resolved(originRelative));
}

QString resolveSiteLink(const QString& siteBase, const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty() || hasUnsafeScheme(text)) {
        return {};
    }
    if (isHttpAddress(text)) {
        return text;
    }
    // Only single-slash site paths go on: "//host/x" would resolve to another host, and bare words
    // have no site path to resolve against.
    if (!text.startsWith(u'/') || text.startsWith(u"//")) {
        return {};
    }
    const QUrl reference(text);
    const QUrl site(siteBase);
    // An invalid or relative site base gives empty rather than a relative link.
    if (!reference.isValid() || !site.isValid() || site.isRelative()) {
        return {};
    }
    return safeHttpAddress(site.resolved(reference));
}

}  // namespace xianyue::core
