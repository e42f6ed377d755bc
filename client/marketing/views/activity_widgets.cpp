/*
 * Helpers the event forms share: a captioned grid cell, the morning/afternoon select, and a range
 * check that makes a date input fall back to its last accepted day.
 */
#include "client/marketing/views/activity_widgets.h"

#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::marketing::activity {

QLabel* addLabelled(QGridLayout* grid, int row, int column, const QString& label, QWidget* control,
                    int columnSpan) {
    // The control is moved into a new cell widget under the grid's parent, below its caption;
    // columnSpan widens that cell.
    auto* cell = new QWidget(grid->parentWidget());
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = new QLabel(label, cell);
    caption->setProperty("role", u"fieldLabel"_s);
    caption->setBuddy(control);
    control->setParent(cell);
    control->setAccessibleName(label);
    layout->addWidget(caption);
    layout->addWidget(control);
    grid->addWidget(cell, row, column, 1, columnSpan);
    return caption;
}

ui::SelectInput* periodSelect(QWidget* parent) {
    auto* select = new ui::SelectInput(parent);
    select->setOptions({{u"上午"_s, u"morning"_s}, {u"下午"_s, u"afternoon"_s}});
    // Morning is preselected, so the select starts with a value.
    select->setValue(u"morning"_s);
    return select;
}

bool dayWithin(const QString& day, const QString& first, const QString& last) {
    // An empty day passes, so a cleared input is accepted; days compare as strings, which orders
    // correctly only when all share one fixed-width format such as yyyy-MM-dd.
    if (day.isEmpty())
        return true;
    if (!first.isEmpty() && day < first)
        return false;
    return last.isEmpty() || day <= last;
}

void boundDateInput(ui::DateInput* input, const QString& first, const QString& last) {
    // The starting value is recorded as accepted without a check; the property carries the last
    // good day from one change to the next.
    input->setProperty("acceptedDay", input->value());
    QObject::connect(input, &ui::DateInput::valueChanged, input,
                     [input, first, last](const QString& day) {
                         if (dayWithin(day, first, last)) {
                             input->setProperty("acceptedDay", day);
                             return;
                         }
                         // An out-of-range day is replaced by the last accepted one.
                         input->setValue(input->property("acceptedDay").toString());
                     });
}

}  // namespace xianyue::marketing::activity
