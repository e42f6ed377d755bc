/*
 * Builds every ApiResponse a handler returns: JSON success, page and failure envelopes, bodiless
 * 204 replies, and file downloads. All JSON envelopes go through jsonResponse, which writes
 * compact UTF-8 with one fixed content type. Success envelopes carry `code` 0, while failure
 * envelopes repeat the HTTP status as `code`, so clients can branch on either.
 */
#include "service/http/api_response.h"

#include "service/http/api_error.h"

#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");

ApiResponse jsonResponse(const QJsonObject& envelope, int status) {
    ApiResponse response;
    response.status = status;
    response.contentType = kJsonType;
    response.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return response;
}

// Only printable ASCII goes into the quoted form; the full name travels in filename*.
QByteArray contentDisposition(const QString& fileName, bool inlineDisposition) {
    QByteArray ascii;
    // Each UTF-16 unit outside printable ASCII, and any quote or backslash, becomes '_'. For
    // example "报表.pdf" gives filename="__.pdf", while filename* keeps the percent-encoded UTF-8 of
    // the full name.
    for (const QChar c : fileName) {
        const char16_t u = c.unicode();
        ascii.append(u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\' ? char(u) : '_');
    }
    QByteArray value = inlineDisposition ? "inline" : "attachment";
    // An empty name leaves just "inline" or "attachment" with no filename parameters.
    if (!fileName.isEmpty()) {
        value +=
            "; filename=\"" + ascii + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
    }
    return value;
}

}  // namespace

ApiResponse ApiResponse::ok(const QJsonValue& data, int status) {
    return jsonResponse({{u"code"_s, 0}, {u"message"_s, u"操作成功"_s}, {u"data"_s, data}}, status);
}

ApiResponse ApiResponse::page(const PageSlice& slice, PageStyle style) {
    QJsonObject data{{u"total"_s, double(slice.total)}, {u"page"_s, slice.page}};
    // Example, page 2 of 45 rows at 20 per page. Standard style gives {total:45, page:2, data:[…],
    // per_page:20, current_page:2}. Payment style gives {total:45, page:2, items:[…],
    // page_size:20}.
    if (style == PageStyle::Payment) {
        data.insert(u"items"_s, slice.rows);
        data.insert(u"page_size"_s, slice.perPage);
    } else {
        data.insert(u"data"_s, slice.rows);
        data.insert(u"per_page"_s, slice.perPage);
        data.insert(u"current_page"_s, slice.page);
    }
    return ok(data);
}

ApiResponse ApiResponse::noContent() {
    ApiResponse response;
    // No content type or body is set; the server side builds a bare status response for 204.
    response.status = 204;
    return response;
}

ApiResponse ApiResponse::failure(const ApiError& error) {
    QJsonObject envelope{{u"code"_s, error.status()},
                         {u"message"_s, error.message()},
                         {u"data"_s, QJsonValue::Null}};
    // `errors` appears only when field errors exist, so plain failures have just code, message and
    // data.
    if (!error.errors().isEmpty()) {
        envelope.insert(u"errors"_s, error.errors());
    }
    return jsonResponse(envelope, error.status());
}

ApiResponse ApiResponse::file(const QByteArray& contentType, const QByteArray& bytes,
                              const QString& fileName, bool inlineDisposition) {
    // Status stays at the default 200.
    ApiResponse response;
    response.contentType = contentType;
    response.body = bytes;
    response.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                      contentDisposition(fileName, inlineDisposition)));
    // Stops browsers from guessing a different type than the one given for downloaded bytes.
    response.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    return response;
}

QJsonObject ApiResponse::json() const {
    // A body that is not a JSON object, such as a 204 or a file, reads back as an empty object.
    return QJsonDocument::fromJson(body).object();
}

}  // namespace xianyue::service
