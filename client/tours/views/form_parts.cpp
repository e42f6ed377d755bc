/*
 * Builds the small widget pieces the tour views share: a labelled field box with an optional
 * required star and a hidden error line, a titled card appended to a vertical layout, a button
 * with an optional variant, and a read-only label/value pair. The helpers hand back the handles a
 * caller needs later, such as the field's error label that showFieldError fills, or the card's
 * inner layout for its content.
 */
#include "client/tours/views/form_parts.h"

#include "client/ui/accessibility_check.h"
#include "client/ui/style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {

FieldBox labelledField(QWidget* parent, const QString& label, QWidget* editor, bool required) {
    FieldBox field;
    field.box = new QWidget(parent);
    auto* layout = new QVBoxLayout(field.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(2);
    field.label = new QLabel(label, field.box);
    field.label->setObjectName(u"fieldLabel"_s);
    // The label becomes the editor's buddy, so its mnemonic moves focus to that control.
    field.label->setBuddy(editor);
    if (required) {
        auto* mark = new QLabel(u"*"_s, field.box);
        mark->setObjectName(u"requiredMark"_s);
        mark->setAccessibleName(QString());
        head->addWidget(mark);
    }
    head->addWidget(field.label);
    head->addStretch(1);
    layout->addLayout(head);
    // The editor is reparented into the box, so it is destroyed with the box and sits between the
    // heading and the error line.
    editor->setParent(field.box);
    layout->addWidget(editor);
    ui::nameControl(editor, label);
    field.error = new QLabel(field.box);
    field.error->setObjectName(u"fieldError"_s);
    field.error->setWordWrap(true);
    // Starts hidden and stays so until showFieldError gets a non-empty message.
    field.error->hide();
    layout->addWidget(field.error);
    return field;
}

void showFieldError(const FieldBox& field, const QString& message) {
    // A FieldBox without an error label is ignored instead of dereferenced.
    if (!field.error)
        return;
    field.error->setText(message);
    // Passing an empty message clears the text and hides the line again.
    field.error->setVisible(!message.isEmpty());
}

QVBoxLayout* addCard(QVBoxLayout* into, const QString& title, const QString& hint,
                     QWidget** header) {
    // The frame has no parent until into->addWidget places it, which reparents it.
    auto* card = new QFrame;
    card->setObjectName(u"card"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(12);
    auto* head = new QWidget(card);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(title, head);
    heading->setObjectName(u"sectionTitle"_s);
    headLayout->addWidget(heading);
    if (!hint.isEmpty()) {
        auto* note = new QLabel(hint, head);
        note->setObjectName(u"hint"_s);
        headLayout->addWidget(note);
    }
    headLayout->addStretch(1);
    layout->addWidget(head);
    into->addWidget(card);
    // The out-parameter is optional; a caller can take the heading row to add its own widgets
    // there.
    if (header)
        *header = head;
    return layout;
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QString& variant) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    if (!variant.isEmpty())
        button->setProperty("variant", variant);
    return button;
}

QWidget* infoPair(QWidget* parent, const QString& label, const QString& value) {
    auto* pair = new QWidget(parent);
    auto* layout = new QVBoxLayout(pair);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* name = new QLabel(label, pair);
    name->setObjectName(u"hint"_s);
    auto* text = new QLabel(orDash(value), pair);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setObjectName(u"infoValue"_s);
    layout->addWidget(name);
    layout->addWidget(text);
    return pair;
}

QString orDash(const QString& text) {
    // Whitespace-only text counts as empty, so "  " gives "-", while other text comes back
    // untrimmed: " A1 " stays " A1 ".
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

}  // namespace xianyue::tours::views
