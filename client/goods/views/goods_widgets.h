#pragma once

#include <QString>

class QFormLayout;
class QLabel;
class QWidget;

// Small builders the goods views share.
namespace xianyue::goods {

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName = {});
// A tag in one of the tones (success, info, warn, danger).
QLabel* toneTag(const QString& text, const QString& tone, QWidget* parent);
QLabel* sectionTitle(const QString& text, QWidget* parent);
// A muted note that wraps.
QLabel* noteLabel(const QString& text, QWidget* parent);
// Adds a labelled row; the field is named by its label for screen readers.
void addField(QFormLayout* layout, const QString& label, QWidget* field, bool required = false);
// A read-only "label: value" row of a detail.
QLabel* addValue(QFormLayout* layout, const QString& label, const QString& value);

}  // namespace xianyue::goods
