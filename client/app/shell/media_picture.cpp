/*
 * Downloads one picture over HTTP or HTTPS and decodes it into a QImage. Each call uses its own
 * network manager, cuts the transfer off once it grows past the size limit, and returns a null
 * image on every rejection path.
 */
#include "client/app/shell/media_picture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace xianyue::app {
namespace {

// The limit is checked twice: against the sizes reported while the download runs, and against the
// bytes actually read at the end.
constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;
constexpr int kTransferTimeoutMs = 15000;

// A relative address such as "/media/a.png" has no scheme or host and is rejected, as is any file:
// address.
bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

}  // namespace

QCoro::Task<QImage> fetchMediaPicture(QString address) {
    const QUrl url(address);
    if (!isWebAddress(url)) {
        co_return QImage();
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);

    // Both objects are owned by the coroutine frame; the reply is declared second, so it is
    // destroyed before its manager.
    auto network = std::make_unique<QNetworkAccessManager>();
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    // Stops reading once the picture can no longer be accepted.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [raw = reply.get()](qint64 received, qint64 total) {
                         // When the server sends no length, total is -1, so only the received
                         // count can trip the abort.
                         if (received > kMaxPictureBytes || total > kMaxPictureBytes) {
                             raw->abort();
                         }
                     });
    // An aborted reply finishes with an error, so the check below turns an oversize picture into a
    // null image.
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        co_return QImage();
    }
    const QByteArray bytes = reply->readAll();
    if (bytes.size() > kMaxPictureBytes) {
        co_return QImage();
    }
    // Bytes that do not decode as a known image format give a null image.
    co_return QImage::fromData(bytes);
}

}  // namespace xianyue::app
