#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The workbench's rules without widgets: which type a user gets, its texts, the time ranges,
// the store choice, the metric cards, rows, reminders, to-dos and the addresses of its links.
namespace xianyue::workbench {

enum class WorkbenchType { Employee, Store, Finance, Admin };

// "employee", "store", "finance", "admin"; anything else is the employee type.
WorkbenchType workbenchTypeFrom(QStringView code);

struct TabChoice {
    QString label;
    QString value;
};

struct WorkbenchConfig {
    QString title;
    QString subtitle;
    QString searchPlaceholder;
    QString primaryAction;
    QString metricHeading;
    QString tableHeading;
    QString tableLine;  // with "{count}"
    QString subjectHeading;
    QString valueHeading;
    QString scheduleHeading;
    QString scheduleLine;
    QList<TabChoice> statusTabs;
    QStringList quickActions;
};

const WorkbenchConfig& workbenchConfig(WorkbenchType type);

// --- time ranges

enum class RangeKind { Today, Week, Month };

struct DayRange {
    QDate start;
    QDate end;
    bool operator==(const DayRange&) const = default;
};

// The range tabs in their order: "今日", "本周", "本月".
const QList<std::pair<RangeKind, QString>>& rangeTabs();
QString rangeLabel(RangeKind kind);
RangeKind rangeKindFrom(QStringView code);  // "today", "week", "month"
QString rangeCode(RangeKind kind);
// today → today; week → Monday of this week (a Sunday belongs to the week begun six days
// before) to today; month → the 1st to today.
DayRange rangeFor(RangeKind kind, const QDate& today);
// The admin dashboard's default: the 1st of this month to today.
DayRange adminDefaultRange(const QDate& today);

// --- stores

struct StoreOption {
    QString id;
    QString name;
};

struct StoreChoices {
    QList<StoreOption> stores;  // without the leading "all" option
    QString preferredId;        // the user's primary store, else the enterprise's, else the first
};

// The current user's usable stores: disabled ones and those without id or name dropped; the
// user's primary store (else the enterprise's primary store) first, then by `sort`.
StoreChoices storeChoices(const QJsonValue& stores);
// "全部授权门店" on the store workbench, "全部门店" elsewhere.
QString allStoresLabel(WorkbenchType type);
// What stays selected after the stores reload: the same store while it is offered, else the
// store workbench's preferred store, else all (empty).
QString keptStoreSelection(WorkbenchType type, const StoreChoices& choices, const QString& previous,
                           bool firstLoad);

// --- numbers

// A rate of at most 1 in absolute value is a fraction and is scaled to a percentage.
double ratePercent(double rate);
// "85%", "85.5%": at most one decimal.
QString formatPercent(double rate);
// A value already in percent, at most one decimal: 0.5 -> "0.5%".
QString formatPercentValue(double percent);
// "¥12,345": grouped, no decimals.
QString formatMoney(double yuan);
// "¥9,800" below 10,000, else "¥1.2万".
QString formatWan(double yuan);
// The gauge: min(100, revenue ÷ target × 100); nothing when the target is not set.
std::optional<double> targetPercent(double revenue, double target);

// --- links

enum class LinkTarget {
    None,
    Orders,
    Income,
    Expenses,
    Refunds,
    Receivables,
    OperatingReport,
    CustomerFollowUps,
    Approvals,
    Departures,
    Employees,
    ScatteredTours,
};

struct LinkContext {
    WorkbenchType type = WorkbenchType::Employee;
    DayRange range;
    QString storeId;  // empty: all stores
    QString storeName;
    QDate today;
};

struct WorkbenchLink {
    QString path;
    QList<std::pair<QString, QString>> query;
    // Path and query as one address, values percent-encoded.
    QString address() const;
    QString queryValue(const QString& key) const;
};

// `status` is added for the orders link of "待确认订单".
WorkbenchLink linkFor(LinkTarget target, const LinkContext& context, const QString& status = {});

// The page a quick action or the primary button opens; empty for "导出流水" (it exports) and for
// labels without a page.
QString actionRoute(const QString& label);
bool isKnownAction(const QString& label);

// --- metric cards

enum class CardTone { Normal, Attention, Negative };

struct MetricCard {
    QString label;
    QString value;
    QString unit;
    QString foot;
    QString delta;  // empty: the card shows "需处理" or "正常"
    CardTone tone = CardTone::Normal;
    LinkTarget target = LinkTarget::None;
    QString linkStatus;
    // What the card's corner shows: the delta, "需处理" or "正常".
    QString badge() const;
};

// The figures a workbench loaded; an absent member stays an empty object.
struct WorkbenchFigures {
    QJsonObject personal;
    QJsonObject tasks;
    QJsonObject financeOverview;
    QJsonObject summary;
};

QList<MetricCard> metricCards(WorkbenchType type, RangeKind range, const WorkbenchFigures& figures);
// The line under the metric heading; `loaded` is false while the figures are missing.
QString metricLine(WorkbenchType type, RangeKind range, bool loaded);

// --- table rows

struct StatusLabel {
    QString text;
    QString tone;  // "success", "warn", "danger", "info" or "" (grey)
};

StatusLabel financeStatusLabel(const QString& status);
StatusLabel rankingStatusLabel(const QString& status);

struct BoardRow {
    QString id;
    QString title;
    QString subtitle;
    QString store;
    QString subject;
    QString value;
    QString status;
    StatusLabel statusLabel;
    // The ranking's extra figures (admin dashboard).
    qint64 orderCount = 0;
    double totalAmount = 0;
    double paidAmount = 0;
    qint64 followUpCustomers = 0;
    QString department;

    QStringList searchTexts() const;
};

BoardRow financeRow(const QJsonObject& record);
BoardRow rankingRow(const QJsonObject& entry);

// --- reminders

struct Reminder {
    QString title;
    QString detail;
};

QList<Reminder> employeeReminders(const QJsonObject& tasks, const QJsonObject& personal);
QList<Reminder> financeReminders(const QJsonObject& overview);
QList<Reminder> summaryReminders(const QJsonObject& summary);

// --- to-dos and the schedule

struct TodoItem {
    QString id;
    QString title;
    QString description;
    bool completed = false;
    bool readonly = false;
    QString dueDate;
    QString priority;

    // The description, else the read-only or the missing-description text.
    QString shownDescription() const;
    QString tone() const;  // "success" when done, "danger", "warn" or ""
};

QList<TodoItem> todoItems(const QJsonValue& response);

struct ScheduleEntry {
    QString date;  // "YYYY-MM-DD"
    QString time;  // "HH:mm" or "全天"
    QString title;
    QString description;
    QString status;  // "已完成", "系统任务" or "待处理"
    QString todoId;
};

QList<ScheduleEntry> scheduleEntries(const QList<TodoItem>& todos);

// Whether any of `texts` holds `keyword` (case-insensitive); an empty keyword matches all.
bool matchesKeyword(const QStringList& texts, const QString& keyword);

}  // namespace xianyue::workbench

namespace xianyue::workbench {

// --- the admin dashboard

// "已确认收入", "成交订单", "经营毛利", "新增客户", "待收回款".
QList<MetricCard> adminFigureCards(const WorkbenchFigures& figures);

struct TrendPoint {
    QString label;  // the period without its year
    double totalAmount = 0;
    double paidAmount = 0;
};

// The last 14 entries of `sales_performance.trend`.
QList<TrendPoint> trendPoints(const QJsonObject& summary);
// "2026-03" → "3月", "2026-03-08" → "03-08"; other texts unchanged.
QString periodLabel(const QString& period);

struct DepartureSummary {
    QString title;
    qint64 travellers = 0;
    qint64 count = 0;
    QString earliest;  // "YYYY-MM-DD", else "暂无已确认出团"
};

DepartureSummary departureSummary(const QJsonObject& summary, bool scattered);

// The "全部事项" entries: label, count, line, link.
struct MatterEntry {
    QString label;
    qint64 count = 0;
    QString line;
    LinkTarget target = LinkTarget::None;
};

QList<MatterEntry> matterEntries(const QJsonObject& summary);

}  // namespace xianyue::workbench
