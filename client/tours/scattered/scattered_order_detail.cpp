/*
 * Shows one scattered-tour plan as a tabbed order detail. The first tab is built from m_plan: a
 * scroll area holding a three-column grid of order facts, a finance-confirmation tag, a full-width
 * remark row, and a read-only table of tourists. setPlan rebuilds only that first tab. Tabs a host
 * added through tabs() stay where they are, and the tab the user had selected stays selected.
 */
#include "client/tours/scattered/scattered_order_detail.h"

#include "client/tours/views/form_parts.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::scattered {
namespace {

using views::infoPair;
using views::orDash;

// The object name and the "tone" property are what styling can key on; the tone strings come from
// financeConfirmationTone.
QLabel* tagLabel(QWidget* parent, const QString& text, const QString& tone) {
    auto* tag = new QLabel(text, parent);
    tag->setObjectName(u"statusTag"_s);
    tag->setProperty("tone", tone);
    return tag;
}

// Shows the ID card, or a dash when it is empty, and adds the passport on a second line only when
// one is set. A tourist with only a passport therefore shows a dash followed by the passport line.
QString identity(const Tourist& tourist) {
    QString text = orDash(tourist.idCard);
    if (!tourist.passport.isEmpty())
        text += u"\n护照："_s + tourist.passport;
    return text;
}

}  // namespace

ScatteredTourOrderDetail::ScatteredTourOrderDetail(const ScatteredPlan& plan, QWidget* parent)
    : QWidget(parent), m_plan(plan) {
    setObjectName(u"scatteredTourOrderDetail"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(u"订单详情"_s);
    layout->addWidget(m_tabs);
    m_tabs->addTab(buildOrderTab(), u"订单信息"_s);
}

// The selected index is saved before the first tab is removed, because removeTab shifts the
// indexes of the host's tabs. If a host tab at index 1 was selected, restoring index 1 after the
// insert selects it again. deleteLater waits for control to return to the event loop before
// destroying the old page, so a caller still inside it is not cut off.
void ScatteredTourOrderDetail::setPlan(const ScatteredPlan& plan) {
    m_plan = plan;
    const int current = m_tabs->currentIndex();
    QWidget* old = m_tabs->widget(0);
    m_tabs->removeTab(0);
    old->deleteLater();
    m_tabs->insertTab(0, buildOrderTab(), u"订单信息"_s);
    m_tabs->setCurrentIndex(current);
}

QWidget* ScatteredTourOrderDetail::buildOrderTab() {
    // The order and its people scroll inside the tab, so the window keeps its size.
    auto* scroll = new QScrollArea(m_tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    layout->addLayout(grid);
    const ScatteredPlan& plan = m_plan;
    // Older records without created_at fall back to the order date.
    QString created = plan.createdAt.isEmpty() ? plan.orderDate : plan.createdAt;
    // With no destination, the route is just the product name. Otherwise it reads "product /
    // destination".
    const QString route = plan.destination.isEmpty()
                              ? plan.productName
                              : plan.productName + u" / "_s + plan.destination;
    const QList<std::pair<QString, QString>> pairs = {
        {u"订单号"_s, plan.orderNo},
        {u"下单时间"_s, created.isEmpty() ? u"-"_s : detailTime(created)},
        {u"订单状态"_s, orderStatusLabel(plan.status)},
        {u"下单客户"_s, plan.customerName.isEmpty() ? plan.contactPerson : plan.customerName},
        {u"联系人"_s, plan.contactPerson},
        {u"联系电话"_s, plan.contactPhone},
        {u"线路与目的地"_s, route},
        {u"出行日期"_s, plan.departureDate},
        {u"返程日期"_s, plan.returnDate},
        {u"订单金额"_s, planMoney(plan.totalAmount)},
        {u"订单结算价"_s, planMoney(plan.costAmount)},
        {u"订单成本价"_s, planMoney(plan.orderCostPrice())},
        {u"财务确认收款"_s, planMoney(plan.confirmedPaymentAmount)}};
    // The cells fill row by row, three per row: cell n goes to row n / 3 and column n % 3. The
    // thirteen pairs fill rows 0–3 and row 4, column 0.
    int index = 0;
    for (const auto& [label, value] : pairs) {
        grid->addWidget(infoPair(page, label, value), index / 3, index % 3);
        ++index;
    }
    auto* finance = new QWidget(page);
    auto* financeLayout = new QVBoxLayout(finance);
    financeLayout->setContentsMargins(0, 0, 0, 0);
    financeLayout->setSpacing(2);
    auto* financeName = new QLabel(u"财务确认状态"_s, finance);
    financeName->setObjectName(u"hint"_s);
    financeLayout->addWidget(financeName);
    financeLayout->addWidget(
        tagLabel(finance, financeConfirmationLabel(plan), financeConfirmationTone(plan)), 0,
        Qt::AlignLeft);
    // After the pairs, index is 13, so the finance cell lands at row 4, column 1.
    grid->addWidget(finance, index / 3, index % 3);
    ++index;
    // Rounds up to the first row with no cells: index 14 gives (14 + 2) / 3 = 5. The remark then
    // spans all three columns of that row.
    const int remarkRow = (index + 2) / 3;
    grid->addWidget(infoPair(page, u"订单备注"_s, plan.remark), remarkRow, 0, 1, 3);

    auto* heading = new QLabel(u"报名人信息（%1 人）"_s.arg(plan.tourists.size()), page);
    heading->setObjectName(u"sectionTitle"_s);
    layout->addWidget(heading);
    if (plan.tourists.isEmpty()) {
        auto* empty = new QLabel(u"暂无游客信息"_s, page);
        empty->setObjectName(u"hint"_s);
        layout->addWidget(empty);
    } else {
        // One row per tourist and six fixed columns; the cells below must stay in the same order
        // as the header labels.
        auto* table = new QTableWidget(int(plan.tourists.size()), 6, page);
        table->setAccessibleName(u"报名人信息"_s);
        table->setHorizontalHeaderLabels(
            {u"姓名"_s, u"性别"_s, u"类型"_s, u"联系电话"_s, u"证件信息"_s, u"游客备注"_s});
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->horizontalHeader()->setStretchLastSection(true);
        for (int row = 0; row < plan.tourists.size(); ++row) {
            const Tourist& tourist = plan.tourists.at(row);
            const QStringList cells = {
                orDash(tourist.name),  genderLabel(tourist.gender), touristTypeLabel(tourist.type),
                orDash(tourist.phone), identity(tourist),           orDash(tourist.remark)};
            for (int column = 0; column < cells.size(); ++column)
                table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        }
        table->horizontalHeader()->setMinimumSectionSize(72);
        table->resizeColumnsToContents();
        table->resizeRowsToContents();
        // Grows by 36 pixels per tourist on a 40-pixel base, capped at 360. Three tourists give
        // 148; nine would give 364, so the cap of 360 applies.
        table->setMinimumHeight(std::min(360, 40 + 36 * int(plan.tourists.size())));
        layout->addWidget(table);
    }
    // The stretch takes the leftover height, so a short page stays at the top of the scroll area.
    layout->addStretch(1);
    return scroll;
}

}  // namespace xianyue::tours::scattered
