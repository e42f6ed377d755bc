#pragma once

#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class ApiClient;
}

namespace xianyue::core {

// Downloads a picture the service refers to (an avatar, an enterprise logo) from an address
// already resolved with the media rule, through the window's request layer: never with the
// session token, only from HTTPS or loopback addresses. Gives a null image on any failure, for
// an answer that is not a picture, or for one larger than 5 MB; the caller then shows its
// stand-in.
QCoro::Task<QImage> fetchMediaPicture(core::ApiClient& api, QString address);

}  // namespace xianyue::core
