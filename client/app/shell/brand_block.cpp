/*
 * Shows the enterprise's brand at the top of the side bar: a 36-px logo, the display name and a
 * fixed subtitle. setBrand sets the name through ShellBrand's fallbacks and always restores the
 * program's own logo. A fetched image arrives later through setLogo, which fits it into a white
 * rounded square, or goes back to the program logo when the image is null.
 */
#include "client/app/shell/brand_block.h"

#include "assets/asset_paths.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {
namespace {

constexpr int kLogoSize = 36;

// A logo of any shape, fitted into the rounded square the program's own logo fills.
QPixmap roundedLogo(const QImage& image, qreal devicePixelRatio) {
    // Sized in device pixels: at a ratio of 2 the pixmap is 72x72, and it is tagged with that
    // ratio so it still lays out as 36x36.
    const int side = qRound(kLogoSize * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The corner radius is 24% of the side, about 17 px on a 72-px pixmap.
    clip.addRoundedRect(QRectF(0, 0, side, side), side * 0.24, side * 0.24);
    // The white fill shows behind transparent or non-square logos.
    painter.fillPath(clip, Qt::white);
    painter.setClipPath(clip);
    // Fitted whole, without cropping, and centred. For example, a 200x100 logo on 72 px becomes
    // 72x36 with 18 px of white above and below.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted), image);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace

QString ShellBrand::displayName() const {
    // Short name first, then full name, each trimmed; a name of only whitespace counts as missing.
    // With neither, the program's own name is used.
    if (!shortName.trimmed().isEmpty()) {
        return shortName.trimmed();
    }
    if (!name.trimmed().isEmpty()) {
        return name.trimmed();
    }
    return u"弦岳智能管理系统"_s;
}

BrandBlock::BrandBlock(QWidget* parent)
    : QWidget(parent),
      logo_(new QLabel(this)),
      title_(new QLabel(this)),
      subtitle_(new QLabel(this)) {
    setObjectName(u"brandBlock"_s);
    logo_->setFixedSize(kLogoSize, kLogoSize);
    logo_->setAccessibleName(u"企业标志"_s);
    title_->setObjectName(u"sideBarTitle"_s);
    title_->setTextFormat(Qt::PlainText);
    // A long enterprise name takes a second line rather than pushing the side bar wider.
    title_->setWordWrap(true);
    subtitle_->setObjectName(u"brandSubtitle"_s);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setText(u"旅行社一体化智能管理平台"_s);

    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(logo_, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);

    // Starts with the fallback name and the program logo until an enterprise brand is set.
    setBrand({});
}

void BrandBlock::setBrand(const ShellBrand& brand) {
    const QString name = brand.displayName();
    title_->setText(name);
    title_->setToolTip(name);
    // A new brand drops any earlier enterprise logo; the new one appears only once it is passed to
    // setLogo.
    showProgramLogo();
}

void BrandBlock::setLogo(const QImage& logo) {
    if (logo.isNull()) {
        showProgramLogo();
        return;
    }
    // Rendered at the widget's current device pixel ratio.
    logo_->setPixmap(roundedLogo(logo, devicePixelRatioF()));
}

QString BrandBlock::titleText() const {
    return title_->text();
}

QString BrandBlock::subtitleText() const {
    return subtitle_->text();
}

void BrandBlock::showProgramLogo() {
    logo_->setPixmap(
        QIcon(assets::logoPath()).pixmap(QSize(kLogoSize, kLogoSize), devicePixelRatioF()));
}

}  // namespace xianyue::app
