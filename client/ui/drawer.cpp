/*
 * Builds a dialog card inside a ModalOverlay as a fixed header (title, optional subtitle, close
 * button), a scroll area holding the body, and a footer of buttons. setTitle copies the title into
 * the accessible names of the overlay, card, scroll area and close button. setBody swaps the
 * scrolled widget and places the card again. The card's height comes from cardHeightHint, which
 * adds up the header, body and footer.
 */
#include "client/ui/drawer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

Drawer::Drawer(QWidget* anchor, const QString& title)
    : ModalOverlay(anchor),
      m_title(new QLabel(card())),
      m_subtitle(new QLabel(card())),
      m_close(new QPushButton(card())),
      m_scroll(new QScrollArea(card())),
      m_footer(new QFrame(card())),
      m_footerLayout(new QHBoxLayout(m_footer)) {
    setCardWidth(760);
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget(card());
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(24, 18, 16, 12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    m_title->setObjectName(QStringLiteral("modalTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle->setObjectName(QStringLiteral("modalMessage"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->hide();
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    headerLayout->addLayout(titles, 1);
    m_close->setProperty("variant", QStringLiteral("text"));
    m_close->setIcon(icon(u"x", QColor(theme::secondaryText)));
    m_close->setIconSize(QSize(16, 16));
    m_close->setFixedSize(32, 32);
    headerLayout->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QPushButton::clicked, this, &ModalOverlay::reject);
    layout->addWidget(m_header);

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);

    m_footer->setObjectName(QStringLiteral("modalFooter"));
    m_footerLayout->setContentsMargins(24, 12, 24, 16);
    m_footerLayout->setSpacing(theme::spacing);
    // The stretch goes in first, so each button added later by addFooterButton lands to its right
    // and the buttons gather at the footer's right edge.
    m_footerLayout->addStretch(1);
    layout->addWidget(m_footer);

    setTitle(title);
}

void Drawer::setTitle(const QString& title) {
    m_title->setText(title);
    setAccessibleName(title);
    card()->setAccessibleName(title);
    m_scroll->setAccessibleName(title);
    // e.g. the title "编辑" gives the screen-reader name "关闭编辑", while the tooltip stays "关闭".
    m_close->setAccessibleName(QStringLiteral("关闭") + title);
    m_close->setToolTip(QStringLiteral("关闭"));
}

QString Drawer::title() const {
    return m_title->text();
}

void Drawer::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void Drawer::setBody(QWidget* body) {
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    // A body that already has an object name keeps it; an unnamed one becomes "drawerBody", so it
    // can be selected by name.
    body->setObjectName(body->objectName().isEmpty() ? QStringLiteral("drawerBody")
                                                     : body->objectName());
    body->setContentsMargins(24, 4, 24, 8);
    m_scroll->setWidget(body);
    // setWidget() turns the fill back on; without this the body paints square corners over the
    // card's rounded bottom when the footer is hidden.
    body->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The card's height depends on the body (see cardHeightHint), so the card is placed again
    // after every swap.
    placeCard();
}

int Drawer::cardHeightHint(int width) const {
    // A scroll area asks for little room; the card should rather fit its whole body and only
    // scroll when the window is too short.
    const auto heightAt = [width](const QWidget* w) {
        // Hidden parts add nothing, e.g. the footer after setFooterVisible(false).
        if (!w || w->isHidden())
            return 0;
        // Word-wrapped content answers heightForWidth, so it is measured at the card's width
        // rather than by its one-line size hint.
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    if (!m_body)
        return ModalOverlay::cardHeightHint(width);
    // e.g. header 60, body 400 at this width, frame 0 (a NoFrame scroll area has no frame width),
    // footer 60: a hint of 520.
    return heightAt(m_header) + heightAt(m_body) + 2 * m_scroll->frameWidth() + heightAt(m_footer);
}

QPushButton* Drawer::addFooterButton(const QString& text, const QString& variant) {
    auto* button = new QPushButton(text, m_footer);
    button->setAccessibleName(text);
    // An empty variant leaves the property unset, so the button keeps the plain look.
    if (!variant.isEmpty())
        button->setProperty("variant", variant);
    m_footerLayout->addWidget(button);
    return button;
}

void Drawer::setFooterVisible(bool visible) {
    m_footer->setVisible(visible);
}

}  // namespace xianyue::ui
