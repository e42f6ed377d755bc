/*
 * Builds the statistic card and the status tag out of plain-text labels whose look comes entirely
 * from the style sheet: object names pick the rules, and the "tone" dynamic property, set through
 * setStyleProperty, picks the colours. Filling a card refreshes its accessible name and
 * description from the same four texts, so a screen reader announces what is shown.
 */
#include "client/ui/stat_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace xianyue::ui {

// The four labels get this frame as parent, so the frame owns and deletes them; they are placed
// into the layouts below.
StatCard::StatCard(QWidget* parent)
    : QFrame(parent),
      m_label(new QLabel(this)),
      m_value(new QLabel(this)),
      m_footLabel(new QLabel(this)),
      m_footValue(new QLabel(this)) {
    setObjectName(QStringLiteral("statCard"));
    // Short enough that a list page keeps most of its height for rows: the label on top, the
    // value with its foot line beside it.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 16, 10);
    layout->setSpacing(12);

    auto* accent = new QFrame(this);
    accent->setObjectName(QStringLiteral("statAccent"));
    accent->setFixedWidth(4);
    layout->addWidget(accent);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_label->setObjectName(QStringLiteral("statLabel"));
    m_value->setObjectName(QStringLiteral("statValue"));
    m_footLabel->setObjectName(QStringLiteral("statFootLabel"));
    m_footValue->setObjectName(QStringLiteral("statFootValue"));
    // Plain text makes any string handed to setContent show literally, so markup-like characters
    // are never read as rich text.
    for (QLabel* l : {m_label, m_value, m_footLabel, m_footValue})
        l->setTextFormat(Qt::PlainText);
    texts->addWidget(m_label);
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    line->addWidget(m_value);
    line->addStretch(1);
    line->addWidget(m_footLabel, 0, Qt::AlignBottom);
    line->addWidget(m_footValue, 0, Qt::AlignBottom);
    texts->addLayout(line);
    layout->addLayout(texts, 1);
    // The "tone" property starts unset, so this first call always stores it and the style sheet
    // has a tone to select on from the start.
    setTone(Tone::Info);
}

void StatCard::setContent(const QString& label, const QString& value, const QString& footLabel,
                          const QString& footValue) {
    m_label->setText(label);
    m_value->setText(value);
    m_footLabel->setText(footLabel);
    m_footValue->setText(footValue);
    updateAccessibleName();
}

void StatCard::setTone(Tone tone) {
    m_tone = tone;
    // toneName gives an empty string for Neutral, so the property is then empty rather than
    // absent.
    setStyleProperty(this, "tone", toneName(tone));
}

QString StatCard::label() const {
    return m_label->text();
}
QString StatCard::value() const {
    return m_value->text();
}

void StatCard::updateAccessibleName() {
    // The parts are joined with one space even when a text is empty: label "订单" with an empty
    // value gives "订单 ".
    setAccessibleName(m_label->text() + QLatin1Char(' ') + m_value->text());
    setAccessibleDescription(m_footLabel->text() + QLatin1Char(' ') + m_footValue->text());
}

StatusTag::StatusTag(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("statusTag"));
    setTextFormat(Qt::PlainText);
    // Maximum width keeps the tag no wider than its text needs, even in a stretching layout.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAlignment(Qt::AlignCenter);
}

// Delegating to the parent-only constructor gives both constructors the same object name, text
// format and size policy.
StatusTag::StatusTag(const QString& text, Tone tone, QWidget* parent) : StatusTag(parent) {
    setStatus(text, tone);
}

void StatusTag::setStatus(const QString& text, Tone tone) {
    setText(text);
    setAccessibleName(text);
    m_tone = tone;
    setStyleProperty(this, "tone", toneName(tone));
}

}  // namespace xianyue::ui
