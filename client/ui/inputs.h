#pragma once

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

class QCalendarWidget;
class QListWidget;
class QLabel;

namespace xianyue::ui {

// A one-line text input with a clear button.
class TextInput : public QLineEdit {
    Q_OBJECT
public:
    explicit TextInput(QWidget* parent = nullptr);
};

// A password input with a show/hide toggle. The text is never shown unless the user asks.
class PasswordInput : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordInput(QWidget* parent = nullptr);
    void setRevealed(bool revealed);
    bool isRevealed() const { return echoMode() == QLineEdit::Normal; }

private:
    QAction* m_toggle;
};

// A multi-line text input as tall as the given number of text rows (4 unless set).
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);
    void setRows(int rows);
    int rows() const { return m_rows; }

private:
    int m_rows = 4;
};

// A number input with minimum, maximum, step and number of decimals.
class NumberInput : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit NumberInput(QWidget* parent = nullptr);
};

// A day as "YYYY-MM-DD", typed or picked from a calendar; empty when no day is chosen. Text that
// is no valid day reverts to the last valid value when the input loses focus.
class DateInput : public QLineEdit {
    Q_OBJECT
public:
    explicit DateInput(QWidget* parent = nullptr);

    QString value() const { return m_value; }
    // Accepts "YYYY-MM-DD" or empty; anything else clears.
    void setValue(const QString& day);
    void openCalendar();

Q_SIGNALS:
    void valueChanged(const QString& day);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commitText();
    void apply(const QString& day);

    QString m_value;
    QPointer<QCalendarWidget> m_popup;
};

// A time of day as "HH:mm", typed or picked from a list in half-hour steps; empty when none.
class TimeInput : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeInput(QWidget* parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString& time);
    void openList();

Q_SIGNALS:
    void valueChanged(const QString& time);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void commitText();
    void apply(const QString& time);

    QString m_value;
    QPointer<QListWidget> m_popup;
};

// Two days with "至" between them. The range is kept in order: a start after the end swaps.
class DateRangeInput : public QWidget {
    Q_OBJECT
public:
    explicit DateRangeInput(QWidget* parent = nullptr);

    QString start() const;
    QString end() const;
    void setRange(const QString& start, const QString& end);
    void clear() { setRange(QString(), QString()); }
    DateInput* startInput() const { return m_start; }
    DateInput* endInput() const { return m_end; }

Q_SIGNALS:
    void rangeChanged(const QString& start, const QString& end);

private:
    void onEdited();

    DateInput* m_start;
    DateInput* m_end;
    bool m_updating = false;
};

// True for a real calendar day written "YYYY-MM-DD".
bool isDayText(const QString& text);
// True for a time of day written "HH:mm".
bool isTimeText(const QString& text);

}  // namespace xianyue::ui
