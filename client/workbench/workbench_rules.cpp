/*
 * Turns the service's JSON into what the workbench shows, and holds the fixed tables behind it.
 * Parsers turn stores, finance records, ranking entries, to-dos and summary blocks into plain
 * structs, reading missing numbers as zero and missing text as empty. Builders then make metric
 * cards, reminders, schedule entries, trend points and links from those structs together with the
 * chosen type and range. Per-type configs, range tabs and action routes are static tables built on
 * first use. LinkTarget joins the two halves: each card or matter names a target, and linkFor
 * turns it into a path and query under the current store and range.
 */
#include "client/workbench/workbench_rules.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::workbench {
namespace {

namespace json = core::json;

// Compared against ratePercent output, so a conversion rate of 0.8 or of 80 both count as high.
constexpr double kHighConversionPercent = 80.0;
// Departure links cover today through seven days later, so eight calendar days inclusive.
constexpr int kDepartureWindowDays = 7;

// A key that json::firstNumber finds no number for reads as 0.0, so absent figures show as zero
// rather than failing.
double numberAt(const QJsonObject& object, QStringView key) {
    return json::firstNumber(object, {key}).value_or(0.0);
}

qint64 countAt(const QJsonObject& object, QStringView key) {
    return qint64(std::llround(numberAt(object, key)));
}

QString moneyAt(const QJsonObject& object, QStringView key) {
    return formatMoney(numberAt(object, key));
}

QString countText(qint64 value) {
    return QString::number(value);
}

QString dayText(const QDate& date) {
    return date.toString(Qt::ISODate);
}

// Tone and delta keep their defaults, so the badge reads "正常" unless a caller changes them.
MetricCard card(QString label, QString value, QString unit, QString foot, LinkTarget target) {
    MetricCard made;
    made.label = std::move(label);
    made.value = std::move(value);
    made.unit = std::move(unit);
    made.foot = std::move(foot);
    made.target = target;
    return made;
}

// A count card: "需处理" once there is something to do.
MetricCard countCard(QString label, qint64 value, QString unit, QString foot, LinkTarget target) {
    // A count of zero or below keeps the default tone. Any positive count switches the badge to
    // "需处理".
    MetricCard made =
        card(std::move(label), countText(value), std::move(unit), std::move(foot), target);
    if (value > 0)
        made.tone = CardTone::Attention;
    return made;
}

// An absent key shows "-" instead of "0%". A present 0.756 shows "75.6%" through formatPercent.
QString optionalPercent(const QJsonObject& object, QStringView key) {
    const std::optional<double> value = json::firstNumber(object, {key});
    return value ? formatPercent(*value) : u"-"_s;
}

// The personal tasks' value, else the personal figures'.
QJsonObject tasksOrFigures(const WorkbenchFigures& figures, QStringView key) {
    // The check is on the key, so a tasks object that holds the key with a null value still wins
    // over the personal figures.
    return figures.tasks.contains(key.toString()) ? figures.tasks : figures.personal;
}

// Each range yields exactly four cards. The overdue node count prefers the tasks object, while
// pending confirmations always come from the personal figures.
QList<MetricCard> employeeCards(RangeKind range, const WorkbenchFigures& f) {
    const QJsonObject& p = f.personal;
    const QJsonObject overdueSource = tasksOrFigures(f, u"overdue_receivable_nodes");
    const QString overdue = countText(countAt(overdueSource, u"overdue_receivable_nodes"));
    const QString pendingConfirm = countText(countAt(p, u"pending_confirm_orders"));
    switch (range) {
        case RangeKind::Today: {
            MetricCard revenue =
                card(u"今日业绩"_s, moneyAt(p, u"today_revenue"), {},
                     u"本月目标 "_s + moneyAt(p, u"monthly_target"), LinkTarget::Income);
            // The rate is set as the delta only when the key exists, so the badge shows the
            // percentage instead of the tone.
            if (p.contains(u"target_completion_rate"_s))
                revenue.delta = optionalPercent(p, u"target_completion_rate");
            MetricCard pending = countCard(
                u"待确认订单"_s, countAt(p, u"pending_confirm_orders"), u"单"_s,
                u"待出票 %1 单"_s.arg(countAt(p, u"pending_ticket_orders")), LinkTarget::Orders);
            // Orders links add this as the status parameter, so the card opens the order list
            // filtered to pending orders.
            pending.linkStatus = u"pending"_s;
            // The today view reads follow-ups from the tasks object directly, while the week and
            // month views read them from the personal figures.
            return {revenue, pending,
                    countCard(u"待跟进客户"_s, countAt(f.tasks, u"follow_up_customers"), u"位"_s,
                              u"逾期回款节点 %1 个"_s.arg(overdue), LinkTarget::CustomerFollowUps),
                    countCard(u"待退款事项"_s, countAt(p, u"pending_refunds"), u"笔"_s,
                              u"待尾款 %1 单"_s.arg(countAt(p, u"pending_final_payment_orders")),
                              LinkTarget::Refunds)};
        }
        case RangeKind::Week: {
            MetricCard revenue =
                card(u"本周业绩"_s, moneyAt(p, u"weekly_revenue"), {},
                     u"本月业绩 "_s + moneyAt(p, u"monthly_revenue"), LinkTarget::Income);
            if (p.contains(u"target_completion_rate"_s))
                revenue.delta = optionalPercent(p, u"target_completion_rate");
            return {revenue,
                    card(u"本月订单"_s, countText(countAt(p, u"monthly_orders")), u"单"_s,
                         u"待确认 %1 单"_s.arg(pendingConfirm), LinkTarget::Orders),
                    countCard(u"待跟进客户"_s, countAt(p, u"follow_up_customers"), u"位"_s,
                              u"客户满意度 "_s + optionalPercent(p, u"customer_satisfaction"),
                              LinkTarget::CustomerFollowUps),
                    countCard(u"待尾款订单"_s, countAt(p, u"pending_final_payment_orders"), u"单"_s,
                              u"待收 "_s + moneyAt(p, u"pending_final_payment_amount"),
                              LinkTarget::Receivables)};
        }
        // Month breaks out to the shared return below, as does any other range value.
        case RangeKind::Month:
            break;
    }
    return {
        card(u"本月业绩"_s, moneyAt(p, u"monthly_revenue"), {},
             u"本月目标 "_s + moneyAt(p, u"monthly_target"), LinkTarget::Income),
        card(u"本月订单"_s, countText(countAt(p, u"monthly_orders")), u"单"_s,
             u"任务完成率 "_s + optionalPercent(p, u"task_completion_rate"), LinkTarget::Orders),
        // The personal figures carry the follow-ups; the card had no value of its own.
        countCard(u"待跟进客户"_s, countAt(p, u"follow_up_customers"), u"位"_s,
                  u"待确认 %1 单"_s.arg(pendingConfirm), LinkTarget::CustomerFollowUps),
        countCard(u"待退款事项"_s, countAt(p, u"pending_refunds"), u"笔"_s,
                  u"逾期回款节点 %1 个"_s.arg(overdue), LinkTarget::Refunds)};
}

// The expense card prefers combined_expense whenever the overview has that key, and otherwise uses
// confirmed_expense.
QList<MetricCard> financeCards(const WorkbenchFigures& f) {
    const QJsonObject& o = f.financeOverview;
    const QStringView expenseKey =
        o.contains(u"combined_expense"_s) ? u"combined_expense" : u"confirmed_expense";
    MetricCard profit =
        card(u"毛利"_s, moneyAt(o, u"gross_profit"), {},
             u"优惠成本 "_s + moneyAt(o, u"coupon_cost"), LinkTarget::OperatingReport);
    // Only a gross profit below zero is marked Negative. The badge still reads "正常", because
    // badge() only singles out Attention.
    if (numberAt(o, u"gross_profit") < 0)
        profit.tone = CardTone::Negative;
    // The risk count adds loss departures, risk departures and pending refunds: 1 + 2 + 3 gives 6,
    // which marks the card for attention.
    const qint64 risks = countAt(o, u"loss_departure_count") + countAt(o, u"risk_departure_count") +
                         countAt(o, u"pending_refunds");
    return {card(u"已确认收入"_s, moneyAt(o, u"confirmed_income"), {},
                 u"待收 "_s + moneyAt(o, u"pending_receivable"), LinkTarget::Income),
            card(u"已确认支出"_s, moneyAt(o, expenseKey), {},
                 u"未付 "_s + moneyAt(o, u"unpaid_amount"), LinkTarget::Expenses),
            profit,
            countCard(u"风险事项"_s, risks, u"项"_s,
                      u"待退款 %1 笔"_s.arg(countAt(o, u"pending_refunds")), LinkTarget::Refunds)};
}

// Sales figures sit two levels deep, under sales_summary and then summary. The range label
// prefixes the first two card titles, so Week gives "本周订单".
QList<MetricCard> storeCards(RangeKind range, const WorkbenchFigures& f) {
    const QJsonObject sales =
        json::toObject(json::toObject(f.summary.value(u"sales_summary"_s)).value(u"summary"_s));
    const QJsonObject operations = json::toObject(f.summary.value(u"operations"_s));
    const QString label = rangeLabel(range);
    // The pending receivable comes from the operations block when it has the key, and otherwise
    // from the finance overview, which is empty when that optional request failed.
    const QJsonObject receivableSource =
        operations.contains(u"pending_receivable"_s) ? operations : f.financeOverview;
    return {card(label + u"订单"_s, countText(countAt(sales, u"total_order_count")), u"单"_s,
                 u"按已确认收款统计"_s, LinkTarget::Orders),
            card(label + u"业绩"_s, moneyAt(sales, u"total_paid_amount"), {},
                 u"订单金额 "_s + moneyAt(sales, u"total_amount"), LinkTarget::Income),
            countCard(u"待处理退款"_s, countAt(operations, u"pending_refunds"), u"项"_s,
                      u"待收尾款 %1 单"_s.arg(countAt(operations, u"pending_final_payment_orders")),
                      LinkTarget::Refunds),
            countCard(u"回款提醒"_s, countAt(operations, u"overdue_receivables"), u"项"_s,
                      u"待收 "_s + moneyAt(receivableSource, u"pending_receivable"),
                      LinkTarget::Receivables)};
}

QString customerOf(const QJsonObject& entry) {
    // The keys are tried in this order through json::firstText.
    return json::firstText(entry, {u"customer_name", u"name", u"customer"});
}

QJsonArray alertList(const QJsonObject& alerts, QStringView key) {
    return json::toArray(alerts.value(key.toString()));
}

}  // namespace

// Empty or unrecognised codes give Employee, the type with the narrowest data.
WorkbenchType workbenchTypeFrom(QStringView code) {
    if (code == u"store")
        return WorkbenchType::Store;
    if (code == u"finance")
        return WorkbenchType::Finance;
    if (code == u"admin")
        return WorkbenchType::Admin;
    return WorkbenchType::Employee;
}

// Each config is built once, on first call, and returned by reference. The status filter codes
// match what financeStatusLabel and rankingStatusLabel understand. Every quick action label is
// either routed in actionRoutes or is "导出流水". The admin config leaves its board and schedule texts
// empty.
const WorkbenchConfig& workbenchConfig(WorkbenchType type) {
    static const WorkbenchConfig employee{
        u"员工工作台"_s,
        u"个人任务与客户跟进"_s,
        u"搜索待办、客户提醒"_s,
        u"新建订单"_s,
        u"个人运营指标"_s,
        u"我的订单看板"_s,
        u"当前显示 {count} 条订单"_s,
        u"线路"_s,
        u"金额"_s,
        u"工作安排"_s,
        u"待办事项按到期日期同步"_s,
        {{u"全部"_s, u"all"_s}},
        {u"录入线索"_s, u"创建行程"_s, u"导入客户"_s, u"合同归档"_s}};
    static const WorkbenchConfig store{
        u"本店工作台"_s,
        u"门店经营、团队和客户协同"_s,
        u"搜索员工经营、待办与客户提醒"_s,
        u"维护本店资料"_s,
        u"本店经营指标"_s,
        u"本店员工经营看板"_s,
        u"当前显示 {count} 名本店员工"_s,
        u"所属部门"_s,
        u"累计业绩"_s,
        u"本店待办节奏"_s,
        u"待办事项按到期日期同步"_s,
        {{u"全部"_s, u"all"_s}, {u"高转化"_s, u"high"_s}, {u"待提升"_s, u"attention"_s}},
        {u"维护本店资料"_s, u"本店团队"_s, u"录入线索"_s, u"新建订单"_s}};
    static const WorkbenchConfig finance{
        u"财务工作台"_s,
        u"收支复核与账务处理"_s,
        u"搜索账单、订单、客户、流水"_s,
        u"新增收款"_s,
        u"财务运营指标"_s,
        u"财务流水看板"_s,
        u"当前显示 {count} 条财务流水"_s,
        u"业务类型"_s,
        u"金额"_s,
        u"待办处理节奏"_s,
        u"按待办到期日期同步"_s,
        {{u"全部"_s, u"all"_s},
         {u"待确认"_s, u"pending"_s},
         {u"已确认"_s, u"confirmed"_s},
         {u"已驳回"_s, u"rejected"_s}},
        {u"确认收款"_s, u"成本复核"_s, u"开具发票"_s, u"导出流水"_s}};
    static const WorkbenchConfig admin{
        u"管理员工作台"_s,
        u"组织管理与系统运营"_s,
        u"搜索员工、待办、经营提醒"_s,
        u"新建员工"_s,
        {},
        {},
        {},
        {},
        {},
        {},
        {},
        {{u"全部"_s, u"all"_s}},
        {u"新增员工"_s, u"维护门店"_s, u"权限审计"_s, u"导出日志"_s}};
    // Employee, and any value not listed, falls through to the employee config.
    switch (type) {
        case WorkbenchType::Store:
            return store;
        case WorkbenchType::Finance:
            return finance;
        case WorkbenchType::Admin:
            return admin;
        case WorkbenchType::Employee:
            break;
    }
    return employee;
}

// --- ranges

const QList<std::pair<RangeKind, QString>>& rangeTabs() {
    // The list order is the order the tabs are shown in: today, week, month.
    static const QList<std::pair<RangeKind, QString>> tabs = {
        {RangeKind::Today, u"今日"_s}, {RangeKind::Week, u"本周"_s}, {RangeKind::Month, u"本月"_s}};
    return tabs;
}

// Returns an empty label for a kind that has no tab.
QString rangeLabel(RangeKind kind) {
    for (const auto& [tab, label] : rangeTabs()) {
        if (tab == kind)
            return label;
    }
    return {};
}

// Any code other than "week" or "month", including an empty one, gives Today.
RangeKind rangeKindFrom(QStringView code) {
    if (code == u"week")
        return RangeKind::Week;
    if (code == u"month")
        return RangeKind::Month;
    return RangeKind::Today;
}

QString rangeCode(RangeKind kind) {
    switch (kind) {
        case RangeKind::Week:
            return u"week"_s;
        case RangeKind::Month:
            return u"month"_s;
        case RangeKind::Today:
            break;
    }
    return u"today"_s;
}

// Every range ends today, inclusive. Week starts on Monday: a Wednesday (day 3) moves back 2 days,
// and a Sunday (day 7) moves back 6.
DayRange rangeFor(RangeKind kind, const QDate& today) {
    switch (kind) {
        case RangeKind::Week:
            // dayOfWeek(): Monday 1 … Sunday 7.
            return {today.addDays(1 - today.dayOfWeek()), today};
        case RangeKind::Month:
            return {QDate(today.year(), today.month(), 1), today};
        case RangeKind::Today:
            break;
    }
    return {today, today};
}

// Admin opens on the month so far, from the first of the month through today.
DayRange adminDefaultRange(const QDate& today) {
    return rangeFor(RangeKind::Month, today);
}

// --- stores

StoreChoices storeChoices(const QJsonValue& stores) {
    // Holds one usable store together with the flags and sort key used to order it.
    struct Candidate {
        StoreOption option;
        bool userPrimary = false;
        bool enterprisePrimary = false;
        double sort = 0;
        int position = 0;
    };
    QList<Candidate> usable;
    const QJsonArray list =
        json::toArray(stores.isObject() ? stores.toObject().value(u"data"_s) : stores);
    for (const QJsonValue& value : list) {
        const QJsonObject store = value.toObject();
        Candidate candidate;
        candidate.option.id = json::firstText(store, {u"store_id", u"id"});
        candidate.option.name = json::firstText(store, {u"store_name", u"name"});
        // Stores with no id, no name or a "disabled" status are dropped before any ordering.
        if (candidate.option.id.isEmpty() || candidate.option.name.isEmpty() ||
            json::firstText(store, {u"status"}) == u"disabled")
            continue;
        candidate.userPrimary =
            json::toFlag(store.value(u"is_current_user_primary"_s)).value_or(false);
        candidate.enterprisePrimary = json::toFlag(store.value(u"is_primary"_s)).value_or(false);
        candidate.sort = numberAt(store, u"sort");
        candidate.position = int(usable.size());
        usable.append(candidate);
    }
    // If any store is the user's own primary, only those stores lead the list, and the enterprise
    // primary flag is ignored. Otherwise enterprise primaries lead.
    const bool userHasPrimary = std::any_of(usable.cbegin(), usable.cend(),
                                            [](const Candidate& c) { return c.userPrimary; });
    const auto leads = [userHasPrimary](const Candidate& c) {
        return userHasPrimary ? c.userPrimary : c.enterprisePrimary;
    };
    // Leading stores come first, then stores in ascending sort value. The stable sort keeps the
    // reply's order for equal values.
    std::stable_sort(usable.begin(), usable.end(),
                     [&leads](const Candidate& a, const Candidate& b) {
                         if (leads(a) != leads(b))
                             return leads(a);
                         return a.sort < b.sort;
                     });
    StoreChoices choices;
    for (const Candidate& candidate : usable)
        choices.stores.append(candidate.option);
    // The preferred store is whichever comes first after sorting. An empty list leaves preferredId
    // empty.
    if (!choices.stores.isEmpty())
        choices.preferredId = choices.stores.first().id;
    return choices;
}

QString allStoresLabel(WorkbenchType type) {
    // Only the store type says "authorised", because its list is limited to the stores granted to
    // the user.
    return type == WorkbenchType::Store ? u"全部授权门店"_s : u"全部门店"_s;
}

// A previous id that is still offered is kept. Otherwise the store type falls back to the
// preferred store, either on first load or when the old store has gone, and every other case
// returns empty, meaning all stores. A store-type user who chose all stores (an empty previous)
// after the first load stays on all stores.
QString keptStoreSelection(WorkbenchType type, const StoreChoices& choices, const QString& previous,
                           bool firstLoad) {
    const bool offered =
        std::any_of(choices.stores.cbegin(), choices.stores.cend(),
                    [&previous](const StoreOption& s) { return s.id == previous; });
    if (!previous.isEmpty() && offered)
        return previous;
    if (type == WorkbenchType::Store && (firstLoad || !previous.isEmpty()))
        return choices.preferredId;
    return {};
}

// --- numbers

double ratePercent(double rate) {
    // Values within ±1 count as fractions and are scaled: 0.85 becomes 85, while 85 stays 85.
    // Exactly 1 reads as 100.
    return std::abs(rate) <= 1.0 ? rate * 100.0 : rate;
}

QString formatPercent(double rate) {
    return formatPercentValue(ratePercent(rate));
}

QString formatPercentValue(double percent) {
    // Rounds to one decimal and drops a trailing ".0": 12.34 becomes "12.3%" and 12.96 becomes
    // "13%".
    const double rounded = std::round(percent * 10.0) / 10.0;
    return QString::number(rounded, 'f', rounded == std::round(rounded) ? 0 : 1) + u'%';
}

QString formatMoney(double yuan) {
    // The amount goes through fen and is shown without decimals. A value that does not convert
    // shows as zero.
    return core::formatYuan(core::fenFromYuan(yuan).value_or(0), core::Decimals::None);
}

QString formatWan(double yuan) {
    // Same conversion as formatMoney, but scaled to units of ten thousand yuan and prefixed with
    // "¥".
    return core::formatYuanInWan(core::fenFromYuan(yuan).value_or(0), u"¥", core::Decimals::None);
}

// A target of zero or below has no percentage. Otherwise the value is clamped to 0–100, so a
// revenue of 150 against a target of 100 gives 100.
std::optional<double> targetPercent(double revenue, double target) {
    if (target <= 0)
        return std::nullopt;
    return std::clamp(revenue / target * 100.0, 0.0, 100.0);
}

// --- links

QString WorkbenchLink::address() const {
    // Only values are percent-encoded, and keys go in as they are. A link with no query is just
    // its path, and path "/orders" with status=pending gives "/orders?status=pending".
    QStringList parts;
    for (const auto& [key, value] : query)
        parts.append(key + u'=' + QString::fromUtf8(QUrl::toPercentEncoding(value)));
    return parts.isEmpty() ? path : path + u'?' + parts.join(u'&');
}

// The first pair with that key wins. A missing key gives an empty string.
QString WorkbenchLink::queryValue(const QString& key) const {
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return {};
}

WorkbenchLink linkFor(LinkTarget target, const LinkContext& context, const QString& status) {
    WorkbenchLink link;
    // Pairs are appended in call order, which fixes the parameter order in address().
    const auto add = [&link](const QString& key, const QString& value) {
        link.query.append({key, value});
    };
    // The store name is only added alongside a non-empty store id, so all stores adds neither.
    const auto addStore = [&] {
        if (!context.storeId.isEmpty()) {
            add(u"store_id"_s, context.storeId);
            add(u"store_name"_s, context.storeName);
        }
    };
    // Range links always carry the store filter as well.
    const auto addRange = [&] {
        add(u"start_date"_s, dayText(context.range.start));
        add(u"end_date"_s, dayText(context.range.end));
        addStore();
    };
    switch (target) {
        case LinkTarget::Orders:
            link.path = u"/orders"_s;
            add(u"workbench_context"_s, u"orders"_s);
            addRange();
            // Only order links use the caller's status, as the pending-orders card does.
            if (!status.isEmpty())
                add(u"status"_s, status);
            break;
        case LinkTarget::Income:
        case LinkTarget::Expenses:
            link.path = u"/finance/records"_s;
            add(u"workbench_context"_s, u"finance-records"_s);
            add(u"record_type"_s, target == LinkTarget::Income ? u"income"_s : u"expense"_s);
            add(u"status"_s, u"confirmed"_s);
            addRange();
            break;
        case LinkTarget::Refunds:
            // Open refunds are a state, not a flow of the period: only the store narrows them.
            link.path = u"/finance/reconciliation"_s;
            add(u"workbench_context"_s, u"refunds"_s);
            add(u"tab"_s, u"refunds"_s);
            add(u"status"_s, u"action_required"_s);
            addStore();
            break;
        case LinkTarget::Receivables:
            link.path = u"/finance/payment-plans"_s;
            add(u"workbench_context"_s, u"receivables"_s);
            addRange();
            break;
        case LinkTarget::OperatingReport:
            link.path = u"/finance/operating-report"_s;
            add(u"workbench_context"_s, u"operating-report"_s);
            addRange();
            break;
        case LinkTarget::CustomerFollowUps:
            link.path = u"/customers"_s;
            add(u"workbench_context"_s, u"customer-follow-ups"_s);
            addStore();
            break;
        case LinkTarget::Approvals:
            link.path = u"/office/approvals"_s;
            add(u"workbench_context"_s, u"approvals"_s);
            add(u"status"_s, u"pending"_s);
            break;
        case LinkTarget::Departures:
            link.path = u"/tour/departures"_s;
            add(u"workbench_context"_s, u"departures"_s);
            // Departures ignore the chosen range and store, and always look ahead from today.
            add(u"start_date"_s, dayText(context.today));
            add(u"end_date"_s, dayText(context.today.addDays(kDepartureWindowDays)));
            break;
        case LinkTarget::Employees:
            // Employees and scattered tours open their plain pages without any workbench context.
            link.path = u"/enterprise/employees"_s;
            break;
        case LinkTarget::ScatteredTours:
            link.path = u"/scattered-tour-plans"_s;
            break;
        // None leaves the path empty.
        case LinkTarget::None:
            break;
    }
    return link;
}

namespace {

const QList<std::pair<QString, QString>>& actionRoutes() {
    // Several labels share one page, for example both employee labels and "本店团队" open the employee
    // list.
    static const QList<std::pair<QString, QString>> routes = {
        {u"新建订单"_s, u"/orders"_s},
        {u"新增收款"_s, u"/finance/records"_s},
        {u"确认收款"_s, u"/finance/reconciliation"_s},
        {u"成本复核"_s, u"/finance/payables"_s},
        {u"开具发票"_s, u"/finance/invoices"_s},
        {u"新建员工"_s, u"/enterprise/employees"_s},
        {u"新增员工"_s, u"/enterprise/employees"_s},
        {u"本店团队"_s, u"/enterprise/employees"_s},
        {u"录入线索"_s, u"/customer-leads"_s},
        {u"创建行程"_s, u"/tour/departures"_s},
        {u"查看日程"_s, u"/tour/departures"_s},
        {u"导入客户"_s, u"/customers"_s},
        {u"合同归档"_s, u"/office/approvals"_s},
        {u"维护本店资料"_s, u"/enterprise/stores"_s},
        {u"维护门店"_s, u"/enterprise/stores"_s},
        {u"权限审计"_s, u"/enterprise/roles"_s},
        {u"导出日志"_s, u"/enterprise/logs"_s},
    };
    return routes;
}

}  // namespace

// Labels are matched exactly. An unknown label gives an empty route.
QString actionRoute(const QString& label) {
    for (const auto& [action, route] : actionRoutes()) {
        if (action == label)
            return route;
    }
    return {};
}

bool isKnownAction(const QString& label) {
    // "导出流水" counts as known even though it has no route, so actionRoute returns empty for it.
    return label == u"导出流水" || !actionRoute(label).isEmpty();
}

// --- cards

QString MetricCard::badge() const {
    // A delta always wins. Without one, only Attention shows "需处理", and every other tone, Negative
    // included, shows "正常".
    if (!delta.isEmpty())
        return delta;
    return tone == CardTone::Attention ? u"需处理"_s : u"正常"_s;
}

// Admin gets no cards here. Its cards come from adminFigureCards, which reads the summary and
// overview blocks.
QList<MetricCard> metricCards(WorkbenchType type, RangeKind range,
                              const WorkbenchFigures& figures) {
    switch (type) {
        case WorkbenchType::Employee:
            return employeeCards(range, figures);
        case WorkbenchType::Finance:
            return financeCards(figures);
        case WorkbenchType::Store:
            return storeCards(range, figures);
        case WorkbenchType::Admin:
            break;
    }
    return {};
}

// The finance and store lines name the range, while the employee line does not. Admin gets an
// empty line.
QString metricLine(WorkbenchType type, RangeKind range, bool loaded) {
    switch (type) {
        case WorkbenchType::Employee:
            return loaded ? u"个人数据已按当前门店权限同步"_s : u"正在同步个人运营数据"_s;
        case WorkbenchType::Finance:
            return loaded ? u"财务汇总已同步，流水按%1筛选"_s.arg(rangeLabel(range))
                          : u"正在同步财务汇总数据"_s;
        case WorkbenchType::Store:
            return loaded ? u"%1本店经营数据已按门店权限同步"_s.arg(rangeLabel(range))
                          : u"正在同步本店经营数据"_s;
        case WorkbenchType::Admin:
            break;
    }
    return {};
}

// --- rows

StatusLabel financeStatusLabel(const QString& status) {
    // The second value is a tone code. Voided and unknown statuses carry none. An unknown status
    // shows its raw code, and an empty one shows "未知".
    if (status == u"pending")
        return {u"待确认"_s, u"warn"_s};
    if (status == u"confirmed")
        return {u"已确认"_s, u"success"_s};
    if (status == u"rejected")
        return {u"已驳回"_s, u"danger"_s};
    if (status == u"voided")
        return {u"已作废"_s, QString()};
    return {status.isEmpty() ? u"未知"_s : status, QString()};
}

// Only "high" and "attention" get a label and tone. This mirrors how rankingRow sets the status.
StatusLabel rankingStatusLabel(const QString& status) {
    if (status == u"high")
        return {u"高转化"_s, u"success"_s};
    if (status == u"attention")
        return {u"待提升"_s, u"warn"_s};
    return {status.isEmpty() ? u"未知"_s : status, QString()};
}

QStringList BoardRow::searchTexts() const {
    // Only text fields are listed, so numeric fields such as orderCount are not searched unless
    // they appear in the subtitle.
    return {id, title, subtitle, store, subject, value, statusLabel.text, department};
}

BoardRow financeRow(const QJsonObject& record) {
    BoardRow row;
    // Every record whose type is not "expense" counts as income, including one with no type at
    // all.
    const bool income = json::firstText(record, {u"type", u"record_type"}) != u"expense";
    row.id = json::firstText(record, {u"record_id", u"id"});
    row.title =
        json::firstText(record, {u"description", u"product_name", u"project_name", u"order_no"});
    if (row.title.isEmpty())
        row.title = income ? u"收入登记"_s : u"支出登记"_s;
    QStringList parts;
    // The subtitle joins the non-empty parts with " · ", so an order number and a customer give
    // "order · customer". With none of them it reads "财务流水".
    for (const QString& part :
         {json::firstText(record, {u"order_no"}),
          json::firstText(record, {u"customer_name", u"counterparty", u"counterparty_name"}),
          json::firstText(record, {u"product_name"})}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    row.subtitle = parts.isEmpty() ? u"财务流水"_s : parts.join(u" · "_s);
    row.subject = json::firstText(record, {u"category_name"});
    if (row.subject.isEmpty())
        row.subject = income ? u"收入"_s : u"支出"_s;
    row.value = formatMoney(numberAt(record, u"amount"));
    row.status = json::firstText(record, {u"status"});
    row.statusLabel = financeStatusLabel(row.status);
    // The store name stored with the record is preferred over the current store name.
    row.store = json::firstText(record, {u"store_name_snapshot", u"store_name"});
    return row;
}

BoardRow rankingRow(const QJsonObject& entry) {
    BoardRow row;
    row.id = json::firstText(entry, {u"employee_id", u"user_id", u"id"});
    row.title = json::firstText(entry, {u"employee_name", u"name", u"real_name"});
    if (row.title.isEmpty())
        row.title = u"未命名员工"_s;
    row.orderCount = countAt(entry, u"order_count");
    row.totalAmount = numberAt(entry, u"total_amount");
    row.paidAmount = numberAt(entry, u"paid_amount");
    row.followUpCustomers = countAt(entry, u"follow_up_customers");
    // The subtitle repeats the order count and the paid amount, so both can be searched as text.
    row.subtitle = u"%1 单 · 已回款 %2"_s.arg(row.orderCount).arg(formatMoney(row.paidAmount));
    row.department = json::firstText(entry, {u"department_name", u"department"});
    row.subject = row.department.isEmpty() ? u"未设置部门"_s : row.department;
    row.value = formatMoney(row.totalAmount);
    row.store = json::firstText(entry, {u"store_name"});
    // A conversion rate of 0.8 becomes 80 and is high. A rate of 0.79 or a missing rate (read as
    // 0) is attention.
    row.status = ratePercent(numberAt(entry, u"conversion_rate")) >= kHighConversionPercent
                     ? u"high"_s
                     : u"attention"_s;
    row.statusLabel = rankingStatusLabel(row.status);
    return row;
}

// --- reminders

QList<Reminder> employeeReminders(const QJsonObject& tasks, const QJsonObject& personal) {
    // The alerts in the tasks object win when they hold anything. Otherwise the personal figures'
    // alerts are used.
    QJsonObject alerts = json::toObject(tasks.value(u"customer_alerts"_s));
    if (alerts.isEmpty())
        alerts = json::toObject(personal.value(u"customer_alerts"_s));
    QList<Reminder> reminders;
    const QJsonArray followUps = alertList(alerts, u"follow_ups");
    // At most the first two follow-ups become reminders.
    for (qsizetype i = 0; i < followUps.size() && i < 2; ++i) {
        const QJsonObject entry = followUps.at(i).toObject();
        const QString date = json::firstText(entry, {u"next_follow_up_date", u"next_follow_up_at"});
        reminders.append({customerOf(entry) + u"待跟进"_s,
                          date.isEmpty() ? u"请及时补充跟进记录"_s : u"下次跟进日期："_s + date});
    }
    // Birthdays and VIP visits add at most one reminder each, from the first entry only, so there
    // are never more than four reminders.
    if (const QJsonArray birthdays = alertList(alerts, u"birthdays"); !birthdays.isEmpty()) {
        const QJsonObject entry = birthdays.first().toObject();
        const QString date = json::firstText(entry, {u"birthday", u"date"});
        reminders.append({customerOf(entry) + u"生日提醒"_s,
                          date.isEmpty() ? u"请及时发送客户关怀"_s : u"生日："_s + date});
    }
    if (const QJsonArray visits = alertList(alerts, u"vip_visits"); !visits.isEmpty()) {
        const QJsonObject entry = visits.first().toObject();
        const QString level =
            json::firstText(entry, {u"level", u"customer_level", u"category_name"});
        reminders.append({customerOf(entry) + u"重点回访"_s,
                          level.isEmpty() ? u"请安排重点回访"_s : u"客户等级："_s + level});
    }
    return reminders;
}

QList<Reminder> financeReminders(const QJsonObject& overview) {
    // There are always three reminders, even when every amount and count is zero.
    return {{u"待收款提醒"_s, u"当前待收金额 "_s + moneyAt(overview, u"pending_receivable")},
            {u"待付款提醒"_s, u"当前未付金额 "_s + moneyAt(overview, u"unpaid_amount")},
            {u"团期经营风险"_s,
             u"亏损团期 %1 个，风险团期 %2 个"_s.arg(countAt(overview, u"loss_departure_count"))
                 .arg(countAt(overview, u"risk_departure_count"))}};
}

QList<Reminder> summaryReminders(const QJsonObject& summary) {
    const QJsonObject operations = json::toObject(summary.value(u"operations"_s));
    // The two operations reminders are always present. The hot-product reminder is added only when
    // the items list is not empty.
    QList<Reminder> reminders{
        {u"待处理运营事项"_s, u"当前共有 %1 项待处理"_s.arg(countAt(operations, u"pending_items"))},
        {u"门店回款提醒"_s, u"逾期回款 %1 项"_s.arg(countAt(operations, u"overdue_receivables"))}};
    const QJsonArray hot =
        json::toArray(json::toObject(summary.value(u"hot_products"_s)).value(u"items"_s));
    if (!hot.isEmpty()) {
        const QJsonObject first = hot.first().toObject();
        reminders.append(
            {u"热门线路"_s, json::firstText(first, {u"product_name", u"name"}) + u" · "_s +
                                QString::number(countAt(first, u"order_count")) + u" 单"_s});
    }
    return reminders;
}

// --- to-dos

QString TodoItem::shownDescription() const {
    // A description that is only whitespace counts as empty. Read-only to-dos get their own
    // placeholder text.
    if (!description.trimmed().isEmpty())
        return description;
    return readonly ? u"系统生成待办，不支持手动完成"_s : u"未填写待办说明"_s;
}

QString TodoItem::tone() const {
    // Completion wins over priority. An unknown or empty priority gets no tone.
    if (completed)
        return u"success"_s;
    if (priority == u"high" || priority == u"urgent")
        return u"danger"_s;
    if (priority == u"medium")
        return u"warn"_s;
    return {};
}

QList<TodoItem> todoItems(const QJsonValue& response) {
    // The reply may be a bare array or an object whose items field holds the list.
    const QJsonArray list = response.isArray()
                                ? response.toArray()
                                : json::toArray(response.toObject().value(u"items"_s));
    QList<TodoItem> items;
    for (const QJsonValue& value : list) {
        const QJsonObject entry = value.toObject();
        TodoItem item;
        item.id = json::firstText(entry, {u"id", u"todo_id"});
        item.title = json::firstText(entry, {u"title"});
        item.description = json::firstText(entry, {u"description"});
        item.completed = json::toFlag(entry.value(u"completed"_s)).value_or(false);
        item.readonly = json::toFlag(entry.value(u"readonly"_s)).value_or(false);
        item.dueDate = json::firstText(entry, {u"due_date"});
        item.priority = json::firstText(entry, {u"priority"});
        items.append(item);
    }
    return items;
}

QList<ScheduleEntry> scheduleEntries(const QList<TodoItem>& todos) {
    QList<ScheduleEntry> entries;
    for (const TodoItem& todo : todos) {
        // To-dos without a due date stay off the schedule.
        if (todo.dueDate.isEmpty())
            continue;
        ScheduleEntry entry;
        // Only the first 10 characters are kept as the date. A timestamp in the form
        // YYYY-MM-DDTHH:MM:SS yields the time HH:MM from position 11, and a due date without 'T'
        // becomes all-day.
        entry.date = todo.dueDate.left(10);
        entry.time = todo.dueDate.contains(u'T') ? todo.dueDate.mid(11, 5) : u"全天"_s;
        entry.title = todo.title;
        entry.description = todo.shownDescription();
        entry.status = todo.completed ? u"已完成"_s : todo.readonly ? u"系统任务"_s : u"待处理"_s;
        entry.todoId = todo.id;
        entries.append(entry);
    }
    // Sorting compares the strings themselves, and digits sort before the all-day label's
    // characters, so on the same date timed entries come before all-day ones.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ScheduleEntry& a, const ScheduleEntry& b) {
                         return std::tie(a.date, a.time) < std::tie(b.date, b.time);
                     });
    return entries;
}

bool matchesKeyword(const QStringList& texts, const QString& keyword) {
    const QString wanted = keyword.trimmed();
    // A blank or whitespace-only keyword matches everything.
    if (wanted.isEmpty())
        return true;
    return std::any_of(texts.cbegin(), texts.cend(), [&wanted](const QString& text) {
        return text.contains(wanted, Qt::CaseInsensitive);
    });
}

}  // namespace xianyue::workbench

namespace xianyue::workbench {

namespace {

// Only the last 14 trend points are shown.
constexpr int kTrendLength = 14;

}  // namespace

QList<MetricCard> adminFigureCards(const WorkbenchFigures& f) {
    namespace json = core::json;
    const QJsonObject sales =
        json::toObject(json::toObject(f.summary.value(u"sales_summary"_s)).value(u"summary"_s));
    const QJsonObject overview = json::toObject(f.summary.value(u"overview"_s));
    const QJsonObject operations = json::toObject(f.summary.value(u"operations"_s));
    const QJsonObject& finance = f.financeOverview;

    // The profit card starts as a placeholder. It is filled only when the finance overview has
    // gross_profit, so an empty overview from a failed optional request keeps the "-".
    MetricCard profit =
        card(u"经营毛利"_s, u"-"_s, {}, u"财务数据暂不可用"_s, LinkTarget::OperatingReport);
    if (finance.contains(u"gross_profit"_s)) {
        profit.value = moneyAt(finance, u"gross_profit");
        const QStringView expense =
            finance.contains(u"combined_expense"_s) ? u"combined_expense" : u"confirmed_expense";
        profit.foot = u"已确认支出 "_s + moneyAt(finance, expense);
        if (numberAt(finance, u"gross_profit") < 0)
            profit.tone = CardTone::Negative;
    }
    // Receivables come from the summary's operations block, not from the finance overview, and any
    // overdue item marks the card.
    MetricCard receivable = card(u"待收回款"_s, moneyAt(operations, u"pending_receivable"), {},
                                 u"逾期 %1 项"_s.arg(countAt(operations, u"overdue_receivables")),
                                 LinkTarget::Receivables);
    if (countAt(operations, u"overdue_receivables") > 0)
        receivable.tone = CardTone::Attention;
    return {card(u"已确认收入"_s, moneyAt(sales, u"total_paid_amount"), {},
                 u"订单金额 "_s + moneyAt(sales, u"total_amount"), LinkTarget::Income),
            card(u"成交订单"_s, countText(countAt(sales, u"total_order_count")), u"单"_s,
                 u"已服务 %1 人"_s.arg(countAt(sales, u"total_people")), LinkTarget::Orders),
            profit,
            card(u"新增客户"_s, countText(countAt(overview, u"new_customers")), u"位"_s,
                 u"当前门店范围内新增客户"_s, LinkTarget::Orders),
            receivable};
}

QString periodLabel(const QString& period) {
    // A whole-string year-month match wins first. The day pattern matches only a prefix, so a full
    // timestamp also shortens to its month and day.
    static const QRegularExpression month(u"^(\\d{4})-(\\d{2})$"_s);
    static const QRegularExpression dayPattern(u"^(\\d{4})-(\\d{2}-\\d{2})"_s);
    if (const auto match = month.match(period); match.hasMatch())
        return QString::number(match.captured(2).toInt()) + u"月"_s;
    if (const auto match = dayPattern.match(period); match.hasMatch())
        return match.captured(2);
    // Any period matching neither pattern is shown unchanged.
    return period;
}

QList<TrendPoint> trendPoints(const QJsonObject& summary) {
    namespace json = core::json;
    const QJsonArray trend =
        json::toArray(json::toObject(summary.value(u"sales_performance"_s)).value(u"trend"_s));
    QList<TrendPoint> points;
    // Starts 14 back from the end: 20 entries start at index 6, and 5 entries start at 0.
    for (qsizetype i = std::max<qsizetype>(0, trend.size() - kTrendLength); i < trend.size(); ++i) {
        const QJsonObject entry = trend.at(i).toObject();
        points.append({periodLabel(json::firstText(entry, {u"period", u"month", u"date"})),
                       numberAt(entry, u"total_amount"), numberAt(entry, u"paid_amount")});
    }
    return points;
}

DepartureSummary departureSummary(const QJsonObject& summary, bool scattered) {
    namespace json = core::json;
    const QJsonObject operations = json::toObject(summary.value(u"operations"_s));
    const QJsonObject entry = json::toObject(
        operations.value(scattered ? u"scattered_departures"_s : u"team_departures"_s));
    DepartureSummary result;
    result.title = scattered ? u"散客计划出团"_s : u"团队团期出团"_s;
    result.travellers = countAt(entry, u"travellers");
    result.count = countAt(entry, u"count");
    result.earliest = json::firstText(entry, {u"earliest_date"});
    // A count of zero shows the placeholder even when an earliest date is present.
    if (result.earliest.isEmpty() || result.count == 0)
        result.earliest = u"暂无已确认出团"_s;
    return result;
}

QList<MatterEntry> matterEntries(const QJsonObject& summary) {
    const QJsonObject operations = core::json::toObject(summary.value(u"operations"_s));
    // There are always exactly three matters, in this order, and each keeps its count even when it
    // is zero.
    return {{u"逾期回款"_s, countAt(operations, u"overdue_receivables"), u"已超过约定回款日期"_s,
             LinkTarget::Receivables},
            {u"待审批事项"_s, countAt(operations, u"pending_approvals"),
             u"费用、请假、报账和业务审核"_s, LinkTarget::Approvals},
            {u"待退款订单"_s, countAt(operations, u"pending_refunds"),
             u"需同步客户与财务处理进度"_s, LinkTarget::Refunds}};
}

}  // namespace xianyue::workbench
