#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace xianyue::service {

class ApiError;

// How a paged list names its members: most lists answer `data`/`per_page`, the payment
// endpoints answer `items`/`page_size`.
enum class PageStyle { Standard, Payment };

struct PageSlice {
    QJsonArray rows;
    qint64 total = 0;
    int page = 1;
    int perPage = 20;
};

// What a handler answers, independent of the HTTP server class that sends it.
struct ApiResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The success envelope: `code` 0, a message and `data`.
    static ApiResponse ok(const QJsonValue& data, int status = 200);
    static ApiResponse page(const PageSlice& slice, PageStyle style = PageStyle::Standard);
    static ApiResponse noContent();
    // The failure envelope: `code` equal to the status, `message`, `data` null and `errors`
    // when there are field errors.
    static ApiResponse failure(const ApiError& error);
    // File bytes; `inlineDisposition` lets a viewer show it in place instead of saving it.
    static ApiResponse file(const QByteArray& contentType, const QByteArray& bytes,
                            const QString& fileName, bool inlineDisposition);

    QJsonObject json() const;  // the body read back as an object (for tests and logging)
};

}  // namespace xianyue::service
