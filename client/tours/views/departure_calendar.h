#pragma once

#include "client/tours/departure_record.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace xianyue::ui {
class MonthCalendar;
}

namespace xianyue::tours::views {

// The departure calendar ("团期日历"): a month calendar (opening on today in Asia/Shanghai) whose
// days show their first two departures by product name and "还有 {n} 个团期", and beside it the
// chosen day with "当日出发团期" and its departures. Choosing a departure asks for its detail.
class DepartureCalendarView : public QWidget {
    Q_OBJECT

public:
    DepartureCalendarView(QList<DepartureRecord> departures, QWidget* parent = nullptr);

    ui::MonthCalendar* calendar() const { return m_calendar; }
    // The texts the side list shows for the chosen day.
    QStringList dayListTexts() const;

Q_SIGNALS:
    void departureChosen(const QString& departureId);

private:
    void showDay(QDate day);

    QList<DepartureRecord> m_departures;
    ui::MonthCalendar* m_calendar;
    QLabel* m_dayTitle;
    QVBoxLayout* m_dayList;
};

}  // namespace xianyue::tours::views
