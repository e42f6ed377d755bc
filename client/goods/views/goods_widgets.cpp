/*
 * Builds the small labels and form rows the goods views share. Each label comes from plainLabel,
 * which forces plain text and sets an object name only when one is given. toneTag, sectionTitle
 * and noteLabel restyle such a label, and addField and addValue add a caption and field pair to a
 * QFormLayout.
 */
#include "client/goods/views/goods_widgets.h"

#include <QFormLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace xianyue::goods {

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(text, parent);
    // Plain text makes any markup in service data show as typed rather than render as rich text.
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QLabel* toneTag(const QString& text, const QString& tone, QWidget* parent) {
    QLabel* tag = plainLabel(text, parent, u"statusTag"_s);
    tag->setProperty("tone", tone);
    return tag;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    QLabel* title = plainLabel(text, parent, u"sectionTitle"_s);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    return title;
}

QLabel* noteLabel(const QString& text, QWidget* parent) {
    QLabel* note = plainLabel(text, parent, u"mutedText"_s);
    note->setWordWrap(true);
    note->setStyleSheet(u"color: #6b7280;"_s);
    return note;
}

void addField(QFormLayout* layout, const QString& label, QWidget* field, bool required) {
    // The caption is parented to the field's parent widget. A required caption gets a leading "*
    // ", while the accessible name below keeps the label without it.
    QLabel* caption = plainLabel(required ? u"* "_s + label : label, field->parentWidget());
    caption->setBuddy(field);
    field->setAccessibleName(label);
    layout->addRow(caption, field);
}

QLabel* addValue(QFormLayout* layout, const QString& label, const QString& value) {
    QWidget* parent = layout->parentWidget();
    // An empty value shows "-" so the row never looks missing.
    QLabel* shown = plainLabel(value.isEmpty() ? u"-"_s : value, parent);
    shown->setWordWrap(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addRow(plainLabel(label, parent), shown);
    return shown;
}

}  // namespace xianyue::goods
