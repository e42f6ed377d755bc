/*
 * Reads what the dispatcher put into an ApiRequest. It checks a Caller's permissions, decodes the
 * query and the body, and extracts the bearer token. The body readers and signedIn() throw
 * ApiError instead of returning a failure, so a handler simply calls them and a bad body becomes a
 * 400 or a missing caller a 401.
 */
#include "service/http/api_request.h"

#include "service/http/api_error.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace xianyue::service {

bool Caller::holds(const QString& code) const {
    // Codes are matched as exact strings. A root flag or role code `admin` skips the set lookup
    // entirely.
    return isRoot || roleCode == u"admin"_s || permissions.contains(code);
}

bool Caller::holdsAny(const QStringList& codes) const {
    // Stops at the first held code; an empty list yields false.
    for (const QString& code : codes) {
        if (holds(code)) {
            return true;
        }
    }
    return false;
}

QString ApiRequest::queryValue(const QString& name) const {
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QJsonObject ApiRequest::jsonObject() const {
    // A whitespace-only body also reads as {} instead of a parse error.
    if (body.trimmed().isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw ApiError::badRequest(u"请求内容不是有效的 JSON，请检查后重试"_s);
    }
    if (!document.isObject()) {
        throw ApiError::badRequest(u"请求内容必须是 JSON 对象"_s);
    }
    return document.object();
}

MultipartForm ApiRequest::multipart() const {
    std::optional<MultipartForm> form = MultipartForm::parse(contentType, body);
    if (!form) {
        throw ApiError::badRequest(u"请求内容不是有效的表单上传格式"_s);
    }
    return *form;
}

const Caller& ApiRequest::signedIn() const {
    if (!caller) {
        throw ApiError::unauthorized();
    }
    return *caller;
}

QString ApiRequest::bearerToken() const {
    const QByteArray value = authorization.trimmed();
    // The scheme is compared case-insensitively: "bearer abc " and "Bearer abc" both give "abc",
    // while "Basic abc" or a bare "Bearer" gives empty text.
    if (value.size() < 7 || value.left(7).toLower() != "bearer ") {
        return {};
    }
    return QString::fromLatin1(value.mid(7).trimmed());
}

}  // namespace xianyue::service
