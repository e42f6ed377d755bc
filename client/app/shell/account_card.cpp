/*
 * Builds the side bar's account card: a push button laid out as an AvatarBadge, name and role
 * labels, and an upward chevron. setAccount is the entry point for the shown account. It fills the
 * labels, derives the badge's initial through avatarInitial, and updates the tooltip and
 * accessible name. The picture is set separately on the badge. The badge, the labels and the
 * chevron all ignore mouse events, so a click anywhere on the card reaches the button.
 */
#include "client/app/shell/account_card.h"

#include "client/ui/icons.h"
#include "client/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {

AvatarBadge::AvatarBadge(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AvatarBadge::setInitial(const QString& initial) {
    initial_ = initial;
    update();
}

void AvatarBadge::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void AvatarBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Inset by half a pixel so the antialiased edge of the circle stays inside the widget.
    const QRectF circle(0.5, 0.5, width() - 1.0, height() - 1.0);
    QPainterPath clip;
    clip.addEllipse(circle);

    // A picture always takes precedence; the brand fill and the letter are drawn only when the
    // picture is null.
    if (!picture_.isNull()) {
        painter.setClipPath(clip);
        // Fill the circle, cropping the longer side, as a profile picture is expected to look.
        const QSizeF scaled =
            QSizeF(picture_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // Centres the enlarged image on the circle. For example, a 200x100 picture on the 35-px
        // circle of a 36-px badge scales to 70x35 and starts at x = -17; the clip cuts off the
        // overflow on both sides.
        const QRectF target(circle.center() - QPointF(scaled.width() / 2, scaled.height() / 2),
                            scaled);
        painter.drawImage(target, picture_);
        return;
    }
    painter.fillPath(clip, QColor(ui::theme::primary));
    QFont font = painter.font();
    // The letter size follows the diameter: a 36-px badge gets a 15-px font.
    font.setPixelSize(qRound(diameter_ * 0.42));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, initial_);
}

QString avatarInitial(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return u"弦"_s;
    }
    // A whole character, also when it lies outside the basic plane.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // Latin initials become capitals; characters without case come back unchanged.
    return trimmed.left(length).toUpper();
}

AccountCard::AccountCard(QWidget* parent)
    : QPushButton(parent),
      avatar_(new AvatarBadge(36, this)),
      name_(new QLabel(this)),
      role_(new QLabel(this)) {
    setObjectName(u"accountCard"_s);
    setCursor(Qt::PointingHandCursor);
    // Until an account is set the card is known by what it opens; then it reads what it shows.
    setAccessibleName(u"账号菜单"_s);
    setAccessibleDescription(u"账号菜单"_s);
    setFocusPolicy(Qt::StrongFocus);

    name_->setObjectName(u"accountName"_s);
    name_->setTextFormat(Qt::PlainText);
    role_->setObjectName(u"accountRole"_s);
    role_->setTextFormat(Qt::PlainText);
    for (QLabel* label : {name_, role_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto* chevron = new QLabel(this);
    // The menu opens upwards, so the chevron points up.
    const QPixmap down = ui::icon(u"chevron-down", QColor(0x8ea0c0)).pixmap(QSize(16, 16));
    // The original's pixel ratio is copied back so the rotated pixmap keeps the same logical 16x16
    // size.
    QPixmap up = down.transformed(QTransform().rotate(180));
    up.setDevicePixelRatio(down.devicePixelRatio());
    chevron->setPixmap(up);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(role_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    layout->addWidget(avatar_);
    // Stretch 1 gives the spare width to the texts, keeping the chevron at the right edge.
    layout->addLayout(texts, 1);
    layout->addWidget(chevron);
}

void AccountCard::setAccount(const QString& name, const QString& role) {
    name_->setText(name);
    role_->setText(role);
    avatar_->setInitial(avatarInitial(name));
    // For example, name "Li" with role "Admin" reads "Li · Admin"; without a role it is just the
    // name.
    const QString shown = role.isEmpty() ? name : name + u" · "_s + role;
    setToolTip(shown);
    // With an empty name and role the card falls back to the menu label set in the constructor.
    setAccessibleName(shown.isEmpty() ? u"账号菜单"_s : shown);
}

QString AccountCard::nameText() const {
    return name_->text();
}

QString AccountCard::roleText() const {
    return role_->text();
}

}  // namespace xianyue::app
