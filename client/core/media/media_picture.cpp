/*
 * Asks the request layer for at most 5 MB from the address and decodes the bytes; no answer or
 * undecodable data gives a null QImage.
 */
#include "client/core/media/media_picture.h"

#include "client/core/api/api_client.h"

namespace xianyue::core {
namespace {

constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;

}  // namespace

QCoro::Task<QImage> fetchMediaPicture(core::ApiClient& api, QString address) {
    const std::optional<QByteArray> bytes =
        co_await api.media(std::move(address), kMaxPictureBytes);
    if (!bytes) {
        co_return QImage();
    }
    co_return QImage::fromData(*bytes);
}

}  // namespace xianyue::core
