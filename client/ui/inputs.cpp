/*
 * Provides form field widgets built on Qt's line edit, plain text edit and spin box. DateInput and
 * TimeInput keep a committed value apart from the typed text. A validator limits typing to partial
 * shapes. commitText checks the full shape when editing finishes or Enter is pressed, and either
 * applies the text or restores the last value. A popup created on first use (a calendar or a
 * half-hour list) applies a choice directly. apply is the one place that changes m_value and emits
 * valueChanged, while setValue sets value and text without a signal. DateRangeInput pairs two
 * DateInputs and swaps them when the start falls after the end.
 */
#include "client/ui/inputs.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTime>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

// Zero-padded, so days in this format order correctly when compared as plain text.
const QString dayFormat = QStringLiteral("yyyy-MM-dd");
const QString timeFormat = QStringLiteral("HH:mm");

QColor iconGrey() {
    return QColor(theme::mutedText);
}

// Places a popup under its field, inside the screen.
void placeBelow(QWidget* popup, QWidget* field, const QSize& size) {
    // Four pixels below the field's bottom edge, in global coordinates because a Qt::Popup is its
    // own window.
    QPoint at = field->mapToGlobal(QPoint(0, field->height() + 4));
    popup->resize(size);
    popup->move(at);
}

// The keys every picker field shares. Alt+Down and F4 open its list, as on a combo box. Enter
// takes the typed text as the value before anyone listening to returnPressed (a form that submits)
// sees it; QLineEdit itself would only commit after that. True when the key is handled.
template <typename Commit, typename Open>
bool handlePickerKey(QKeyEvent* event, Commit commit, Open open) {
    // The keypad flag is dropped so keypad Enter and arrow keys count the same as the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
        (event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)) {
        open();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        commit();
    return false;
}

}  // namespace

bool isDayText(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Shape first, then the calendar: the thirtieth of month 02 matches the pattern but QDate
    // rejects it.
    return shape.match(text).hasMatch() && QDate::fromString(text, dayFormat).isValid();
}

bool isTimeText(const QString& text) {
    // The pattern alone fixes the range, hours 00 to 23 and minutes 00 to 59 with two digits each,
    // so 9:05 fails here.
    static const QRegularExpression shape(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    return shape.match(text).hasMatch();
}

TextInput::TextInput(QWidget* parent) : QLineEdit(parent) {
    setClearButtonEnabled(true);
}

PasswordInput::PasswordInput(QWidget* parent) : QLineEdit(parent), m_toggle(new QAction(this)) {
    setEchoMode(QLineEdit::Password);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addAction(m_toggle, QLineEdit::TrailingPosition);
    connect(m_toggle, &QAction::triggered, this, [this] { setRevealed(!isRevealed()); });
    // Gives the action its first icon and text, which it has none of until now.
    setRevealed(false);
}

void PasswordInput::setRevealed(bool revealed) {
    setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    m_toggle->setIcon(icon(revealed ? u"eye-off" : u"eye", iconGrey()));
    m_toggle->setText(revealed ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    m_toggle->setToolTip(m_toggle->text());
}

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    // Tab moves focus instead of inserting a tab character.
    setTabChangesFocus(true);
    setRows(4);
}

void TextArea::setRows(int rows) {
    // A zero or negative count falls back to four rows.
    m_rows = rows > 0 ? rows : 4;
    const int lines = fontMetrics().lineSpacing() * m_rows;
    // Height for exactly m_rows lines. With line spacing 20, 4 rows, frame width 1 and document
    // margin 4, this gives 80 + 2 + 8 + 8 = 98.
    setFixedHeight(lines + 2 * frameWidth() + int(2 * document()->documentMargin()) + 8);
}

NumberInput::NumberInput(QWidget* parent) : QDoubleSpinBox(parent) {
    // Zero decimals makes it a whole-number field, and the double spin box allows the range of
    // ±1e12, beyond int.
    setDecimals(0);
    setRange(-1e12, 1e12);
    setAccelerated(true);
    // Without keyboard tracking, valueChanged fires when typing ends, not on every keystroke.
    setKeyboardTracking(false);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setGroupSeparatorShown(false);
}

// ---------------------------------------------------------------- DateInput

DateInput::DateInput(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("选择日期"));
    setClearButtonEnabled(true);
    // Allows partial shapes while typing: up to four digits, then optional dash-and-two-digit
    // groups. The full check waits for commitText.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?$")), this));
    auto* pick = new QAction(icon(u"calendar", iconGrey()), QStringLiteral("打开日历"), this);
    addAction(pick, QLineEdit::LeadingPosition);
    connect(pick, &QAction::triggered, this, &DateInput::openCalendar);
    connect(this, &QLineEdit::editingFinished, this, &DateInput::commitText);
    // Acts only when unfocused; an empty field during typing is handled by commitText when editing
    // finishes.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The clear button empties the text: take that as clearing the day.
        if (text.isEmpty() && !m_value.isEmpty() && !hasFocus())
            apply(QString());
    });
}

void DateInput::setValue(const QString& day) {
    // A value that is not a valid day clears the field instead of keeping the old one, and no
    // signal is sent.
    const QString clean = isDayText(day.trimmed()) ? day.trimmed() : QString();
    m_value = clean;
    setText(clean);
}

void DateInput::commitText() {
    const QString text = this->text().trimmed();
    if (text.isEmpty()) {
        apply(QString());
    } else if (isDayText(text)) {
        apply(text);
    } else {
        setText(m_value);  // not a day: keep the last valid one
    }
}

void DateInput::keyPressEvent(QKeyEvent* event) {
    if (handlePickerKey(
            event, [this] { commitText(); }, [this] { openCalendar(); }))
        return;
    QLineEdit::keyPressEvent(event);
}

void DateInput::apply(const QString& day) {
    // The text follows the value even when the value itself is unchanged, so a re-pick of the same
    // day still restores the text.
    if (text() != day)
        setText(day);
    // Signals only a real change, so committing the same day again is silent.
    if (day == m_value)
        return;
    m_value = day;
    Q_EMIT valueChanged(day);
}

void DateInput::openCalendar() {
    // Created on first use and kept, so these connections are made only once.
    if (!m_popup) {
        m_popup = new QCalendarWidget(this);
        m_popup->setWindowFlags(Qt::Popup);
        m_popup->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_popup->setGridVisible(false);
        m_popup->setFirstDayOfWeek(Qt::Monday);
        m_popup->setAccessibleName(QStringLiteral("日历"));
        // A click and an activation both pick the day, close the popup and return focus to the
        // field.
        connect(m_popup, &QCalendarWidget::clicked, this, [this](QDate date) {
            apply(date.toString(dayFormat));
            m_popup->hide();
            setFocus();
        });
        connect(m_popup, &QCalendarWidget::activated, this, [this](QDate date) {
            apply(date.toString(dayFormat));
            m_popup->hide();
            setFocus();
        });
    }
    const QDate current = QDate::fromString(m_value, dayFormat);
    // An empty or invalid value opens the calendar on today.
    m_popup->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    placeBelow(m_popup, this, QSize(300, 260));
    m_popup->show();
    m_popup->setFocus();
}

// ---------------------------------------------------------------- TimeInput

TimeInput::TimeInput(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(QStringLiteral("选择时间"));
    setClearButtonEnabled(true);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,2}(:\\d{0,2})?$")), this));
    auto* pick = new QAction(icon(u"clock", iconGrey()), QStringLiteral("选择时间"), this);
    addAction(pick, QLineEdit::LeadingPosition);
    connect(pick, &QAction::triggered, this, &TimeInput::openList);
    connect(this, &QLineEdit::editingFinished, this, &TimeInput::commitText);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && !m_value.isEmpty() && !hasFocus())
            apply(QString());
    });
}

void TimeInput::setValue(const QString& time) {
    const QString clean = isTimeText(time.trimmed()) ? time.trimmed() : QString();
    m_value = clean;
    setText(clean);
}

void TimeInput::commitText() {
    QString text = this->text().trimmed();
    // "9:05" is read as "09:05".
    const QTime loose = QTime::fromString(text, QStringLiteral("H:mm"));
    if (loose.isValid())
        text = loose.toString(timeFormat);
    if (text.isEmpty())
        apply(QString());
    else if (isTimeText(text))
        apply(text);
    else
        setText(m_value);
}

void TimeInput::keyPressEvent(QKeyEvent* event) {
    if (handlePickerKey(
            event, [this] { commitText(); }, [this] { openList(); }))
        return;
    QLineEdit::keyPressEvent(event);
}

void TimeInput::apply(const QString& time) {
    if (text() != time)
        setText(time);
    if (time == m_value)
        return;
    m_value = time;
    Q_EMIT valueChanged(time);
}

void TimeInput::openList() {
    if (!m_popup) {
        m_popup = new QListWidget(this);
        m_popup->setWindowFlags(Qt::Popup);
        m_popup->setObjectName(QStringLiteral("timeList"));
        m_popup->setAccessibleName(QStringLiteral("时间列表"));
        // 48 entries, one every 30 minutes from 00:00 to 23:30.
        for (int minutes = 0; minutes < 24 * 60; minutes += 30)
            m_popup->addItem(QTime(minutes / 60, minutes % 60).toString(timeFormat));
        auto choose = [this](QListWidgetItem* item) {
            apply(item->text());
            m_popup->hide();
            setFocus();
        };
        connect(m_popup, &QListWidget::itemClicked, this, choose);
        connect(m_popup, &QListWidget::itemActivated, this, choose);
    }
    const QList<QListWidgetItem*> found =
        m_popup->findItems(m_value.isEmpty() ? QStringLiteral("09:00") : m_value, Qt::MatchExactly);
    if (!found.isEmpty()) {
        m_popup->setCurrentItem(found.first());
        m_popup->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
    }
    // At least 120 pixels wide, otherwise as wide as the field.
    placeBelow(m_popup, this, QSize(std::max(width(), 120), 240));
    m_popup->show();
    m_popup->setFocus();
}

// ---------------------------------------------------------------- DateRangeInput

DateRangeInput::DateRangeInput(QWidget* parent)
    : QWidget(parent), m_start(new DateInput(this)), m_end(new DateInput(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_start->setPlaceholderText(QStringLiteral("开始日期"));
    m_end->setPlaceholderText(QStringLiteral("结束日期"));
    m_start->setAccessibleName(QStringLiteral("开始日期"));
    m_end->setAccessibleName(QStringLiteral("结束日期"));
    m_start->setMinimumWidth(148);
    m_end->setMinimumWidth(148);
    auto* separator = new QLabel(QStringLiteral("至"), this);
    separator->setObjectName(QStringLiteral("rangeSeparator"));
    layout->addWidget(m_start, 1);
    layout->addWidget(separator);
    layout->addWidget(m_end, 1);
    connect(m_start, &DateInput::valueChanged, this, &DateRangeInput::onEdited);
    connect(m_end, &DateInput::valueChanged, this, &DateRangeInput::onEdited);
}

QString DateRangeInput::start() const {
    return m_start->value();
}
QString DateRangeInput::end() const {
    return m_end->value();
}

void DateRangeInput::setRange(const QString& start, const QString& end) {
    // While m_updating is set, onEdited returns at once, so the fields change here without a
    // rangeChanged.
    m_updating = true;
    m_start->setValue(start);
    m_end->setValue(end);
    // Only a full pair is ordered: a start later than the end is swapped with it, and a single
    // empty side is left as it is.
    if (!m_start->value().isEmpty() && !m_end->value().isEmpty() &&
        m_start->value() > m_end->value()) {
        const QString later = m_start->value();
        m_start->setValue(m_end->value());
        m_end->setValue(later);
    }
    m_updating = false;
}

void DateRangeInput::onEdited() {
    if (m_updating)
        return;
    if (!start().isEmpty() && !end().isEmpty() && start() > end()) {
        // Days compare as text in this format.
        setRange(end(), start());
    }
    // Emitted for every edit, after any swap, so listeners always see the ordered pair.
    Q_EMIT rangeChanged(start(), end());
}

}  // namespace xianyue::ui
