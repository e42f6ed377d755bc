#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace xianyue::ui {

// Follows a source text once it has stopped changing for the delay (250 ms unless set); an empty
// source text is taken over at once, so clearing a search shows everything without waiting.
class DebouncedText : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultDelayMs = 250;

    explicit DebouncedText(QObject* parent = nullptr);

    void setDelay(int milliseconds);
    int delay() const { return m_timer.interval(); }

    // Feed every change of the source text here.
    void setSource(const QString& text);
    // The followed text.
    QString value() const { return m_value; }
    // Takes over a pending text now (e.g. when the user presses Enter).
    void flush();

Q_SIGNALS:
    void valueChanged(const QString& value);

private:
    void apply(const QString& text);

    QTimer m_timer;
    QString m_pending;
    QString m_value;
};

}  // namespace xianyue::ui
