/*
 * Turns PDF bytes into a list of PNG-encoded page images, reading the PDF from an in-memory buffer
 * and rendering each page at a fixed width with a height that keeps the page's aspect ratio. Pages
 * that cannot be measured or rendered are skipped rather than failing the call, so the list can be
 * shorter than the page count.
 */
#include "service/files/pdf_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

namespace xianyue::service {

namespace {
constexpr int kPageWidth = 1240;
}

QList<QByteArray> renderPdfPages(const QByteArray& pdf, int maxPages) {
    // QBuffer needs a non-const QByteArray, hence the copy; the buffer is declared before the
    // document so it outlives it.
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QList<QByteArray> pages;
    if (document.status() != QPdfDocument::Status::Ready)
        return pages;
    const int count = std::min(document.pageCount(), maxPages);
    for (int page = 0; page < count; ++page) {
        const QSizeF points = document.pagePointSize(page);
        if (points.width() <= 0)
            continue;
        // Height follows the page's aspect ratio and is truncated: an A4 page of 595 by 842 points
        // gives 1240 * 842 / 595 = 1754 pixels.
        const QSize size(kPageWidth, int(kPageWidth * points.height() / points.width()));
        QImage image = document.render(page, size);
        if (image.isNull())
            continue;
        // Pages without a background of their own render transparent; paper is white.
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        {
            QPainter painter(&paper);
            painter.drawImage(0, 0, image);
        }
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        paper.save(&out, "PNG");
        pages.append(png);
    }
    return pages;
}

}  // namespace xianyue::service
