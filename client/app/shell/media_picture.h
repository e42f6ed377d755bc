#pragma once

#include <QImage>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::app {

// Downloads a picture the service refers to (an avatar, an enterprise logo) from an address
// already resolved with the media rule. The session token is never sent along: such addresses
// may point at other hosts. Gives a null image on any failure, for an answer that is not a
// picture, or for one larger than 5 MB; the caller then shows its stand-in.
QCoro::Task<QImage> fetchMediaPicture(QString address);

}  // namespace xianyue::app
