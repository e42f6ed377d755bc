#pragma once

#include "service/http/multipart.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace xianyue::service {

enum class HttpMethod { Get, Post, Put, Patch, Delete, Other };

// The signed-in user behind a request, as the token resolved it.
struct Caller {
    QString userId;
    QString roleId;
    QString roleCode;
    bool isRoot = false;
    QSet<QString> permissions;
    QByteArray tokenDigest;

    // A root user (flag set or role `admin`) holds every code.
    bool holds(const QString& code) const;
    bool holdsAny(const QStringList& codes) const;
};

struct ApiRequest {
    HttpMethod method = HttpMethod::Get;
    QString path;  // below the API root, without leading "/", segments decoded
    QStringList segments;
    QHash<QString, QString> params;  // captured from "{name}" segments of the route
    QUrlQuery query;
    QByteArray body;
    QByteArray contentType;
    QByteArray authorization;
    QHash<QByteArray, QByteArray> headers;  // by lower-case name, see IncomingRequest
    std::optional<Caller> caller;

    QString param(const QString& name) const { return params.value(name); }
    // A query value fully decoded; empty when absent.
    QString queryValue(const QString& name) const;
    bool hasQuery(const QString& name) const { return query.hasQueryItem(name); }

    // The body as a JSON object: an empty body reads as {}; anything that is not a JSON
    // object fails with 400.
    QJsonObject jsonObject() const;
    // The body as a multipart form; fails with 400 when it is not one.
    MultipartForm multipart() const;
    // The signed-in caller; fails with 401 when the route let an anonymous request through.
    const Caller& signedIn() const;
    // The bearer token sent, trimmed; empty when none.
    QString bearerToken() const;
    // One of the headers the server passes on, trimmed; empty when absent.
    QString header(const QByteArray& name) const {
        return QString::fromUtf8(headers.value(name.toLower())).trimmed();
    }
};

}  // namespace xianyue::service
