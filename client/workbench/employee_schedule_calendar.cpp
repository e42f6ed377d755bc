/*
 * A month calendar of schedule entries. EmployeeScheduleCalendar owns the entry list and the shown
 * month, reference day and selected day. Every change ends in showMonth, which recounts the
 * month's entries, hands the grid a pointer to the calendar's own list, and rebuilds the day
 * panel. ScheduleMonthGrid paints six Monday-first weeks from that borrowed list. It reports
 * clicks and arrow keys through daySelected, which the calendar routes back into selectDay.
 * Entries are matched to days by their ISO "YYYY-MM-DD" date text.
 */
#include "client/workbench/employee_schedule_calendar.h"

#include "client/ui/stat_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::workbench {
namespace {

// Six weeks fit every month. A 31-day month whose first day is a Sunday fills grid slots 6 to 36,
// which is inside the 42 cells.
constexpr int kWeeks = 6;
constexpr int kHeaderHeight = 28;
// Only this many titles are drawn per cell. Any further entries collapse into a single count line.
constexpr int kEntriesPerCell = 2;

// Index 0 is Monday, which matches QDate::dayOfWeek() - 1, since Qt numbers Monday as 1 and Sunday
// as 7.
const QStringList& weekdayNames() {
    static const QStringList names = {u"一"_s, u"二"_s, u"三"_s, u"四"_s,
                                      u"五"_s, u"六"_s, u"日"_s};
    return names;
}

QString monthTitle(const QDate& month) {
    return u"%1年%2月"_s.arg(month.year()).arg(month.month());
}

QString dayTitle(const QDate& day) {
    return u"%1月%2日 周%3"_s.arg(day.month())
        .arg(day.day())
        .arg(weekdayNames().at(day.dayOfWeek() - 1));
}

// "已完成" maps to Success and "系统任务" maps to Info. Every other status, including an empty one, maps
// to Warn.
ui::Tone statusTone(const QString& status) {
    if (status == u"已完成")
        return ui::Tone::Success;
    if (status == u"系统任务")
        return ui::Tone::Info;
    return ui::Tone::Warn;
}

}  // namespace

// --- the grid

ScheduleMonthGrid::ScheduleMonthGrid(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(u"工作安排月历"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Only the pointer to `entries` is kept, not a copy. The list must stay alive while the grid
// paints. The accessible description carries the selected day's title, so the selection can be
// announced.
void ScheduleMonthGrid::setMonth(const QDate& month, const QDate& reference, const QDate& selected,
                                 const QList<ScheduleEntry>* entries) {
    m_month = month;
    m_reference = reference;
    m_selected = selected;
    m_entries = entries;
    setAccessibleDescription(selected.isValid() ? dayTitle(selected) : QString());
    update();
}

// Steps back from the month's first day to its Monday. For a month that starts on a Wednesday
// (dayOfWeek 3), it moves back 2 days. For one that starts on a Monday, it stays put. m_month is
// expected to be a first of month, and the calendar only ever passes one.
QDate ScheduleMonthGrid::firstShownDay() const {
    return m_month.addDays(1 - m_month.dayOfWeek());
}

// Scans the whole list on every call and keeps list order. A null list yields no entries.
QList<ScheduleEntry> ScheduleMonthGrid::entriesOn(const QDate& day) const {
    QList<ScheduleEntry> found;
    if (!m_entries)
        return found;
    const QString text = day.toString(Qt::ISODate);
    for (const ScheduleEntry& entry : *m_entries) {
        if (entry.date == text)
            found.append(entry);
    }
    return found;
}

// For example, a day with 4 entries gives its first two titles followed by " 另有 2 项 ". A day with
// 2 or fewer entries gives no count line.
QStringList ScheduleMonthGrid::cellLines(const QDate& day) const {
    const QList<ScheduleEntry> entries = entriesOn(day);
    QStringList lines;
    for (qsizetype i = 0; i < entries.size() && i < kEntriesPerCell; ++i) {
        const ScheduleEntry& entry = entries.at(i);
        // The cell is narrow: the title reads first, the day panel gives the times.
        lines.append(entry.title);
    }
    if (entries.size() > kEntriesPerCell)
        lines.append(u" 另有 %1 项 "_s.arg(entries.size() - kEntriesPerCell));
    return lines;
}

// Days outside the 42 shown cells get an empty rect. Column width is computed in doubles, so
// rounding is spread across the columns. The one-pixel shrink keeps neighbouring borders from
// being drawn twice. For example, at a width of 700 the columns are 100 px wide, and grid index 9
// falls in column 2, row 1.
QRect ScheduleMonthGrid::cellRect(const QDate& day) const {
    const qint64 index = firstShownDay().daysTo(day);
    if (index < 0 || index >= 7 * kWeeks)
        return {};
    const double cellWidth = width() / 7.0;
    const double cellHeight = (height() - kHeaderHeight) / double(kWeeks);
    const int column = int(index % 7);
    const int row = int(index / 7);
    return QRectF(column * cellWidth, kHeaderHeight + row * cellHeight, cellWidth, cellHeight)
        .toAlignedRect()
        .adjusted(0, 0, -1, -1);
}

// A click in the weekday header band yields an invalid date. Clamping keeps a point on the far
// right or bottom edge, where x equals width(), inside the last column or row.
QDate ScheduleMonthGrid::dayAt(const QPoint& position) const {
    if (position.y() < kHeaderHeight || width() <= 0)
        return {};
    const int column = std::clamp(int(position.x() / (width() / 7.0)), 0, 6);
    const int row = std::clamp(
        int((position.y() - kHeaderHeight) / ((height() - kHeaderHeight) / double(kWeeks))), 0,
        kWeeks - 1);
    return firstShownDay().addDays(row * 7 + column);
}

QSize ScheduleMonthGrid::sizeHint() const {
    // Rows are 76 px, so the hint height is 28 + 456 = 484. The minimum below uses 64 px rows,
    // which gives 412.
    return {640, kHeaderHeight + kWeeks * 76};
}

QSize ScheduleMonthGrid::minimumSizeHint() const {
    return {350, kHeaderHeight + kWeeks * 64};
}

// Paints the weekday header, then all 42 cells. Each cell gets its background, a focus ring on the
// selected day, the day number, the "当前" badge on the reference day, and up to three text lines.
void ScheduleMonthGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    const double cellWidth = width() / 7.0;
    QFont small = font();
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(QColor(0x8a94a6));
    for (int column = 0; column < 7; ++column) {
        painter.drawText(QRectF(column * cellWidth, 0, cellWidth, kHeaderHeight), Qt::AlignCenter,
                         u"周"_s + weekdayNames().at(column));
    }
    const QFontMetrics metrics(small);
    const int lineHeight = metrics.height() + 4;
    for (int index = 0; index < 7 * kWeeks; ++index) {
        const QDate day = firstShownDay().addDays(index);
        const QRect cell = cellRect(day);
        // Comparing only the month number is enough, because a 42-day span cannot reach the same
        // month number in another year.
        const bool inMonth = day.month() == m_month.month();
        const bool selected = day == m_selected;
        painter.setPen(QColor(0xe4e8ef));
        painter.setBrush(selected ? QColor(0xeef4ff) : inMonth ? Qt::white : QColor(0xfafbfd));
        painter.drawRect(cell);
        // The focus ring is drawn only while the grid has keyboard focus. Otherwise the selected
        // day shows by its tint alone.
        if (selected && hasFocus()) {
            painter.setPen(QPen(QColor(0x2563eb), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell.adjusted(1, 1, -1, -1));
        }
        painter.setPen(inMonth ? QColor(0x111827) : QColor(0xb8c0cc));
        const QRect inner = cell.adjusted(8, 6, -8, -6);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QString::number(day.day()));
        if (day == m_reference) {
            const QString mark = u"当前"_s;
            // The badge is right-aligned on the same line as the day number, with 4 px of padding
            // on each side of the text.
            const QRect markRect(inner.right() - metrics.horizontalAdvance(mark) - 8, inner.top(),
                                 metrics.horizontalAdvance(mark) + 8, metrics.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x2563eb));
            painter.drawRoundedRect(markRect, 4, 4);
            painter.setPen(Qt::white);
            painter.drawText(markRect, Qt::AlignCenter, mark);
        }
        // Entry lines start one line below the day number.
        int top = inner.top() + lineHeight + 2;
        const QStringList lines = cellLines(day);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Stops as soon as the next line would overrun the cell's bottom by more than 4 px. On
            // short cells this can drop the count line.
            if (top + metrics.height() > inner.bottom() + 4)
                break;
            // Only the count line can sit at index 2, because cellLines returns at most two titles
            // before it. That line is drawn grey and has no chip.
            const bool more = i == kEntriesPerCell;
            const QRect lineRect(inner.left(), top, inner.width(), metrics.height() + 2);
            if (!more) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0xf1f5fe));
                painter.drawRoundedRect(lineRect, 3, 3);
            }
            painter.setPen(more ? QColor(0x5b6678) : QColor(0x1d4ed8));
            painter.drawText(lineRect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(lines.at(i), Qt::ElideRight, lineRect.width() - 6));
            top += lineHeight;
        }
    }
}

void ScheduleMonthGrid::mousePressEvent(QMouseEvent* event) {
    // A click in the header returns an invalid date, and then nothing is emitted.
    const QDate day = dayAt(event->position().toPoint());
    if (day.isValid())
        Q_EMIT daySelected(day);
    QWidget::mousePressEvent(event);
}

void ScheduleMonthGrid::keyPressEvent(QKeyEvent* event) {
    // With no selection, movement starts from the shown month's first day. A step may leave the
    // month, and the calendar's selectDay then turns the page.
    const QDate from = m_selected.isValid() ? m_selected : m_month;
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
            step = -7;
            break;
        case Qt::Key_Down:
            step = 7;
            break;
        default:
            // Keys other than the four arrows go to the default handler unaccepted.
            QWidget::keyPressEvent(event);
            return;
    }
    Q_EMIT daySelected(from.addDays(step));
    event->accept();
}

// --- the calendar

EmployeeScheduleCalendar::EmployeeScheduleCalendar(QWidget* parent) : QWidget(parent) {
    // A month card that stretches sits on the left. A day panel of fixed 220 px width sits on the
    // right.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* monthCard = new QFrame(this);
    monthCard->setObjectName(u"card"_s);
    auto* monthLayout = new QVBoxLayout(monthCard);
    monthLayout->setContentsMargins(16, 16, 16, 16);
    monthLayout->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_heading = new QLabel(monthCard);
    m_heading->setObjectName(u"sectionTitle"_s);
    auto* line = new QLabel(u"出团、客户跟进与交付节点统一排期"_s, monthCard);
    line->setObjectName(u"hint"_s);
    line->setWordWrap(true);
    titles->addWidget(m_heading);
    titles->addWidget(line);
    head->addLayout(titles, 1);
    m_count = new QLabel(monthCard);
    m_count->setObjectName(u"hint"_s);
    head->addWidget(m_count);
    m_previous = new QPushButton(u"上一个月"_s, monthCard);
    m_current = new QPushButton(u"本月"_s, monthCard);
    m_next = new QPushButton(u"下一个月"_s, monthCard);
    // Each button's accessible name repeats its visible text.
    for (QPushButton* button : {m_previous, m_current, m_next}) {
        button->setAccessibleName(button->text());
        head->addWidget(button);
    }
    monthLayout->addLayout(head);
    m_grid = new ScheduleMonthGrid(monthCard);
    monthLayout->addWidget(m_grid, 1);
    layout->addWidget(monthCard, 1);

    auto* dayCard = new QFrame(this);
    dayCard->setObjectName(u"card"_s);
    dayCard->setFixedWidth(220);
    auto* dayLayout = new QVBoxLayout(dayCard);
    dayLayout->setContentsMargins(16, 16, 16, 16);
    dayLayout->setSpacing(8);
    auto* dayHeading = new QLabel(u"当日工作安排"_s, dayCard);
    dayHeading->setObjectName(u"sectionTitle"_s);
    m_dayTitle = new QLabel(dayCard);
    m_dayTitle->setStyleSheet(u"font-size:15px;font-weight:600;color:#1d4ed8;"_s);
    m_dayCount = new QLabel(dayCard);
    m_dayCount->setObjectName(u"hint"_s);
    m_dayEntries = new QWidget(dayCard);
    m_dayEntriesLayout = new QVBoxLayout(m_dayEntries);
    m_dayEntriesLayout->setContentsMargins(0, 4, 0, 0);
    m_dayEntriesLayout->setSpacing(10);
    dayLayout->addWidget(dayHeading);
    dayLayout->addWidget(m_dayTitle);
    dayLayout->addWidget(m_dayCount);
    dayLayout->addWidget(m_dayEntries);
    dayLayout->addStretch();
    layout->addWidget(dayCard);

    connect(m_previous, &QPushButton::clicked, this, &EmployeeScheduleCalendar::showPreviousMonth);
    connect(m_next, &QPushButton::clicked, this, &EmployeeScheduleCalendar::showNextMonth);
    connect(m_current, &QPushButton::clicked, this, &EmployeeScheduleCalendar::showReferenceMonth);
    // Grid clicks and arrow keys come back through selectDay, which redraws both the grid and the
    // day panel.
    connect(m_grid, &ScheduleMonthGrid::daySelected, this, &EmployeeScheduleCalendar::selectDay);
}

// The reference day is the first entry's date in list order, not the earliest one. If there are no
// entries, it is today. The selection is set to the reference day only when nothing is selected
// yet, or when the list goes from empty to non-empty. Otherwise the current selection is kept. The
// shown month is kept once one has been set, so only the first call opens the reference month.
void EmployeeScheduleCalendar::setEntries(const QList<ScheduleEntry>& entries, const QDate& today) {
    const bool firstEntries = m_entries.isEmpty() && !entries.isEmpty();
    m_entries = entries;
    const QDate first =
        entries.isEmpty() ? QDate() : QDate::fromString(entries.first().date, Qt::ISODate);
    m_reference = first.isValid() ? first : today;
    const bool keepMonth = m_month.isValid();
    if (!m_selected.isValid() || firstEntries)
        m_selected = m_reference;
    showMonth(keepMonth ? m_month : QDate(m_reference.year(), m_reference.month(), 1));
}

// Invalid dates are ignored. The page always follows the selected day, so an arrow key that
// crosses a month edge also switches the month.
void EmployeeScheduleCalendar::selectDay(const QDate& day) {
    if (!day.isValid())
        return;
    m_selected = day;
    const QDate month(day.year(), day.month(), 1);
    showMonth(month);
}

// Paging leaves the selection unchanged. A selected day outside the new page loses its highlight,
// but the day panel keeps showing it.
void EmployeeScheduleCalendar::showPreviousMonth() {
    showMonth(m_month.addMonths(-1));
}

void EmployeeScheduleCalendar::showNextMonth() {
    showMonth(m_month.addMonths(1));
}

// Moves both the selection and the page back to the reference day.
void EmployeeScheduleCalendar::showReferenceMonth() {
    m_selected = m_reference;
    showMonth(QDate(m_reference.year(), m_reference.month(), 1));
}

// Counts every entry of the month, whatever its status. An entry whose date does not parse has
// year and month 0 and is never counted.
void EmployeeScheduleCalendar::showMonth(const QDate& month) {
    m_month = month;
    int inMonth = 0;
    for (const ScheduleEntry& entry : m_entries) {
        const QDate day = QDate::fromString(entry.date, Qt::ISODate);
        if (day.year() == month.year() && day.month() == month.month())
            ++inMonth;
    }
    m_heading->setText(monthTitle(month) + u"工作安排"_s);
    m_count->setText(u"%1 项安排"_s.arg(inMonth));
    m_grid->setMonth(month, m_reference, m_selected, &m_entries);
    refreshDayPanel();
}

void EmployeeScheduleCalendar::refreshDayPanel() {
    // Each row widget is deleted along with its layout item. The nested row layout is owned by its
    // row widget and goes with it.
    while (QLayoutItem* item = m_dayEntriesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_dayTitle->setText(m_selected.isValid() ? dayTitle(m_selected) : QString());
    const QString day = m_selected.toString(Qt::ISODate);
    int open = 0;
    int shown = 0;
    for (const ScheduleEntry& entry : m_entries) {
        if (entry.date != day)
            continue;
        ++shown;
        // Anything not "已完成", including a system task, counts as still to follow up.
        if (entry.status != u"已完成")
            ++open;
        auto* row = new QWidget(m_dayEntries);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        auto* top = new QHBoxLayout;
        auto* title = new QLabel(entry.time + u"  "_s + entry.title, row);
        title->setStyleSheet(u"font-weight:600;color:#111827;"_s);
        title->setWordWrap(true);
        top->addWidget(title, 1);
        top->addWidget(new ui::StatusTag(entry.status, statusTone(entry.status), row), 0,
                       Qt::AlignTop);
        auto* description = new QLabel(entry.description, row);
        description->setObjectName(u"hint"_s);
        description->setWordWrap(true);
        rowLayout->addLayout(top);
        rowLayout->addWidget(description);
        m_dayEntriesLayout->addWidget(row);
    }
    // A day with no entries shows a hint row instead of an empty panel.
    if (shown == 0) {
        auto* empty = new QLabel(u"当日暂无工作安排"_s, m_dayEntries);
        empty->setObjectName(u"hint"_s);
        m_dayEntriesLayout->addWidget(empty);
    }
    m_dayCount->setText(u"%1 项待跟进"_s.arg(open));
}

QString EmployeeScheduleCalendar::headingText() const {
    return m_heading->text();
}

QString EmployeeScheduleCalendar::countText() const {
    return m_count->text();
}

// findChildren searches recursively, so the text of every label inside each row is included.
QString EmployeeScheduleCalendar::dayPanelText() const {
    QStringList lines{m_dayTitle->text(), m_dayCount->text()};
    for (const QLabel* label : m_dayEntries->findChildren<QLabel*>())
        lines.append(label->text());
    return lines.join(u'\n');
}

}  // namespace xianyue::workbench
