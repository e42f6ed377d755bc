#pragma once

#include "client/workbench/workbench_rules.h"

#include <QPushButton>

class QLabel;

namespace xianyue::workbench {

// One metric card: label, value with unit, foot line and the badge (delta, "需处理" or "正常").
// The whole card is the link to its page, so a click, Enter or a screen reader's press opens it.
class MetricCardButton : public QPushButton {
    Q_OBJECT

public:
    explicit MetricCardButton(QWidget* parent = nullptr);

    void setCard(const MetricCard& card);
    const MetricCard& card() const { return m_card; }
    QString valueText() const;
    QString footText() const;
    QString badgeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    MetricCard m_card;
    QLabel* m_label;
    QLabel* m_value;
    QLabel* m_unit;
    QLabel* m_foot;
    QLabel* m_badge;
};

}  // namespace xianyue::workbench
