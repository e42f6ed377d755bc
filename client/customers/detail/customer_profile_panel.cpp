/*
 * Builds the customer portrait tab as a column of titled section cards, and rebuilds the whole
 * column on each setPortrait call. setPortrait takes computed figures from the CustomerPortrait
 * and base details from the raw customer JSON, through normalizeCustomer. Each section becomes a
 * value grid, a row of stat cards, a text list or a chart. The helpers parent their widgets to the
 * current content widget, and emptyOr and textList put a hint label in place of empty data.
 * Figures whose PortraitFigure is flagged derived carry the estimate suffix on their value or
 * section title.
 */
#include "client/customers/detail/customer_profile_panel.h"

#include "client/core/common/json_read.h"
#include "client/customers/customer_record.h"
#include "client/customers/detail/customer_detail_rules.h"
#include "client/orders/detail/detail_widgets.h"
#include "client/ui/stat_card.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;
using orders::detail::LabelledValue;
using orders::detail::plainLabel;

namespace {

// Adds the estimate suffix in full-width parentheses only when the figure is derived, so one
// helper serves both values and section titles.
template <class T>
QString marked(const QString& text, const PortraitFigure<T>& figure) {
    return figure.derived ? text + u"（估算）"_s : text;
}

// Gives every chart the same finish: legend at the bottom, small margins, square corners and
// antialiasing. The 220-pixel minimum height keeps charts readable in the column, and the section
// title becomes the accessible name.
QChartView* chartView(QChart* chart, const QString& name, QWidget* parent) {
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(220);
    view->setAccessibleName(name);
    return view;
}

// Plots the spending or the score of each point at x = 0, 1, 2, …. The month labels come from a
// category axis that the series is never attached to.
QWidget* trendChart(const QList<PortraitTrendPoint>& points, bool spending, QWidget* parent,
                    const QString& name) {
    auto* chart = new QChart;
    auto* series = new QLineSeries;
    series->setName(spending ? u"消费金额"_s : u"价值评分"_s);
    QStringList months;
    // Starts at 1, so an all-zero or empty series still gets the range 0 to 1.15. Otherwise the
    // axis ends 15% above the peak: a top of 2000 gives 0 to 2300.
    double top = 1;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double value = spending ? points.at(i).spending : points.at(i).score;
        series->append(double(i), value);
        months.append(points.at(i).month);
        top = std::max(top, value);
    }
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(months);
    auto* y = new QValueAxis;
    y->setRange(0, top * 1.15);
    y->setLabelFormat(u"%.0f"_s);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // This invisible axis lines the points up with the month bands. With 3 points its range is
    // -0.5 to 2.5, so x = 0, 1 and 2 sit in the middle of the three categories.
    auto* hidden = new QValueAxis;
    hidden->setRange(-0.5, double(points.size()) - 0.5);
    hidden->setVisible(false);
    chart->addAxis(hidden, Qt::AlignTop);
    series->attachAxis(hidden);
    chart->legend()->hide();
    return chartView(chart, name, parent);
}

// The label shows the percent to two decimals, but the slice weight is at least 0.01. A share of 0
// therefore still draws a sliver, labelled 0.00%.
QWidget* pieChart(const QList<PortraitShare>& shares, QWidget* parent, const QString& name) {
    auto* chart = new QChart;
    auto* series = new QPieSeries;
    for (const PortraitShare& share : shares)
        series->append(u"%1 %2%"_s.arg(share.label).arg(share.percent, 0, 'f', 2),
                       std::max(0.01, share.percent));
    chart->addSeries(series);
    return chartView(chart, name, parent);
}

// The y axis is fixed at 0 to 100 because the values are percentages, not scaled to the data.
QWidget* barChart(const QList<PortraitShare>& shares, QWidget* parent, const QString& name) {
    auto* chart = new QChart;
    auto* set = new QBarSet(u"占比 %"_s);
    QStringList labels;
    for (const PortraitShare& share : shares) {
        *set << share.percent;
        labels << share.label;
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    auto* y = new QValueAxis;
    y->setRange(0, 100);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->hide();
    return chartView(chart, name, parent);
}

// build runs only when there is data, so no chart is created for an empty section.
QWidget* emptyOr(bool empty, const QString& emptyText, QWidget* parent,
                 const std::function<QWidget*()>& build) {
    return empty ? plainLabel(emptyText, u"orderDetailHint"_s, parent) : build();
}

// sectionCard writes the card's body layout into body, and the content is then added to that
// layout.
QFrame* section(const QString& title, QWidget* parent, QWidget* content) {
    QVBoxLayout* body = nullptr;
    QFrame* card = orders::detail::sectionCard(title, parent, &body);
    body->addWidget(content);
    return card;
}

// Puts all lines into one word-wrapped label, one per line.
QWidget* textList(const QStringList& lines, const QString& emptyText, QWidget* parent) {
    if (lines.isEmpty())
        return plainLabel(emptyText, u"orderDetailHint"_s, parent);
    auto* label = plainLabel(lines.join(u'\n'), u"orderDetailValue"_s, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Zero margins keep the content flush with the tab. The layout holds only the current content
// widget.
CustomerProfilePanel::CustomerProfilePanel(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Replaces every section instead of updating them. The previous content widget is only scheduled
// for deletion, so it goes once control returns to the event loop.
void CustomerProfilePanel::setPortrait(const CustomerPortrait& p, const QJsonObject& customer,
                                       QDate today) {
    if (content_)
        content_->deleteLater();
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    layout_->addWidget(content_);

    const CustomerRecord record = normalizeCustomer(customer);
    column->addWidget(
        section(u"用户画像"_s, content_,
                orders::detail::valueGrid(
                    {{u"客户状态"_s, p.statusText.isEmpty() ? u"-"_s : p.statusText},
                     {u"近 12 个月消费频次："_s, marked(p.frequencyText.value, p.frequencyText)},
                     {u"客户等级"_s, marked(p.level.value, p.level)}},
                    content_)));
    // An explicit positive age wins. A missing, zero or negative age falls back to one computed
    // from the birthday as of today.
    const int age = int(json::firstNumber(customer, {u"age"}).value_or(0));
    column->addWidget(
        section(u"客户基础信息"_s, content_,
                orders::detail::valueGrid(
                    {{u"姓名"_s, record.customerName},
                     {u"电话"_s, record.phone.isEmpty() ? u"-"_s : record.phone},
                     {u"性别"_s, genderLabel(record.gender)},
                     {u"生日"_s, record.birthday.isEmpty() ? u"-"_s : record.birthday},
                     {u"年龄"_s,
                      age > 0 ? QString::number(age) + u" 岁"_s : ageText(record.birthday, today)},
                     {u"来源"_s, record.source.isEmpty() ? u"-"_s : record.source},
                     {u"所属门店"_s, record.storeName.isEmpty() ? u"-"_s : record.storeName},
                     {u"分组"_s, record.categoryName.isEmpty() ? u"-"_s : record.categoryName}},
                    content_, 4)));

    auto* cards = new QWidget(content_);
    auto* cardRow = new QGridLayout(cards);
    cardRow->setContentsMargins(0, 0, 0, 0);
    // Each card holds a title, a value, a caption and a caption value. The date captions keep the
    // first 10 characters of the stored text, and the last two cards have no caption.
    const QList<std::array<QString, 4>> values{
        {u"累计消费"_s, wholeYuan(p.totalSpent), u"最近消费："_s,
         p.lastPurchaseDate.isEmpty() ? u"-"_s : p.lastPurchaseDate.left(10)},
        {u"订单数量"_s, marked(QString::number(p.orderCount.value) + u" 单"_s, p.orderCount),
         u"最近互动："_s,
         p.lastInteractionDate.isEmpty() ? u"-"_s : p.lastInteractionDate.left(10)},
        {u"平均客单价"_s, marked(wholeYuan(p.averageOrderAmount.value), p.averageOrderAmount),
         QString(), QString()},
        {u"客户价值评分"_s, marked(QString::number(p.score.value), p.score), QString(), QString()}};
    // The cards share grid row 0, one column each.
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto* card = new ui::StatCard(cards);
        card->setContent(values[i][0], values[i][1], values[i][2], values[i][3]);
        cardRow->addWidget(card, 0, int(i));
    }
    column->addWidget(section(u"客户价值概览"_s, content_, cards));

    // Two conditions gate the trend charts. With totalSpent 0 and server-given points, noSpending
    // is true and trendEmpty is false. The spending chart then shows its hint while the value
    // chart is still drawn. If the trend is derived, both charts show hints.
    const bool noSpending = p.totalSpent <= 0 && !p.valueTrend.derived;
    const bool trendEmpty =
        p.valueTrend.value.isEmpty() || (p.valueTrend.derived && p.totalSpent <= 0);
    column->addWidget(section(
        marked(u"消费趋势"_s, p.valueTrend), content_,
        emptyOr(trendEmpty || noSpending, u"暂无消费趋势数据"_s, content_,
                [&] { return trendChart(p.valueTrend.value, true, content_, u"消费趋势"_s); })));
    // Gives one line per destination with its count, then a season line when a season is known.
    QStringList preference;
    for (const PortraitDestination& destination : p.destinations.value)
        preference << u"%1（%2）"_s.arg(destination.name).arg(destination.count);
    if (!p.season.value.isEmpty())
        preference << u"出行季节：%1"_s.arg(p.season.value);
    column->addWidget(section(marked(u"出行偏好"_s, p.destinations), content_,
                              textList(preference, u"暂无出行偏好数据"_s, content_)));
    column->addWidget(section(marked(u"价值变化趋势"_s, p.valueTrend), content_,
                              emptyOr(trendEmpty, u"暂无价值变化数据"_s, content_, [&] {
                                  return trendChart(p.valueTrend.value, false, content_,
                                                    u"价值变化趋势"_s);
                              })));
    column->addWidget(section(
        marked(u"产品类型分布"_s, p.productTypes), content_,
        emptyOr(p.productTypes.value.isEmpty(), u"暂无产品类型数据"_s, content_,
                [&] { return pieChart(p.productTypes.value, content_, u"产品类型分布"_s); })));
    // Unlike the product pie, the bracket chart is also hidden when nothing was spent, even if
    // shares exist.
    column->addWidget(section(
        marked(u"消费金额分布"_s, p.amountBrackets), content_,
        emptyOr(p.amountBrackets.value.isEmpty() || p.totalSpent <= 0, u"暂无消费金额数据"_s,
                content_,
                [&] { return barChart(p.amountBrackets.value, content_, u"消费金额分布"_s); })));
    // Each purchase line shows date, product and amount, each read from the first key present. The
    // date is cut to 10 characters, and a missing product shows '-'. A missing amount counts as 0.
    QStringList purchases;
    for (const QJsonValue& value : p.purchaseHistory) {
        const QJsonObject item = value.toObject();
        purchases << u"%1  %2  %3"_s.arg(
            json::firstText(item, {u"order_date", u"created_at", u"purchase_date"}).left(10),
            json::firstText(item, {u"product_name", u"route_name", u"title", u"destination"},
                            u"-"_s),
            wholeYuan(json::firstNumber(item, {u"amount", u"total_amount"}).value_or(0)));
    }
    column->addWidget(
        section(u"购买记录"_s, content_, textList(purchases, u"暂无购买记录"_s, content_)));
    const CustomerPortrait::Coupons& c = p.coupons.value;
    column->addWidget(section(marked(u"优惠券使用情况"_s, p.coupons), content_,
                              orders::detail::valueGrid({{u"总数"_s, QString::number(c.total)},
                                                         {u"已使用"_s, QString::number(c.used)},
                                                         {u"未使用"_s, QString::number(c.unused)},
                                                         {u"已过期"_s, QString::number(c.expired)},
                                                         {u"累计优惠"_s, wholeYuan(c.discount)}},
                                                        content_, 5)));
    // Tag names are preferred, and raw tag ids are shown only when there are no names. All tags
    // are joined into a single line.
    QStringList tags = record.tagNames.isEmpty() ? record.tagIds : record.tagNames;
    column->addWidget(
        section(u"客户标签"_s, content_,
                textList(tags.isEmpty() ? QStringList() : QStringList{tags.join(u"、"_s)},
                         u"暂无客户标签"_s, content_)));
    QStringList interactions;
    for (const PortraitChannel& channel : p.interactions.value)
        interactions << u"%1：%2 次"_s.arg(channel.channel).arg(channel.count);
    column->addWidget(section(marked(u"互动记录"_s, p.interactions), content_,
                              textList(interactions, u"暂无互动记录"_s, content_)));
    // Every summary entry except records becomes one "key: value" line, in the object's key order.
    // A value with no text form shows '-'.
    QStringList analysis;
    for (auto it = p.activitySummary.begin(); it != p.activitySummary.end(); ++it) {
        if (it.key() != u"records")
            analysis << u"%1：%2"_s.arg(it.key(), json::toText(it.value()).value_or(u"-"_s));
    }
    column->addWidget(
        section(u"活动参与分析"_s, content_, textList(analysis, u"暂无活动参与数据"_s, content_)));
    // Shows the coupon name, or '-', and the issue date cut to 10 characters.
    QStringList couponRecords;
    for (const QJsonValue& value : p.couponRecords) {
        const QJsonObject item = value.toObject();
        couponRecords << u"%1  %2"_s.arg(
            json::firstText(item, {u"coupon_name", u"item_name", u"name"}, u"-"_s),
            json::firstText(item, {u"issued_at", u"created_at"}).left(10));
    }
    column->addWidget(section(u"优惠券获取记录"_s, content_,
                              textList(couponRecords, u"暂无优惠券获取记录"_s, content_)));
    QStringList activities;
    for (const QJsonValue& value : p.activityRecords) {
        const QJsonObject item = value.toObject();
        activities << u"%1  %2"_s.arg(json::firstText(item, {u"name", u"activity_name"}, u"-"_s),
                                      json::firstText(item, {u"status", u"status_text"}));
    }
    column->addWidget(section(u"活动参与记录"_s, content_,
                              textList(activities, u"暂无活动参与记录"_s, content_)));
}

}  // namespace xianyue::customers
