#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QGridLayout;

namespace xianyue::ui {

// One thing shown on a day of the month calendar.
struct CalendarEntry {
    QString id;
    QDate day;
    QString text;
    QString tone;  // a tone name; empty is neutral
};

// A month calendar whose day cells show their first entries and "还有 {n} 个…" for the rest:
// "上个月", "今天", "下个月" and the month's title above a Monday-first grid. Clicking a day chooses
// it; clicking an entry activates it. Opens on the day given as today.
class MonthCalendar : public QWidget {
    Q_OBJECT

public:
    explicit MonthCalendar(QDate today, QWidget* parent = nullptr);

    void setEntries(QList<CalendarEntry> entries);
    // How many entries a cell shows before "还有 {n} 个{moreUnit}".
    void setVisiblePerDay(int count) { m_perDay = count; rebuild(); }
    void setMoreUnit(const QString& unit) { m_moreUnit = unit; rebuild(); }

    QDate shownMonth() const { return m_month; }
    QDate chosenDay() const { return m_chosen; }
    QString titleText() const;
    void showMonth(QDate anyDayOfMonth);
    void chooseDay(QDate day);
    // The texts a day's cell shows, for tests.
    QStringList cellTexts(QDate day) const;

Q_SIGNALS:
    void dayChosen(QDate day);
    void entryActivated(const QString& id);

private:
    void rebuild();

    QDate m_today;
    QDate m_month;
    QDate m_chosen;
    int m_perDay = 2;
    QString m_moreUnit = QStringLiteral("团期");
    QList<CalendarEntry> m_entries;
    QLabel* m_title;
    QGridLayout* m_grid;
    QList<QWidget*> m_cells;
};

}  // namespace xianyue::ui
