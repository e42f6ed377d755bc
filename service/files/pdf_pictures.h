#pragma once

#include <QByteArray>
#include <QList>

namespace xianyue::service {

// Renders every page of a PDF as a PNG picture, 1240 pixels wide (about 150 dpi on A4), at most
// `maxPages` pages. Empty when the bytes are no readable PDF.
QList<QByteArray> renderPdfPages(const QByteArray& pdf, int maxPages);

}  // namespace xianyue::service
