#pragma once

#include "client/tours/scattered/scattered_plan_record.h"

#include <QWidget>

class QTabWidget;

namespace xianyue::tours::scattered {

// The order detail of a scattered-tour plan: the order's own data with the finance confirmation,
// and the people who signed up. A host adds further tabs (the order's cost claims) through
// addTab().
class ScatteredTourOrderDetail : public QWidget {
    Q_OBJECT

public:
    explicit ScatteredTourOrderDetail(const ScatteredPlan& plan, QWidget* parent = nullptr);

    void setPlan(const ScatteredPlan& plan);
    const ScatteredPlan& plan() const { return m_plan; }
    QTabWidget* tabs() const { return m_tabs; }

private:
    QWidget* buildOrderTab();

    ScatteredPlan m_plan;
    QTabWidget* m_tabs = nullptr;
};

}  // namespace xianyue::tours::scattered
