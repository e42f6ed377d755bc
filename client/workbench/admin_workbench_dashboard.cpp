#include "client/workbench/admin_workbench_dashboard.h"

#include "client/ui/data_table.h"
#include "client/ui/inputs.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"
#include "client/workbench/metric_card_button.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::workbench {
namespace {

// The most ranking rows shown.
constexpr int kRankingRows = 8;
constexpr int kRankingHeaderHeight = ui::theme::headerHeight;
constexpr int kRankingRowHeight = ui::theme::rowHeight;
constexpr int kOpenTodos = 4;
// Number of intervals on the amount axis, giving five labels from 0 to the ceiling.
constexpr int kAxisSteps = 4;

const QColor kPrimary(0x2563eb);
const QColor kSuccess(0x16a34a);
const QColor kTrack(0xe8edf5);

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"card"_s);
    return frame;
}

// Adds the title and, when `line` is not empty, a wrapping hint under it; callers append their
// content to the returned layout.
QVBoxLayout* cardLayout(QFrame* frame, const QString& title, const QString& line) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* heading = new QLabel(title, frame);
    heading->setObjectName(u"sectionTitle"_s);
    layout->addWidget(heading);
    if (!line.isEmpty()) {
        auto* hint = new QLabel(line, frame);
        hint->setObjectName(u"hint"_s);
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    return layout;
}

// A round number at or above `value` for the top of the amount axis.
double niceCeiling(double value) {
    // Zero or negative tops (e.g. an all-zero trend) still get a usable axis.
    if (value <= 0)
        return 10'000;
    // The power of ten at or below the value, e.g. 37000 gives 10000.
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    // Tries 1, 2, 2.5, 5 and 10 times that power: 37000 gives 50000, 12000 gives 20000, 100000
    // gives 100000.
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (step * magnitude >= value)
            return step * magnitude;
    }
    return 10 * magnitude;
}

QChart* plainChart() {
    auto* chart = new QChart;
    // No background or margins, so the chart fills its card and the card style shows through.
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    return chart;
}

}  // namespace

AdminWorkbenchDashboard::AdminWorkbenchDashboard(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* head = card(this);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(16, 14, 16, 14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* heading = new QLabel(u"经营总览"_s, head);
    heading->setObjectName(u"sectionTitle"_s);
    auto* line = new QLabel(u"经营结果、团队效能与需优先处理的业务风险"_s, head);
    line->setObjectName(u"hint"_s);
    titles->addWidget(heading);
    titles->addWidget(line);
    headLayout->addLayout(titles, 1);
    auto* rangeColumn = new QVBoxLayout;
    rangeColumn->setSpacing(4);
    m_rangeInput = new ui::DateRangeInput(head);
    m_rangeLabel = new QLabel(head);
    m_rangeLabel->setObjectName(u"hint"_s);
    m_rangeLabel->setAlignment(Qt::AlignRight);
    rangeColumn->addWidget(m_rangeInput);
    rangeColumn->addWidget(m_rangeLabel);
    headLayout->addLayout(rangeColumn);
    layout->addWidget(head);

    layout->addWidget(buildFigures());
    auto* chartsRow = new QHBoxLayout;
    chartsRow->setSpacing(16);
    chartsRow->addWidget(buildTrend(), 2);
    chartsRow->addWidget(buildGauge(), 1);
    layout->addLayout(chartsRow);
    layout->addWidget(buildRanking());
    auto* lowerRow = new QHBoxLayout;
    lowerRow->setSpacing(16);
    lowerRow->addWidget(buildDepartures(), 1);
    lowerRow->addWidget(buildMatters(), 1);
    lowerRow->addWidget(buildTodos(), 1);
    layout->addLayout(lowerRow);

    // Runs when the picker's range changes; both strings are ISO dates.
    connect(m_rangeInput, &ui::DateRangeInput::rangeChanged, this,
            [this](const QString& start, const QString& end) {
                const QDate from = QDate::fromString(start, Qt::ISODate);
                const QDate to = QDate::fromString(end, Qt::ISODate);
                // The range needs both ends; a half-cleared range keeps the last one.
                if (!from.isValid() || !to.isValid()) {
                    // Puts the picker back to m_range; any rangeChanged this emits carries m_range
                    // and stops at the equality check below.
                    m_rangeInput->setRange(m_range.start.toString(Qt::ISODate),
                                           m_range.end.toString(Qt::ISODate));
                    return;
                }
                // An unchanged range is not emitted again.
                if (DayRange{from, to} == m_range)
                    return;
                setRange({from, to});
                Q_EMIT rangeChanged(m_range);
            });
    // Draws every section once from empty data, so labels and buttons have text before the first
    // real setData.
    setData({}, {}, {});
}

AdminWorkbenchDashboard::~AdminWorkbenchDashboard() = default;

QPushButton* AdminWorkbenchDashboard::linkButton(const QString& text, LinkTarget target,
                                                 QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    connect(button, &QPushButton::clicked, this, [this, target] { Q_EMIT linkRequested(target); });
    // Recorded so applyAvailability can enable or disable the button by its target.
    m_links.append({button, target});
    return button;
}

QWidget* AdminWorkbenchDashboard::buildFigures() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Five metric cards; their content comes later from setData.
    for (int i = 0; i < 5; ++i) {
        auto* button = new MetricCardButton(row);
        layout->addWidget(button);
        m_cards.append(button);
        connect(button, &QPushButton::clicked, this,
                [this, button] { Q_EMIT linkRequested(button->card().target); });
    }
    return row;
}

QWidget* AdminWorkbenchDashboard::buildTrend() {
    auto* frame = card(this);
    auto* layout =
        cardLayout(frame, u"经营趋势"_s, u"成交金额与已确认收入按月汇总，至少展示近 3 个月"_s);
    m_trend = plainChart();
    m_trend->legend()->setAlignment(Qt::AlignTop);
    m_trendView = new QChartView(m_trend, frame);
    m_trendView->setRenderHint(QPainter::Antialiasing);
    m_trendView->setMinimumHeight(260);
    m_trendView->setAccessibleName(u"经营趋势图"_s);
    m_trendEmpty = new QLabel(u"当前筛选范围暂无经营趋势"_s, frame);
    m_trendEmpty->setObjectName(u"hint"_s);
    m_trendEmpty->setAlignment(Qt::AlignCenter);
    m_trendEmpty->setMinimumHeight(260);
    layout->addWidget(m_trendView);
    // Both are added; showTrend shows one or the other, and their equal minimum height keeps the
    // card from jumping.
    layout->addWidget(m_trendEmpty);
    return frame;
}

QWidget* AdminWorkbenchDashboard::buildGauge() {
    auto* frame = card(this);
    auto* layout = cardLayout(frame, u"目标达成"_s, u"按当月已确认收入计算"_s);
    m_gauge = plainChart();
    m_gauge->legend()->hide();
    auto* view = new QChartView(m_gauge, frame);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(200);
    view->setAccessibleName(u"目标达成环形图"_s);
    // The figure sits in the donut's hole.
    auto* centre = new QVBoxLayout(view);
    centre->setAlignment(Qt::AlignCenter);
    m_gaugeValue = new QLabel(view);
    m_gaugeValue->setAlignment(Qt::AlignCenter);
    // Transparent background so the ring stays visible around the figure.
    m_gaugeValue->setStyleSheet(
        u"font-size:26px;font-weight:600;color:#111827;background:transparent;"_s);
    auto* caption = new QLabel(u"目标达成"_s, view);
    caption->setAlignment(Qt::AlignCenter);
    caption->setObjectName(u"hint"_s);
    centre->addWidget(m_gaugeValue);
    centre->addWidget(caption);
    layout->addWidget(view, 1);
    m_gaugeTarget = new QLabel(frame);
    m_gaugeTarget->setObjectName(u"hint"_s);
    m_gaugeTarget->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_gaugeTarget);
    return frame;
}

QWidget* AdminWorkbenchDashboard::buildRanking() {
    auto* frame = card(this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* heading = new QLabel(u"员工经营排行"_s, frame);
    heading->setObjectName(u"sectionTitle"_s);
    auto* line = new QLabel(u"订单数、交易额、跟进客户和回款额按当前筛选范围统计"_s, frame);
    line->setObjectName(u"hint"_s);
    titles->addWidget(heading);
    titles->addWidget(line);
    head->addLayout(titles, 1);
    m_employees = linkButton(u"查看员工"_s, LinkTarget::Employees, frame);
    head->addWidget(m_employees, 0, Qt::AlignTop);
    layout->addLayout(head);
    m_rankingModel = new ui::TableRowsModel(frame);
    const QList<ui::TableColumn> columns = {
        {u"rank"_s, u"排名"_s, Qt::AlignCenter, 64},
        {u"employee"_s, u"员工"_s, Qt::AlignLeft, 200},
        {u"orders"_s, u"订单数"_s, Qt::AlignRight, 100},
        {u"amount"_s, u"交易额"_s, Qt::AlignRight, 130},
        {u"customers"_s, u"跟进客户"_s, Qt::AlignRight, 100},
        {u"paid"_s, u"回款额"_s, Qt::AlignRight, 130},
    };
    m_rankingModel->setColumns(columns);
    m_ranking = new ui::DataTable(frame);
    m_ranking->setModel(m_rankingModel);
    m_ranking->setAccessibleName(u"员工经营排行"_s);
    m_ranking->setEmptyText(u"暂无员工经营数据"_s);
    m_ranking->setFillWidth(true);
    m_ranking->setPinningEnabled(false);
    ui::applyColumnLayout(*m_ranking, columns);
    // Starting height for a full table; showRanking resizes it to the rows actually shown.
    m_ranking->setFixedHeight(kRankingHeaderHeight + kRankingRows * kRankingRowHeight);
    layout->addWidget(m_ranking);
    return frame;
}

QWidget* AdminWorkbenchDashboard::buildDepartures() {
    auto* frame = card(this);
    auto* layout = cardLayout(frame, u"出团安排"_s, u"团队团期与散客计划分别安排"_s);
    // Index 0 is the team button and index 1 the scattered-tour button; setData relies on this
    // order.
    for (const LinkTarget target : {LinkTarget::Departures, LinkTarget::ScatteredTours}) {
        QPushButton* button = linkButton(QString(), target, frame);
        button->setMinimumHeight(56);
        button->setStyleSheet(u"text-align:left;padding:8px 12px;"_s);
        layout->addWidget(button);
        m_departures.append(button);
    }
    layout->addStretch();
    return frame;
}

QWidget* AdminWorkbenchDashboard::buildMatters() {
    auto* frame = card(this);
    auto* layout = cardLayout(frame, u"全部事项"_s, QString());
    for (int i = 0; i < 3; ++i) {
        // Registered with None; the real target comes from matterEntries in setData and
        // applyAvailability.
        QPushButton* button = linkButton(QString(), LinkTarget::None, frame);
        button->setMinimumHeight(48);
        button->setStyleSheet(u"text-align:left;padding:6px 12px;"_s);
        layout->addWidget(button);
        m_matters.append(button);
    }
    layout->addStretch();
    return frame;
}

QWidget* AdminWorkbenchDashboard::buildTodos() {
    auto* frame = card(this);
    auto* layout = cardLayout(frame, u"待处理事项"_s, u"完成后自动同步到管理日程"_s);
    m_todoList = new QWidget(frame);
    m_todoLayout = new QVBoxLayout(m_todoList);
    m_todoLayout->setContentsMargins(0, 0, 0, 0);
    m_todoLayout->setSpacing(8);
    layout->addWidget(m_todoList);
    layout->addStretch();
    return frame;
}

void AdminWorkbenchDashboard::setRange(const DayRange& range) {
    m_range = range;
    // Blocked so this programmatic change does not run the picker handler and emit rangeChanged.
    m_rangeInput->blockSignals(true);
    m_rangeInput->setRange(range.start.toString(Qt::ISODate), range.end.toString(Qt::ISODate));
    m_rangeInput->blockSignals(false);
    m_rangeLabel->setText(u"当前统计范围：%1 至 %2"_s.arg(range.start.toString(Qt::ISODate),
                                                          range.end.toString(Qt::ISODate)));
}

QString AdminWorkbenchDashboard::rangeText() const {
    return m_rangeLabel->text();
}

void AdminWorkbenchDashboard::setLinkAvailability(std::function<bool(LinkTarget)> available) {
    // An empty function allows every target.
    m_available = std::move(available);
    applyAvailability();
}

void AdminWorkbenchDashboard::applyAvailability() {
    const auto allowed = [this](LinkTarget target) { return !m_available || m_available(target); };
    for (MetricCardButton* card : m_cards)
        card->setEnabled(allowed(card->card().target));
    for (const auto& [button, target] : m_links) {
        LinkTarget effective = target;
        // Matter buttons were registered with None, so their target is looked up by position in
        // the current matter entries.
        if (const qsizetype index = m_matters.indexOf(button); index >= 0) {
            const QList<MatterEntry> matters = matterEntries(m_figures.summary);
            effective = matters.at(index).target;
        }
        button->setEnabled(allowed(effective));
    }
}

void AdminWorkbenchDashboard::setData(const WorkbenchFigures& figures,
                                      const QList<BoardRow>& ranking,
                                      const QList<TodoItem>& todos) {
    m_figures = figures;
    m_rankingRows = ranking;
    m_todos = todos;
    const QList<MetricCard> cards = adminFigureCards(figures);
    // Pairs cards by position and stops at the shorter list, so extra cards keep their old
    // content.
    for (qsizetype i = 0; i < cards.size() && i < m_cards.size(); ++i)
        m_cards.at(i)->setCard(cards.at(i));
    showTrend();
    showGauge();
    showRanking();

    for (int i = 0; i < 2; ++i) {
        // The second argument is true only for index 1, the scattered-tour button.
        const DepartureSummary summary = departureSummary(figures.summary, i == 1);
        const QString text = u"%1\n%2 人 · 最早 %3 · %4 个团期"_s.arg(summary.title)
                                 .arg(summary.travellers)
                                 .arg(summary.earliest)
                                 .arg(summary.count);
        m_departures.at(i)->setText(text);
        m_departures.at(i)->setAccessibleName(text);
    }
    const QList<MatterEntry> matters = matterEntries(figures.summary);
    for (qsizetype i = 0; i < matters.size(); ++i) {
        const MatterEntry& matter = matters.at(i);
        const QString text =
            u"%1  %2 项\n%3"_s.arg(matter.label).arg(matter.count).arg(matter.line);
        m_matters.at(i)->setText(text);
        m_matters.at(i)->setAccessibleName(text);
        // Removes the earlier click connections to this dashboard, including the one made in
        // linkButton, so a click emits only the current target once.
        m_matters.at(i)->disconnect(this);
        const LinkTarget target = matter.target;
        connect(m_matters.at(i), &QPushButton::clicked, this,
                [this, target] { Q_EMIT linkRequested(target); });
    }
    showTodos();
    // Runs last so the matter buttons are enabled by their new targets.
    applyAvailability();
}

void AdminWorkbenchDashboard::setKeyword(const QString& keyword) {
    m_keyword = keyword;
    showRanking();
    showTodos();
}

void AdminWorkbenchDashboard::showTrend() {
    // Series and axes are rebuilt on each call, so old ones are removed first.
    m_trend->removeAllSeries();
    for (QAbstractAxis* axis : m_trend->axes())
        m_trend->removeAxis(axis);
    const QList<TrendPoint> points = trendPoints(m_figures.summary);
    // With no points or only zero amounts, the placeholder label is shown instead of an empty
    // chart.
    const bool empty = std::all_of(points.cbegin(), points.cend(), [](const TrendPoint& p) {
        return p.totalAmount == 0 && p.paidAmount == 0;
    });
    m_trendView->setVisible(!empty);
    m_trendEmpty->setVisible(empty);
    if (empty)
        return;
    auto* bars = new QBarSet(u"成交金额"_s);
    bars->setColor(kPrimary);
    bars->setBorderColor(kPrimary);
    auto* barSeries = new QBarSeries;
    barSeries->append(bars);
    barSeries->setBarWidth(0.5);
    auto* line = new QLineSeries;
    line->setName(u"已确认收入"_s);
    line->setPen(QPen(kSuccess, 2.5));
    line->setPointsVisible(true);
    QStringList labels;
    double top = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TrendPoint& point = points.at(i);
        bars->append(point.totalAmount);
        // The line's x is the point's index, so each value sits over the bar category of the same
        // position.
        line->append(double(i), point.paidAmount);
        labels.append(point.label);
        // The top value across both series sets the axis ceiling.
        top = std::max({top, point.totalAmount, point.paidAmount});
    }
    m_trend->addSeries(barSeries);
    m_trend->addSeries(line);
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    categories->setGridLineVisible(false);
    m_trend->addAxis(categories, Qt::AlignBottom);
    barSeries->attachAxis(categories);
    line->attachAxis(categories);
    // Amount labels in the dashboard's own form ("¥1.2万"), which a printf format cannot give.
    auto* amounts = new QCategoryAxis;
    const double ceiling = niceCeiling(top);
    amounts->setRange(0, ceiling);
    amounts->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int step = 0; step <= kAxisSteps; ++step) {
        // With a ceiling of 50000 the labels sit at 0, 12500, 25000, 37500 and 50000.
        const double value = ceiling * step / kAxisSteps;
        amounts->append(formatWan(value), value);
    }
    amounts->setGridLineColor(kTrack);
    m_trend->addAxis(amounts, Qt::AlignLeft);
    barSeries->attachAxis(amounts);
    line->attachAxis(amounts);
}

void AdminWorkbenchDashboard::showGauge() {
    m_gauge->removeAllSeries();
    const QJsonObject overview = m_figures.summary.value(u"overview"_s).toObject();
    const double revenue = overview.value(u"monthly_revenue"_s).toDouble();
    const double target = overview.value(u"monthly_target"_s).toDouble();
    // An empty result draws an empty ring and shows "-" and "未设置".
    const std::optional<double> reached = targetPercent(revenue, target);
    auto* series = new QPieSeries;
    series->setHoleSize(0.72);
    series->setPieSize(0.95);
    const double share = reached.value_or(0.0);
    // Both slices are kept above zero so the ring always has both parts; e.g. 63 gives slices 63
    // and 37, and 120 leaves the rest at 0.0001.
    QPieSlice* done = series->append(u"已达成"_s, std::max(share, 0.0001));
    done->setColor(kPrimary);
    done->setBorderColor(kPrimary);
    QPieSlice* rest = series->append(u"未达成"_s, std::max(100.0 - share, 0.0001));
    rest->setColor(kTrack);
    rest->setBorderColor(kTrack);
    m_gauge->addSeries(series);
    m_gaugeValue->setText(reached ? formatPercentValue(*reached) : u"-"_s);
    m_gaugeTarget->setText(u"本月目标 %1 · 已确认收入 %2"_s.arg(
        reached ? formatWan(target) : u"未设置"_s, formatWan(revenue)));
}

void AdminWorkbenchDashboard::showRanking() {
    QList<ui::TableRow> rows;
    // Counts only rows that pass the keyword, so ranks stay 1, 2, 3 after filtering.
    int rank = 0;
    for (const BoardRow& row : m_rankingRows) {
        if (rows.size() >= kRankingRows)
            break;
        if (!matchesKeyword(row.searchTexts(), m_keyword))
            continue;
        ++rank;
        ui::TableRow tableRow;
        // Falls back to the title when a row has no id.
        tableRow.id = row.id.isEmpty() ? row.title : row.id;
        tableRow.cells = {{QString::number(rank)},
                          {row.title, row.subject},
                          {QString::number(row.orderCount)},
                          {formatMoney(row.totalAmount), {}, {}, true},
                          {QString::number(row.followUpCustomers)},
                          {formatMoney(row.paidAmount)}};
        rows.append(tableRow);
    }
    m_rankingModel->setRows(rows);
    // The table grows with its rows (up to eight), so a short ranking leaves no empty block.
    const int shownRows = std::max<int>(3, int(rows.size()));
    m_ranking->setFixedHeight(kRankingHeaderHeight + 4 + shownRows * kRankingRowHeight);
}

void AdminWorkbenchDashboard::showTodos() {
    // Deletes the old labels together with their layout items before adding new ones.
    while (QLayoutItem* item = m_todoLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int shown = 0;
    for (const TodoItem& todo : m_todos) {
        if (shown >= kOpenTodos)
            break;
        if (todo.completed ||
            !matchesKeyword({todo.title, todo.shownDescription(), todo.dueDate}, m_keyword))
            continue;
        ++shown;
        auto* label =
            new QLabel(u"%1\n%2"_s.arg(todo.title, todo.dueDate.isEmpty()
                                                       ? todo.shownDescription()
                                                       : u"截止 "_s + todo.dueDate.left(10)),
                       m_todoList);
        label->setWordWrap(true);
        label->setStyleSheet(u"padding:6px 10px;background:#f7f9fc;border-radius:6px;"_s);
        m_todoLayout->addWidget(label);
    }
    if (shown == 0) {
        auto* empty = new QLabel(u"暂无待处理事项"_s, m_todoList);
        empty->setObjectName(u"hint"_s);
        m_todoLayout->addWidget(empty);
    }
}

QString AdminWorkbenchDashboard::trendEmptyText() const {
    // isVisibleTo works while the dashboard itself is hidden; an empty string means the chart is
    // shown.
    return m_trendEmpty->isVisibleTo(this) ? m_trendEmpty->text() : QString();
}

QString AdminWorkbenchDashboard::gaugeValueText() const {
    return m_gaugeValue->text();
}

QString AdminWorkbenchDashboard::gaugeTargetText() const {
    return m_gaugeTarget->text();
}

QStringList AdminWorkbenchDashboard::openTodoTitles() const {
    QStringList titles;
    for (const QLabel* label : m_todoList->findChildren<QLabel*>())
        titles.append(label->text().section(u'\n', 0, 0));
    return titles;
}

}  // namespace xianyue::workbench
