/*
 * Shows departures on a month calendar, beside a side panel listing the departures of the chosen
 * day. The constructor turns each departure whose date parses into a calendar entry. Choosing a
 * day refills the side list through showDay; both calendar entries and side-list buttons emit
 * departureChosen with the departure id. The calendar opens on today's date in Shanghai.
 */
#include "client/tours/views/departure_calendar.h"

#include "client/core/common/dates.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/month_calendar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {

DepartureCalendarView::DepartureCalendarView(QList<DepartureRecord> departures, QWidget* parent)
    : QWidget(parent),
      m_departures(std::move(departures)),
      m_calendar(new ui::MonthCalendar(core::todayInShanghai(), this)),
      m_dayTitle(new QLabel(this)),
      m_dayList(new QVBoxLayout) {
    setObjectName(u"departureCalendar"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(m_calendar, 3);
    auto* side = new QFrame(this);
    side->setObjectName(u"card"_s);
    side->setMinimumWidth(240);
    auto* sideLayout = new QVBoxLayout(side);
    m_dayTitle->setObjectName(u"sectionTitle"_s);
    sideLayout->addWidget(m_dayTitle);
    auto* caption = new QLabel(u"当日出发团期"_s, side);
    caption->setObjectName(u"hint"_s);
    sideLayout->addWidget(caption);
    sideLayout->addLayout(m_dayList);
    sideLayout->addStretch(1);
    layout->addWidget(side, 1);

    QList<ui::CalendarEntry> entries;
    for (const DepartureRecord& d : m_departures) {
        // Only the first ten characters of the date text are parsed; records whose date fails to
        // parse get no calendar entry.
        const std::optional<QDate> day = core::parseDayText(d.departureDate.left(10));
        if (day)
            entries.append({d.id, *day, d.productName, departureStatusTone(d.status)});
    }
    m_calendar->setEntries(entries);
    connect(m_calendar, &ui::MonthCalendar::dayChosen, this, &DepartureCalendarView::showDay);
    connect(m_calendar, &ui::MonthCalendar::entryActivated, this,
            &DepartureCalendarView::departureChosen);
    // Fills the side panel for the initial day before the user has chosen anything.
    showDay(m_calendar->chosenDay());
}

// Reads back the texts in the side list, from buttons and the empty-day label alike.
QStringList DepartureCalendarView::dayListTexts() const {
    QStringList texts;
    for (int i = 0; i < m_dayList->count(); ++i) {
        if (QWidget* widget = m_dayList->itemAt(i)->widget()) {
            if (auto* button = qobject_cast<QPushButton*>(widget))
                texts.append(button->text());
            else if (auto* label = qobject_cast<QLabel*>(widget))
                texts.append(label->text());
        }
    }
    return texts;
}

void DepartureCalendarView::showDay(QDate day) {
    const QString text = core::dayText(day);
    m_dayTitle->setText(text);
    // Calling takeAt(0) until it returns null removes every item, deleting each widget and its
    // layout item.
    while (QLayoutItem* item = m_dayList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int count = 0;
    for (const DepartureRecord& d : std::as_const(m_departures)) {
        // Departures match when the first ten characters of their date text equal dayText of the
        // chosen day, so both sides must use the same format.
        if (d.departureDate.left(10) != text)
            continue;
        ++count;
        auto* button = new QPushButton(d.productName + u"\n"_s + orDash(d.tourCode) + u" · "_s +
                                           departureStatusLabel(d.status),
                                       this);
        button->setObjectName(u"calendarDayEntry"_s);
        button->setAccessibleName(d.productName + u" "_s + d.tourCode);
        const QString id = d.id;
        connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT departureChosen(id); });
        m_dayList->addWidget(button);
    }
    // A day without departures shows a single hint label instead.
    if (count == 0) {
        auto* none = new QLabel(u"当日暂无出发团期"_s, this);
        none->setObjectName(u"hint"_s);
        m_dayList->addWidget(none);
    }
}

}  // namespace xianyue::tours::views
