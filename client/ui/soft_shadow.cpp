#include "client/ui/soft_shadow.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace xianyue::ui {
namespace {

// One pass of a running-sum box blur over rows (or columns) of an 8-bit alpha image.
void boxBlurPass(QImage& image, int radius, bool columns) {
    const int lines = columns ? image.width() : image.height();
    const int length = columns ? image.height() : image.width();
    const int window = 2 * radius + 1;
    std::vector<int> source(length);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> uchar& {
            return columns ? image.scanLine(i)[line] : image.scanLine(line)[i];
        };
        for (int i = 0; i < length; ++i) {
            source[i] = at(i);
        }
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? source[i] : 0;
        }
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum -= leaving >= 0 ? source[leaving] : 0;
            sum += entering < length ? source[entering] : 0;
        }
    }
}

// Three box passes each way approximate a Gaussian whose spread reaches the blur radius.
void gaussianBlur(QImage& alpha, int blurRadius) {
    const double sigma = blurRadius / 2.0;
    const int box = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(alpha, box, false);
        boxBlurPass(alpha, box, true);
    }
}

// The shadow of a rounded rectangle no larger than its corners need: every straight part of a
// longer shadow looks like the middle line of this one, so the picture is stretched there rather
// than drawn at full size. A smaller target gets a picture of its own size.
QPixmap shadowPicture(const ShadowLook& look, QSize targetSize) {
    const int straightEnough = 2 * (look.blurRadius + look.cornerRadius) + 1;
    const QSize shape(std::min(targetSize.width(), straightEnough),
                      std::min(targetSize.height(), straightEnough));
    const QString key = u"xianyue-soft-shadow:%1:%2:%3:%4x%5"_s.arg(look.blurRadius)
                            .arg(look.cornerRadius)
                            .arg(look.color.rgba())
                            .arg(shape.width())
                            .arg(shape.height());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    const int margin = look.blurRadius;
    const QSize size = shape + QSize(2 * margin, 2 * margin);
    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(QPointF(margin, margin), shape), look.cornerRadius,
                                look.cornerRadius);
    }
    gaussianBlur(alpha, look.blurRadius);

    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(look.color);
    {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    cached = QPixmap::fromImage(tinted);
    QPixmapCache::insert(key, cached);
    return cached;
}

class SoftShadow final : public QWidget {
public:
    SoftShadow(QWidget* target, const ShadowLook& look)
        : QWidget(target->parentWidget()), target_(target), look_(look) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        connect(target, &QObject::destroyed, this, &QObject::deleteLater);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_) {
            switch (event->type()) {
                // A layout takes its widgets into the widget it manages, so the shadow moves along.
                case QEvent::ParentChange:
                    setParent(target_->parentWidget());
                    follow();
                    break;
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::Show:
                case QEvent::Hide:
                case QEvent::ZOrderChange:
                    follow();
                    break;
                default:
                    break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!target_) {
            return;
        }
        const QPixmap picture = shadowPicture(look_, target_->size());
        // Everything but the middle line and column is drawn as it is; those stretch.
        const int left = (picture.width() - 1) / 2;
        const int top = (picture.height() - 1) / 2;
        const QMargins fixed(left, top, picture.width() - left - 1, picture.height() - top - 1);
        QPainter painter(this);
        qDrawBorderPixmap(&painter, rect(), fixed, picture);
    }

private:
    void follow() {
        if (!target_) {
            return;
        }
        if (!parentWidget()) {
            hide();  // a target that became a window of its own has nothing to cast onto
            return;
        }
        const int blur = look_.blurRadius;
        setGeometry(
            target_->geometry().adjusted(-blur, -blur, blur, blur).translated(0, look_.offsetY));
        setVisible(target_->isVisibleTo(parentWidget()));
        stackUnder(target_);
    }

    QPointer<QWidget> target_;
    ShadowLook look_;
};

}  // namespace

void addSoftShadow(QWidget* target, const ShadowLook& look) {
    Q_ASSERT(target->parentWidget());
    new SoftShadow(target, look);
}

}  // namespace xianyue::ui
