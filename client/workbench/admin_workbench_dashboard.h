/*
 * A dashboard widget that covers one DayRange. It exposes a range input and a range label, metric
 * cards, trend and gauge charts, a ranking table, employee, departure and matter buttons, and a
 * list of open to-dos. setData stores the figures, ranking rows and to-dos in the m_* copies, and
 * the private show* methods draw from those copies. Outgoing navigation is reported as LinkTarget
 * values through linkRequested(). A range picked by the user is reported through rangeChanged().
 * setLinkAvailability supplies the predicate consulted by applyAvailability. The const accessors
 * hand out the inner widgets and charts so that callers can inspect what is shown.
 */
#pragma once

#include "client/workbench/workbench_rules.h"

#include <QWidget>

#include <functional>

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace xianyue::ui {
class DataTable;
class DateRangeInput;
class TableRowsModel;
}  // namespace xianyue::ui

namespace xianyue::workbench {

class MetricCardButton;

// "经营总览": the administrator's dashboard of a date range. Five linked figures, the trend of
// the last periods, the monthly target gauge, the employee ranking, departures, the open
// matters and the first open to-dos. Every link goes out through linkRequested().
class AdminWorkbenchDashboard : public QWidget {
    Q_OBJECT

public:
    explicit AdminWorkbenchDashboard(QWidget* parent = nullptr);
    ~AdminWorkbenchDashboard() override;

    void setRange(const DayRange& range);
    DayRange range() const { return m_range; }
    // Whether a link's page can be opened; links without one are shown disabled.
    void setLinkAvailability(std::function<bool(LinkTarget)> available);
    void setData(const WorkbenchFigures& figures, const QList<BoardRow>& ranking,
                 const QList<TodoItem>& todos);
    void setKeyword(const QString& keyword);

    ui::DateRangeInput* rangeInput() const { return m_rangeInput; }
    QString rangeText() const;
    QList<MetricCardButton*> figureCards() const { return m_cards; }
    QChart* trendChart() const { return m_trend; }
    QChart* gaugeChart() const { return m_gauge; }
    QString trendEmptyText() const;
    QString gaugeValueText() const;
    QString gaugeTargetText() const;
    ui::DataTable* rankingTable() const { return m_ranking; }
    QPushButton* employeesButton() const { return m_employees; }
    QList<QPushButton*> departureButtons() const { return m_departures; }
    QList<QPushButton*> matterButtons() const { return m_matters; }
    QStringList openTodoTitles() const;

Q_SIGNALS:
    void rangeChanged(const xianyue::workbench::DayRange& range);
    void linkRequested(xianyue::workbench::LinkTarget target);

private:
    QWidget* buildFigures();
    QWidget* buildTrend();
    QWidget* buildGauge();
    QWidget* buildRanking();
    QWidget* buildDepartures();
    QWidget* buildMatters();
    QWidget* buildTodos();
    void showTrend();
    void showGauge();
    void showRanking();
    void showTodos();
    void applyAvailability();
    // Makes a button for `target` under `parent`.
    QPushButton* linkButton(const QString& text, LinkTarget target, QWidget* parent);

    // The dashboard keeps its own copies of the inputs. setKeyword and setRange can therefore
    // redraw without the caller passing the data again.
    DayRange m_range;
    WorkbenchFigures m_figures;
    QList<BoardRow> m_rankingRows;
    QList<TodoItem> m_todos;
    QString m_keyword;
    // The predicate given to setLinkAvailability. It is empty until that call.
    std::function<bool(LinkTarget)> m_available;

    ui::DateRangeInput* m_rangeInput = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QList<MetricCardButton*> m_cards;
    QChart* m_trend = nullptr;
    QChartView* m_trendView = nullptr;
    QLabel* m_trendEmpty = nullptr;
    QChart* m_gauge = nullptr;
    QLabel* m_gaugeValue = nullptr;
    QLabel* m_gaugeTarget = nullptr;
    ui::DataTable* m_ranking = nullptr;
    ui::TableRowsModel* m_rankingModel = nullptr;
    QPushButton* m_employees = nullptr;
    QList<QPushButton*> m_departures;
    QList<QPushButton*> m_matters;
    // Pairs each link button with its target, so that availability can be applied to all of them
    // in one place.
    QList<std::pair<QPushButton*, LinkTarget>> m_links;
    QWidget* m_todoList = nullptr;
    // The to-do rows are placed in this layout inside m_todoList.
    QVBoxLayout* m_todoLayout = nullptr;
};

}  // namespace xianyue::workbench
