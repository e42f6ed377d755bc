#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QWidget;

namespace xianyue::ui {
class DateInput;
class SelectInput;
}  // namespace xianyue::ui

// Small parts the event forms share.
namespace xianyue::marketing::activity {

// A label above its control in the grid cell; the control gets the label as accessible name and
// as buddy, so the label's shortcut and screen readers reach it.
QLabel* addLabelled(QGridLayout* grid, int row, int column, const QString& label, QWidget* control,
                    int columnSpan = 1);

// "参加时段": 上午 (morning) and 下午 (afternoon).
ui::SelectInput* periodSelect(QWidget* parent);

// Keeps a date input within the event's days (an empty bound does not restrict): a day outside
// goes back to the last accepted one.
void boundDateInput(ui::DateInput* input, const QString& first, const QString& last);
bool dayWithin(const QString& day, const QString& first, const QString& last);

}  // namespace xianyue::marketing::activity
