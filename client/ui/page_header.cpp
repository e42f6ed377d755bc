/*
 * Lays out the head of a page. A title and a word-wrapped description are stacked on the left and
 * take the spare width; a row of action widgets sits on the right. Both labels show plain text.
 * The title also sets the widget's accessible name, and the description hides when it is empty.
 * Every added action goes through keepInReadingOrder, which moves it and its children in the Tab
 * chain to just after the header's other focusable widgets.
 */
#include "client/ui/page_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

DesktopPageHeader::DesktopPageHeader(QWidget* parent)
    : DesktopPageHeader(QString(), QString(), parent) {}

DesktopPageHeader::DesktopPageHeader(const QString& title, const QString& description,
                                     QWidget* parent)
    : QWidget(parent),
      m_title(new QLabel(this)),
      m_description(new QLabel(this)),
      m_actions(new QHBoxLayout()) {
    setObjectName(QStringLiteral("pageHeader"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2 * theme::spacing);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_description->setObjectName(QStringLiteral("pageDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    // Stretch 1 gives the text column all free width, which pushes the action area to the right
    // edge.
    layout->addLayout(texts, 1);

    m_actions->setSpacing(theme::spacing);
    layout->addLayout(m_actions);

    setTitle(title);
    setDescription(description);
}

void DesktopPageHeader::setTitle(const QString& title) {
    m_title->setText(title);
    setAccessibleName(title);
}

QString DesktopPageHeader::title() const {
    return m_title->text();
}

void DesktopPageHeader::setDescription(const QString& description) {
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

QString DesktopPageHeader::description() const {
    return m_description->text();
}

QPushButton* DesktopPageHeader::addAction(const QString& text, const QString& variant,
                                          const QString& iconName) {
    auto* button = new QPushButton(text, this);
    button->setAccessibleName(text);
    if (!variant.isEmpty())
        button->setProperty("variant", variant);
    if (!iconName.isEmpty()) {
        // On "primary" and "danger" buttons the icon is white; any other variant, empty included,
        // gets the secondary text colour.
        const bool filled = variant == u"primary" || variant == u"danger";
        button->setIcon(icon(iconName, filled ? QColor(Qt::white) : QColor(theme::secondaryText)));
        button->setIconSize(QSize(16, 16));
    }
    m_actions->addWidget(button);
    keepInReadingOrder(button);
    return button;
}

void DesktopPageHeader::addActionWidget(QWidget* widget) {
    m_actions->addWidget(widget);
    keepInReadingOrder(widget);
}

void DesktopPageHeader::keepInReadingOrder(QWidget* added) {
    // A widget made after the page's body joins the end of the window's Tab chain, behind the
    // table and pager; Tab reaches the header's actions right after the header's earlier ones.
    QWidget* last = this;
    // Walks the focus chain from the header while each widget is inside it, remembering the last
    // one that is neither the added widget nor one of its children.
    for (QWidget* next = nextInFocusChain(); next && next != this && isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if (next != added && !added->isAncestorOf(next))
            last = next;
    }
    // The widget and its own children, in the order they already have.
    QList<QWidget*> moved{added};
    // Collects the added widget's descendants as they follow it in the chain, and stops at the
    // first widget outside it.
    for (QWidget* next = added->nextInFocusChain(); next && added->isAncestorOf(next);
         next = next->nextInFocusChain())
        moved.append(next);
    for (QWidget* widget : moved) {
        // Each call links one widget after the previous one, so the whole block is spliced in
        // after `last` in its existing order.
        QWidget::setTabOrder(last, widget);
        last = widget;
    }
}

}  // namespace xianyue::ui
