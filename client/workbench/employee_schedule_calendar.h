#pragma once

#include "client/workbench/workbench_rules.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace xianyue::workbench {

class ScheduleMonthGrid;

// The employee's month of to-dos with due dates: a grid painted by one widget (two entries a
// day, " 另有 {n} 项 " for the rest), month navigation back to the reference month, the "当前"
// mark on the reference day, and the selected day's entries beside it.
class EmployeeScheduleCalendar : public QWidget {
    Q_OBJECT

public:
    explicit EmployeeScheduleCalendar(QWidget* parent = nullptr);

    // The entries and today; the reference day is the first entry's date, else today.
    void setEntries(const QList<ScheduleEntry>& entries, const QDate& today);

    QDate shownMonth() const { return m_month; }
    QDate referenceDay() const { return m_reference; }
    QDate selectedDay() const { return m_selected; }
    void selectDay(const QDate& day);
    void showPreviousMonth();
    void showNextMonth();
    void showReferenceMonth();

    QString headingText() const;
    QString countText() const;
    QString dayPanelText() const;  // the selected day's heading, count and entries, one a line
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* currentButton() const { return m_current; }
    QPushButton* nextButton() const { return m_next; }
    ScheduleMonthGrid* grid() const { return m_grid; }

private:
    void showMonth(const QDate& month);
    void refreshDayPanel();

    QList<ScheduleEntry> m_entries;
    QDate m_reference;
    QDate m_month;
    QDate m_selected;
    QLabel* m_heading;
    QLabel* m_count;
    QPushButton* m_previous;
    QPushButton* m_current;
    QPushButton* m_next;
    ScheduleMonthGrid* m_grid;
    QLabel* m_dayTitle;
    QLabel* m_dayCount;
    QWidget* m_dayEntries;
    QVBoxLayout* m_dayEntriesLayout;
};

// The month grid, Monday first, six weeks. Arrow keys move the selected day; a click selects.
class ScheduleMonthGrid : public QWidget {
    Q_OBJECT

public:
    explicit ScheduleMonthGrid(QWidget* parent = nullptr);

    void setMonth(const QDate& month, const QDate& reference, const QDate& selected,
                  const QList<ScheduleEntry>* entries);
    // The texts a cell shows below its day number: at most two entries and the rest as a count.
    QStringList cellLines(const QDate& day) const;
    QDate dayAt(const QPoint& position) const;
    QRect cellRect(const QDate& day) const;
    QDate firstShownDay() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void daySelected(const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<ScheduleEntry> entriesOn(const QDate& day) const;

    QDate m_month;
    QDate m_reference;
    QDate m_selected;
    const QList<ScheduleEntry>* m_entries = nullptr;
};

}  // namespace xianyue::workbench
