#pragma once

#include "client/tours/scattered/scattered_plan_record.h"
#include "client/tours/scattered/scattered_plan_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class ListPageFrame;
}

namespace xianyue::tours::scattered {

// The scattered-tour plan list ("散客计划", route `/scattered-tour-plans`): filters and pages
// on the service, the plan's order detail, the decisions and the CSV of every filtered plan.
class ScatteredTourPlanView : public QWidget {
    Q_OBJECT

public:
    explicit ScatteredTourPlanView(core::WindowContext& context, QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    QPushButton* headerButton(const QString& label) const { return m_buttons.value(label); }
    PlanQuery currentQuery() const;
    const QList<ScatteredPlan>& pageRows() const { return m_rows; }

    void runRowAction(const QString& key, const ScatteredPlan& plan);
    QCoro::Task<void> exportFiltered();

Q_SIGNALS:
    void rowsShown();

private:
    void buildFilters();
    QCoro::Task<void> load(quint64 ticket);
    QCoro::Task<void> loadStores();
    void showRows();
    bool userMay(const QString& code) const;

    core::WindowContext& m_context;
    ScatteredTourStore& m_store;
    ui::ListPageFrame* m_frame = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QList<ScatteredPlan> m_rows;
};

}  // namespace xianyue::tours::scattered
