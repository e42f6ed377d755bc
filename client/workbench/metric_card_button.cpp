/*
 * A clickable card that shows one MetricCard: a label, a coloured badge, a large value with an
 * optional unit, and a foot line. The whole card is one QPushButton, and its labels only paint.
 * setCard copies the card and rewrites every label, colour and accessible text from it. It can be
 * called again at any time.
 */
#include "client/workbench/metric_card_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::workbench {
namespace {

// The labels pass mouse events through, so a click anywhere on the card reaches the button and its
// hover style still applies.
QLabel* cardLabel(QWidget* parent, const QString& style) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(style);
    // The card is the control; its labels only paint.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The delta takes precedence, giving blue. Without a delta, an Attention tone gives amber.
// Anything else gives green.
QString badgeStyle(const MetricCard& card) {
    if (!card.delta.isEmpty())
        return u"color:#2563eb;background:#eef4ff;"_s;
    if (card.tone == CardTone::Attention)
        return u"color:#b45309;background:#fff7e6;"_s;
    return u"color:#15803d;background:#ecfdf3;"_s;
}

}  // namespace

MetricCardButton::MetricCardButton(QWidget* parent) : QPushButton(parent) {
    setObjectName(u"workbenchMetricCard"_s);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The selectors are keyed by object name, so the border and padding rules style this button
    // and not its child labels.
    setStyleSheet(
        u"QPushButton#workbenchMetricCard{background:#ffffff;border:1px solid #e4e8ef;"
        "border-radius:10px;text-align:left;padding:0;}"
        "QPushButton#workbenchMetricCard:hover{border-color:#93b4f5;}"
        "QPushButton#workbenchMetricCard:focus{border:2px solid #2563eb;}"
        "QPushButton#workbenchMetricCard:disabled{background:#fafbfd;}"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    m_label = cardLabel(this, u"color:#5b6678;font-size:13px;"_s);
    m_badge = cardLabel(this, QString());
    top->addWidget(m_label);
    top->addStretch();
    top->addWidget(m_badge);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(4);
    m_value = cardLabel(this, u"color:#111827;font-size:24px;font-weight:600;"_s);
    m_unit = cardLabel(this, u"color:#5b6678;font-size:13px;"_s);
    valueRow->addWidget(m_value, 0, Qt::AlignBottom);
    valueRow->addWidget(m_unit, 0, Qt::AlignBottom);
    valueRow->addStretch();
    m_foot = cardLabel(this, u"color:#8a94a6;font-size:12px;"_s);
    layout->addLayout(top);
    layout->addLayout(valueRow);
    layout->addWidget(m_foot);
}

void MetricCardButton::setCard(const MetricCard& card) {
    m_card = card;
    m_label->setText(card.label);
    m_value->setText(card.value);
    QString valueColour = u"#111827"_s;
    // The value turns red for a Negative tone. It turns amber only for Attention on a card that
    // links to Orders. Otherwise it stays dark.
    if (card.tone == CardTone::Negative)
        valueColour = u"#dc2626"_s;
    else if (card.tone == CardTone::Attention && card.target == LinkTarget::Orders)
        valueColour = u"#b45309"_s;
    // The colour lives in the stylesheet text, so the whole style is rebuilt on every call.
    m_value->setStyleSheet(u"color:%1;font-size:24px;font-weight:600;"_s.arg(valueColour));
    m_unit->setText(card.unit);
    // An empty unit is hidden, so it leaves no spacing gap after the value.
    m_unit->setVisible(!card.unit.isEmpty());
    m_foot->setText(card.foot);
    m_badge->setText(card.badge());
    m_badge->setStyleSheet(badgeStyle(card) +
                           u"border-radius:9px;padding:1px 8px;font-size:12px;"_s);
    // The name reads as label, a space, then the value with the unit attached directly. For
    // example, label "L", value "12" and unit "u" give "L 12u".
    setAccessibleName(u"%1 %2%3"_s.arg(card.label, card.value, card.unit));
    setAccessibleDescription(card.foot + u"，"_s + card.badge());
}

QString MetricCardButton::valueText() const {
    return m_value->text();
}

QString MetricCardButton::footText() const {
    return m_foot->text();
}

QString MetricCardButton::badgeText() const {
    return m_badge->text();
}

// The preferred width is fixed at 220 and the minimum at 120 below. The height always follows the
// inner layout, which matches the Fixed vertical size policy.
QSize MetricCardButton::sizeHint() const {
    return {220, layout()->sizeHint().height()};
}

QSize MetricCardButton::minimumSizeHint() const {
    return {120, layout()->sizeHint().height()};
}

}  // namespace xianyue::workbench
