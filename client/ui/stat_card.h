#pragma once

#include <QFrame>
#include <QLabel>

#include "client/ui/style.h"

namespace xianyue::ui {

// A statistic card: label, big value and a foot line (label and value), with a tone stripe.
// The texts arrive already formatted.
class StatCard : public QFrame {
    Q_OBJECT
public:
    explicit StatCard(QWidget* parent = nullptr);

    void setContent(const QString& label, const QString& value, const QString& footLabel,
                    const QString& footValue);
    void setTone(Tone tone);
    Tone tone() const { return m_tone; }
    QString label() const;
    QString value() const;

private:
    void updateAccessibleName();

    Tone m_tone = Tone::Info;
    QLabel* m_label;
    QLabel* m_value;
    QLabel* m_footLabel;
    QLabel* m_footValue;
};

// A short status text on a tone ground ("已确认", "待审核").
class StatusTag : public QLabel {
    Q_OBJECT
public:
    explicit StatusTag(QWidget* parent = nullptr);
    StatusTag(const QString& text, Tone tone, QWidget* parent = nullptr);

    void setStatus(const QString& text, Tone tone);
    Tone tone() const { return m_tone; }

private:
    Tone m_tone = Tone::Neutral;
};

}  // namespace xianyue::ui
