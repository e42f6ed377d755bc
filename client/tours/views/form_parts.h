#pragma once

#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Small builders the tour forms and details share: labelled fields with an error line, white
// cards with a heading, buttons in the kit's variants, label/value pairs of a detail.
namespace xianyue::tours::views {

struct FieldBox {
    QWidget* box = nullptr;
    QLabel* label = nullptr;
    QLabel* error = nullptr;
};

// A label on top (with a red mark when required), the editor, and an error line under it. The
// editor is named by the label for screen readers.
FieldBox labelledField(QWidget* parent, const QString& label, QWidget* editor,
                       bool required = false);
void showFieldError(const FieldBox& field, const QString& message);

// A white card with a heading and an optional hint on its right; its body layout is returned.
QVBoxLayout* addCard(QVBoxLayout* into, const QString& title, const QString& hint = {},
                     QWidget** header = nullptr);

QPushButton* makeButton(QWidget* parent, const QString& text, const QString& variant = {});

// A read-only label/value pair: the label muted above, the value selectable below.
QWidget* infoPair(QWidget* parent, const QString& label, const QString& value);

// "-" for an empty text.
QString orDash(const QString& text);

}  // namespace xianyue::tours::views
