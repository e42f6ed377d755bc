/*
 * Shows an overlay that pages through a list of picture addresses and zooms the current one. Each
 * address is decoded at most once into m_images: data addresses are decoded here, and others go
 * through the fetch coroutine, with m_fetching keeping one request per address. loadCurrent
 * updates the position label and the paging buttons and starts any fetch. render draws the cached
 * image, scaled by m_zoom, into a label inside the scroll area. m_fitted records whether the user
 * zoomed by hand, so a picture that arrives late is refitted only when they did not.
 */
#include "client/ui/image_viewer.h"

#include "client/ui/icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::ui {
namespace {

// Each step multiplies or divides the zoom by this: from 1.0, one step in gives 1.25 and two give
// 1.5625.
constexpr double kZoomStep = 1.25;

// Returns an empty image for anything that is not a data:image address (any letter case) or has no
// comma. The media type before the comma is not used; QImage detects the format from the bytes.
QImage decodeDataAddress(const QString& address) {
    if (!address.startsWith(u"data:image/"_s, Qt::CaseInsensitive))
        return {};
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return {};
    return QImage::fromData(QByteArray::fromBase64(address.mid(comma + 1).toLatin1()));
}

}  // namespace

ImageViewer::ImageViewer(QWidget* anchor, QStringList addresses, int start)
    : ModalOverlay(anchor),
      m_addresses(std::move(addresses)),
      m_position(new QLabel(card())),
      m_picture(new QLabel),
      m_scroll(new QScrollArea(card())) {
    setObjectName(u"imageViewer"_s);
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_position->setObjectName(u"cardTitle"_s);
    bar->addWidget(m_position);
    bar->addStretch(1);
    QPushButton* previousButton = addButton(u"上一张"_s, u"chevron-left"_s);
    QPushButton* nextButton = addButton(u"下一张"_s, u"chevron-right"_s);
    QPushButton* zoomOutButton = addButton(u"缩小"_s, u"zoom-out"_s);
    QPushButton* zoomInButton = addButton(u"放大"_s, u"zoom-in"_s);
    // An empty icon name makes addButton show the label as text.
    QPushButton* fitButton = addButton(u"适应窗口"_s, QString());
    QPushButton* closeButton = addButton(u"关闭"_s, u"x"_s);
    for (QPushButton* b :
         {previousButton, nextButton, zoomOutButton, zoomInButton, fitButton, closeButton})
        bar->addWidget(b);
    layout->addLayout(bar);
    connect(previousButton, &QPushButton::clicked, this, &ImageViewer::previous);
    connect(nextButton, &QPushButton::clicked, this, &ImageViewer::next);
    connect(zoomOutButton, &QPushButton::clicked, this, &ImageViewer::zoomOut);
    connect(zoomInButton, &QPushButton::clicked, this, &ImageViewer::zoomIn);
    connect(fitButton, &QPushButton::clicked, this, &ImageViewer::fitToView);
    connect(closeButton, &QPushButton::clicked, this, &ImageViewer::reject);

    m_picture->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_picture);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAccessibleName(u"图片区域"_s);
    layout->addWidget(m_scroll, 1);
    setCardWidth(960);
    // The start is clamped into the list, so start 7 with three addresses shows the third; an
    // empty list keeps index 0.
    m_index = m_addresses.isEmpty() ? 0 : std::clamp(start, 0, int(m_addresses.size()) - 1);
    loadCurrent();
}

ImageViewer* ImageViewer::open(QWidget* anchor, const QStringList& addresses, int start,
                               RichTextPictureFetch fetch) {
    auto* viewer = new ImageViewer(anchor, addresses, start);
    viewer->setPictureFetch(std::move(fetch));
    // The constructor's load ran before any fetch was set, so this second load is the one that
    // starts fetching a web address.
    viewer->loadCurrent();
    viewer->ModalOverlay::open();
    viewer->fitToView();
    return viewer;
}

QPushButton* ImageViewer::addButton(const QString& label, const QString& iconName) {
    auto* button = new QPushButton(card());
    button->setAccessibleName(label);
    button->setToolTip(label);
    const QIcon icon = iconName.isEmpty() ? QIcon() : ui::icon(iconName);
    if (icon.isNull())
        button->setText(label);
    else
        button->setIcon(icon);
    button->setProperty("variant", u"text"_s);
    // Buttons are found again by label, by button() and by the enable updates in loadCurrent and
    // render, so labels must stay unique.
    m_buttons.insert(label, button);
    return button;
}

QPushButton* ImageViewer::button(const QString& label) const {
    return m_buttons.value(label);
}

QString ImageViewer::positionText() const {
    return m_addresses.isEmpty() ? u"暂无图片"_s
                                 : u"%1 / %2"_s.arg(m_index + 1).arg(m_addresses.size());
}

int ImageViewer::cardHeightHint(int) const {
    return std::max(360, parentWidget()->height() - 80);
}

void ImageViewer::loadCurrent() {
    m_position->setText(positionText());
    m_buttons.value(u"上一张"_s)->setEnabled(m_index > 0);
    m_buttons.value(u"下一张"_s)->setEnabled(m_index + 1 < m_addresses.size());
    if (m_addresses.isEmpty()) {
        m_picture->setAccessibleName(QString());  // the text it shows is what is read
        m_picture->setText(u"暂无图片"_s);
        return;
    }
    const QString address = m_addresses.at(m_index);
    // A non-data address caches a null image, which marks it as one to fetch.
    if (!m_images.contains(address))
        m_images.insert(address, decodeDataAddress(address));
    // Fetches only a null image, only when a fetch is set, and only once per address, even if the
    // user pages back and forth before it finishes.
    if (m_images.value(address).isNull() && m_fetch && !m_fetching.contains(address)) {
        m_fetching.insert(address);
        // Not awaited: the coroutine runs on its own while loadCurrent renders the placeholder
        // now.
        fetch(QPointer<ImageViewer>(this), address);
    }
    render();
}

QCoro::Task<void> ImageViewer::fetch(QPointer<ImageViewer> self, QString address) {
    const RichTextPictureFetch fetcher = self->m_fetch;
    const QImage image = co_await fetcher(address);
    // The viewer may have been closed and deleted during the wait; the QPointer is then null and
    // the result is dropped.
    if (!self)
        co_return;
    // Stored even if the user has moved on, so paging back shows it without another fetch.
    self->m_images.insert(address, image);
    if (self->m_addresses.value(self->m_index) == address) {
        // Refits only if the user has not zoomed by hand since the last fit.
        if (self->m_fitted)
            self->fitToView();
        else
            self->render();
    }
}

void ImageViewer::render() {
    const QImage image = m_images.value(m_addresses.value(m_index));
    if (image.isNull()) {
        m_picture->setPixmap(QPixmap());
        m_picture->setAccessibleName(QString());
        m_picture->setText(u"图片加载中或无法显示"_s);
        m_picture->adjustSize();
        return;
    }
    // A 1000x500 image at zoom 0.1 gives 100x50; the 1x1 floor keeps a very small result from
    // becoming an empty size.
    const QSize size = (QSizeF(image.size()) * m_zoom).toSize().expandedTo(QSize(1, 1));
    m_picture->setPixmap(QPixmap::fromImage(
        image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_picture->resize(size);
    // A picture has no text: it is read as which picture of how many, and at what size.
    m_picture->setAccessibleName(u"图片 %1，%2%"_s.arg(positionText()).arg(qRound(m_zoom * 100)));
    m_buttons.value(u"放大"_s)->setEnabled(m_zoom < kMaxZoom);
    m_buttons.value(u"缩小"_s)->setEnabled(m_zoom > kMinZoom);
}

void ImageViewer::showIndex(int index) {
    // An index out of range or equal to the current one does nothing, so next on the last picture
    // keeps its zoom.
    if (index < 0 || index >= m_addresses.size() || index == m_index)
        return;
    m_index = index;
    loadCurrent();
    // Paging always fits the new picture, dropping any manual zoom.
    fitToView();
}

void ImageViewer::next() {
    showIndex(m_index + 1);
}

void ImageViewer::previous() {
    showIndex(m_index - 1);
}

void ImageViewer::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    render();
}

void ImageViewer::zoomIn() {
    m_fitted = false;
    setZoom(m_zoom * kZoomStep);
}

void ImageViewer::zoomOut() {
    m_fitted = false;
    setZoom(m_zoom / kZoomStep);
}

void ImageViewer::fitToView() {
    m_fitted = true;
    const QImage image = m_images.value(m_addresses.value(m_index));
    if (image.isNull()) {
        // With no image to measure, zoom returns to 1.0 while m_fitted stays set, so a late fetch
        // refits.
        setZoom(1.0);
        return;
    }
    const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
    const double fit = std::min(double(room.width()) / image.width(),
                                double(room.height()) / image.height());
    // The fit never enlarges past natural size. A 2000x1000 picture in a 908x600 room gives
    // min(0.454, 0.6) = 0.454, and a 200x100 picture gives 1.0.
    setZoom(std::min(1.0, std::max(fit, kMinZoom)));
}

void ImageViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left: previous(); return;
        case Qt::Key_Right: next(); return;
        case Qt::Key_Plus:
        // Equal is taken along with Plus, so the unshifted key zooms in on layouts where + needs
        // Shift.
        case Qt::Key_Equal: zoomIn(); return;
        case Qt::Key_Minus: zoomOut(); return;
        case Qt::Key_0: fitToView(); return;
        // All other keys go to the overlay base class.
        default: ModalOverlay::keyPressEvent(event);
    }
}

}  // namespace xianyue::ui
