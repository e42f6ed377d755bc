/*
 * Shows a month as a grid of six weeks of day cells under a title and three navigation buttons;
 * each cell lists up to m_perDay entry buttons and a count of the rest. State is the shown month
 * (held as its first day), the chosen day and the entries. Every change to them goes through
 * rebuild, which deletes all cells and builds them anew. Choosing a day by click, key or the today
 * button emits dayChosen, and an entry button emits entryActivated with its id. cellTexts finds a
 * day's cell by its accessible name to read back what it shows.
 */
#include "client/ui/month_calendar.h"

#include "client/ui/icons.h"
#include "client/ui/style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::ui {
namespace {

// A day cell: clicking its free area chooses the day.
class DayCell : public QFrame {
public:
    DayCell(QDate day, std::function<void(QDate)> choose, QWidget* parent)
        : QFrame(parent), m_day(day), m_choose(std::move(choose)) {
        setObjectName(u"calendarDay"_s);
        setFocusPolicy(Qt::TabFocus);
        // cellTexts finds a day's cell by this "yyyy-MM-dd" name.
        setAccessibleName(day.toString(u"yyyy-MM-dd"_s));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_choose(m_day);
        QFrame::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Space, Return and keypad Enter choose the day like a left click.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            m_choose(m_day);
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    QDate m_day;
    std::function<void(QDate)> m_choose;
};

}  // namespace

MonthCalendar::MonthCalendar(QDate today, QWidget* parent)
    : QWidget(parent),
      m_today(today),
      m_month(QDate(today.year(), today.month(), 1)),
      m_chosen(today),
      m_title(new QLabel(this)),
      m_grid(new QGridLayout) {
    setObjectName(u"monthCalendar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bar = new QHBoxLayout;
    m_title->setObjectName(u"sectionTitle"_s);
    bar->addWidget(m_title);
    bar->addStretch(1);
    auto* previous = new QPushButton(u"上个月"_s, this);
    auto* todayButton = new QPushButton(u"今天"_s, this);
    auto* next = new QPushButton(u"下个月"_s, this);
    for (QPushButton* b : {previous, todayButton, next}) {
        b->setAccessibleName(b->text());
        bar->addWidget(b);
    }
    layout->addLayout(bar);
    m_grid->setSpacing(4);
    const QStringList weekdays{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
    for (int c = 0; c < 7; ++c) {
        auto* head = new QLabel(u"周"_s + weekdays[c], this);
        head->setAlignment(Qt::AlignCenter);
        head->setObjectName(u"hint"_s);
        m_grid->addWidget(head, 0, c);
        m_grid->setColumnStretch(c, 1);
    }
    layout->addLayout(m_grid, 1);
    connect(previous, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(next, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    // Shows today's month and chooses today, which emits dayChosen.
    connect(todayButton, &QPushButton::clicked, this, [this] {
        showMonth(m_today);
        chooseDay(m_today);
    });
    rebuild();
}

QString MonthCalendar::titleText() const {
    return u"%1年%2月"_s.arg(m_month.year()).arg(m_month.month());
}

void MonthCalendar::setEntries(QList<CalendarEntry> entries) {
    m_entries = std::move(entries);
    rebuild();
}

void MonthCalendar::showMonth(QDate anyDayOfMonth) {
    if (!anyDayOfMonth.isValid())
        return;
    // Keeping the first of the month makes addMonths and the grid's start always work from day 1.
    m_month = QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    rebuild();
}

void MonthCalendar::chooseDay(QDate day) {
    if (!day.isValid())
        return;
    m_chosen = day;
    // Choosing a grey day from a neighbouring month switches the shown month to it.
    if (day.year() != m_month.year() || day.month() != m_month.month())
        m_month = QDate(day.year(), day.month(), 1);
    rebuild();
    // Emitted even when the same day is chosen again.
    Q_EMIT dayChosen(day);
}

QStringList MonthCalendar::cellTexts(QDate day) const {
    QStringList texts;
    for (QWidget* cell : m_cells) {
        if (cell->accessibleName() != day.toString(u"yyyy-MM-dd"_s))
            continue;
        // The day number label is skipped by its object name; the texts come out in creation
        // order: entry buttons, then the "more" line.
        for (QObject* child : cell->children()) {
            if (auto* button = qobject_cast<QPushButton*>(child))
                texts.append(button->text());
            else if (auto* label = qobject_cast<QLabel*>(child); label && label->objectName() != u"calendarDate")
                texts.append(label->text());
        }
    }
    return texts;
}

void MonthCalendar::rebuild() {
    qDeleteAll(m_cells);
    m_cells.clear();
    m_title->setText(titleText());
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the grid starts on the Monday on or
    // before the 1st: a month beginning on a Wednesday (3) starts two days earlier.
    const QDate first = m_month.addDays(1 - m_month.dayOfWeek());
    // 42 cells are six weeks, enough for a 31-day month that starts on a Sunday (6 leading days
    // plus 31 is 37).
    for (int i = 0; i < 42; ++i) {
        const QDate day = first.addDays(i);
        auto* cell = new DayCell(day, [this](QDate d) { chooseDay(d); }, this);
        // These properties let the style sheet mark days outside the month, today and the chosen
        // day.
        cell->setProperty("outside", day.month() != m_month.month());
        cell->setProperty("today", day == m_today);
        cell->setProperty("chosen", day == m_chosen);
        auto* layout = new QVBoxLayout(cell);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->setSpacing(2);
        auto* date = new QLabel(QString::number(day.day()), cell);
        date->setObjectName(u"calendarDate"_s);
        layout->addWidget(date);
        int shown = 0;
        int more = 0;
        for (const CalendarEntry& entry : std::as_const(m_entries)) {
            if (entry.day != day)
                continue;
            // Entries past the per-day limit are only counted: with a limit of 3 and 5 entries on
            // a day, 3 buttons show and the line reads "还有 2 个" plus the unit.
            if (shown >= m_perDay) {
                ++more;
                continue;
            }
            ++shown;
            auto* button = new QPushButton(entry.text, cell);
            button->setObjectName(u"calendarEntry"_s);
            button->setProperty("tone", entry.tone);
            button->setAccessibleName(entry.text);
            button->setToolTip(entry.text);
            // The id is captured by value, so the button still reports it after m_entries is
            // replaced.
            const QString id = entry.id;
            connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT entryActivated(id); });
            layout->addWidget(button);
        }
        if (more > 0) {
            auto* rest = new QLabel(u"还有 %1 个%2"_s.arg(more).arg(m_moreUnit), cell);
            rest->setObjectName(u"hint"_s);
            layout->addWidget(rest);
        }
        layout->addStretch(1);
        cell->setMinimumHeight(84);
        // Row 0 holds the weekday heads, so cell 9 goes to row 2, column 2.
        m_grid->addWidget(cell, 1 + i / 7, i % 7);
        m_cells.append(cell);
    }
}

}  // namespace xianyue::ui
