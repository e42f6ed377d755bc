/*
 * Builds the finance ledger page for one departure. A fixed head holds the product title, a fact
 * line, an accounting tag and three buttons; below it, a scrolling body that rebuild() empties and
 * refills from the departure's finance JSON. Finance arrives from DepartureActions::loadFinance
 * through loadInitially, refresh or markAccounted, is stored in m_departure.finance, and then
 * passes through readLedger and ledgerFigures into stat cards and two detail tables. m_busy keeps
 * refresh and accounting from overlapping. Each coroutine rechecks a QPointer after every await,
 * because the view may be destroyed while it waits.
 */
#include "client/tours/views/departure_ledger_view.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_actions.h"
#include "client/tours/departure_ledger.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "host/event_hub.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// Builds a detail table whose height is fixed to fit between two and eight rows: header height,
// plus rowHeight times the clamped row count, plus 4 pixels. With 0 rows it still reserves two
// rows for its empty text; with 20 rows it is sized for 8. Minimum and maximum heights are set to
// the same value, so the outer scroll area, not the table, grows with the content.
ui::DataTable* detailTable(QWidget* parent, const QList<ui::TableColumn>& columns,
                           const QList<ui::TableRow>& rows, const QString& name,
                           const QString& empty) {
    auto* model = new ui::TableRowsModel(parent);
    model->setColumns(columns);
    model->setRows(rows);
    auto* table = new ui::DataTable(parent);
    table->setModel(model);
    ui::applyColumnLayout(*table, columns);
    table->setAccessibleName(name);
    table->setEmptyText(empty);
    const int height = ui::theme::headerHeight +
                       ui::theme::rowHeight * int(std::clamp<qsizetype>(rows.size(), 2, 8)) + 4;
    table->setMinimumHeight(height);
    table->setMaximumHeight(height);
    return table;
}

// Formats ledger amounts in fen; the card texts, the m_cards entries and the table cells all go
// through it.
QString money(core::Fen fen) {
    return formatLedgerMoney(fen);
}

}  // namespace

// The head widgets are created once here; later rebuilds replace only m_body's contents, so the
// title, facts, tag and buttons keep their connections. The closing rebuild runs at once with
// whatever finance the record already carries; network loading is started separately through
// loadInitially.
DepartureLedgerView::DepartureLedgerView(core::WindowContext& context, DepartureRecord departure,
                                         DepartureActions& actions, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_departure(std::move(departure)),
      m_actions(actions),
      m_heading(new QLabel(this)),
      m_facts(new QLabel(this)),
      m_tag(new QLabel(this)) {
    setObjectName(u"departureLedger"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* top = new QFrame(this);
    top->setObjectName(u"ledgerHead"_s);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(20, 14, 20, 10);
    auto* titles = new QVBoxLayout;
    m_heading->setObjectName(u"pageTitle"_s);
    m_facts->setObjectName(u"pageDescription"_s);
    m_facts->setWordWrap(true);
    titles->addWidget(m_heading);
    titles->addWidget(m_facts);
    topLayout->addLayout(titles, 1);
    m_tag->setObjectName(u"statusTag"_s);
    topLayout->addWidget(m_tag, 0, Qt::AlignTop);
    auto* refreshButton = makeButton(top, u"刷新"_s);
    auto* claim = makeButton(top, u"成本报账"_s);
    m_account = makeButton(top, u"确认报账"_s, u"primary"_s);
    topLayout->addWidget(refreshButton, 0, Qt::AlignTop);
    topLayout->addWidget(claim, 0, Qt::AlignTop);
    topLayout->addWidget(m_account, 0, Qt::AlignTop);
    outer->addWidget(top);
    connect(refreshButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(m_account, &QPushButton::clicked, this, [this] { markAccounted(); });
    connect(claim, &QPushButton::clicked, this, [this] {
        // Cost claims are a later part of the tour area; until then the button says so.
        ui::toastInfo(this, u"「%1」将在后续版本开放"_s.arg(u"成本报账"_s));
    });

    // Everything that rebuild() creates is parented to the scroll area's content widget, which it
    // reaches as m_body's parent widget.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(u"经营账明细"_s);
    auto* content = new QWidget(scroll);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(20, 8, 20, 16);
    m_body->setSpacing(14);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The listener is registered only when the context provides an event hub; the returned id is
    // kept in m_claimListener.
    if (host::EventHub* events = context.events()) {
        m_claimListener = events->listen(
            context.label(), core::windowEventName(u"cost-claim:updated"), this,
            [this](const host::HostEvent& event) {
                const QJsonObject payload = event.payload.toObject();
                // The departure id is read under departureID first and falls back to departure_id
                // when that value is missing or not a string. Events for other departures are
                // ignored, and the matching refresh shows no toast.
                const QString id = payload.value(u"departureID"_s)
                                       .toString(payload.value(u"departure_id"_s).toString());
                if (id == m_departure.id)
                    refresh(false);
            });
    }
    rebuild();
}

// Replaces the record but keeps the current finance when the incoming record carries none, so a
// plain record update does not blank a loaded ledger. A record that does carry finance replaces
// it.
void DepartureLedgerView::showDeparture(const DepartureRecord& departure) {
    const std::optional<QJsonObject> finance =
        departure.finance ? departure.finance : m_departure.finance;
    m_departure = departure;
    m_departure.finance = finance;
    rebuild();
}

// Returns the formatted amount stored by the last rebuild, or an empty string for a label that was
// not shown, such as 审结利润 on an unsettled ledger.
QString DepartureLedgerView::cardValue(const QString& label) const {
    return m_cards.value(label);
}

// Returns the fact line under the title (dates, statuses, seats), not the product title itself.
QString DepartureLedgerView::headingText() const {
    return m_facts->text();
}

bool DepartureLedgerView::showsZeroBanner() const {
    return m_zeroBanner;
}

// Discards the previous body and recreates it from m_departure. It also resets m_cards and
// m_zeroBanner, so the accessors reflect only the current build.
void DepartureLedgerView::rebuild() {
    // Deferring deletion keeps each widget alive until control returns to the event loop, in case
    // rebuild was reached from one of that widget's own signals, such as the 刷新经营账 button.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_cards.clear();
    m_zeroBanner = false;
    QWidget* content = m_body->parentWidget();
    m_heading->setText(orDash(m_departure.productName));
    // The accounting status prefers the finance summary. It falls back to the record's own field
    // when no finance is loaded or the summary value is empty.
    const QString accounting = m_departure.finance
                                   ? readLedger(*m_departure.finance).summary.accountingStatus
                                   : m_departure.accountingStatus;
    const QString shownAccounting =
        accounting.isEmpty() ? m_departure.accountingStatus : accounting;
    m_tag->setText(ledgerAccountingLabel(shownAccounting));
    m_tag->setProperty("tone", ledgerAccountingTone(shownAccounting));
    // Unpolishing and repolishing makes the style sheet re-read the dynamic tone property; without
    // it the tag keeps its previous look.
    m_tag->style()->unpolish(m_tag);
    m_tag->style()->polish(m_tag);
    // 确认报账 stays visible for every status except accounted and settled, including an empty one.
    m_account->setVisible(shownAccounting != u"accounted" && shownAccounting != u"settled");

    // Without finance, the fact line shows only the record's two dates and the body shows a
    // placeholder card with its own refresh button; every other section is skipped.
    if (!m_departure.finance) {
        m_facts->setText(m_departure.departureDate + u" 至 "_s + m_departure.returnDate);
        auto* empty = new QFrame(content);
        empty->setObjectName(u"card"_s);
        auto* layout = new QVBoxLayout(empty);
        auto* text = new QLabel(u"暂无经营账数据"_s, empty);
        text->setAlignment(Qt::AlignCenter);
        auto* again = makeButton(empty, u"刷新经营账"_s);
        layout->addWidget(text);
        layout->addWidget(again, 0, Qt::AlignCenter);
        connect(again, &QPushButton::clicked, this, [this] { refresh(); });
        m_body->addWidget(empty);
        m_body->addStretch(1);
        return;
    }
    const DepartureLedger ledger = readLedger(*m_departure.finance);
    const LedgerSummary& s = ledger.summary;
    // Facts are added only when present, except the accounting status, which always appears. Seats
    // appear when either count is non-zero, so 3 booked of 0 planned shows 报名：3/0.
    QStringList facts;
    if (!s.departureDate.isEmpty())
        facts.append(u"出发："_s + s.departureDate);
    if (!s.returnDate.isEmpty())
        facts.append(u"返程："_s + s.returnDate);
    if (!s.status.isEmpty())
        facts.append(u"状态："_s + ledgerStatusLabel(s.status));
    facts.append(u"核算状态："_s + ledgerAccountingLabel(s.accountingStatus));
    if (s.bookedSeats != 0 || s.totalSeats != 0)
        facts.append(u"报名："_s + QString::number(s.bookedSeats) + u'/' +
                     QString::number(s.totalSeats));
    // A settled ledger adds the settlement time in Shanghai time and the settler, with a dash when
    // the settler is empty.
    if (isSettled(s)) {
        facts.append(u"审结时间："_s + core::formatShanghaiDateTime(s.settledAt));
        facts.append(u"审结人："_s + orDash(s.settledBy));
    }
    m_facts->setText(facts.join(u" · "_s));
    // When the summary has a product name, it overrides the record's name set above.
    if (!s.productName.isEmpty())
        m_heading->setText(s.productName);

    const LedgerFigures f = ledgerFigures(ledger);
    // The banner shows when ledgerFigures reports an all-zero ledger; m_zeroBanner records this
    // for showsZeroBanner.
    if (f.showsZeroBanner) {
        m_zeroBanner = true;
        auto* banner =
            new QLabel(u"当前团期尚未关联订单、应付或确认支出，经营账按零值展示。"_s, content);
        banner->setObjectName(u"infoBanner"_s);
        banner->setWordWrap(true);
        m_body->addWidget(banner);
    }
    // Cards that do not give a tone use Info.
    struct Card {
        QString label;
        core::Fen value;
        QString foot;
        ui::Tone tone = ui::Tone::Info;
    };
    // Adds a titled three-column grid of stat cards. Card i goes to row i/3, column i%3, so the
    // six cost cards fill two full rows and the fourth one starts row 1. Each card's formatted
    // value is also recorded in m_cards under its label.
    const auto section = [&](const QString& title, const QList<Card>& cards) {
        auto* heading = new QLabel(title, content);
        heading->setObjectName(u"sectionTitle"_s);
        m_body->addWidget(heading);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        for (int i = 0; i < cards.size(); ++i) {
            auto* card = new ui::StatCard(content);
            card->setContent(cards[i].label, money(cards[i].value), cards[i].foot, QString());
            card->setTone(cards[i].tone);
            grid->addWidget(card, i / 3, i % 3);
            m_cards.insert(cards[i].label, money(cards[i].value));
        }
        m_body->addLayout(grid);
    };
    section(u"收入概览"_s,
            {{u"订单应收"_s, f.receivable, u"已扣除优惠 "_s + money(f.couponDiscount)},
             {u"已收款"_s, f.paid, u"订单实际回款"_s, ui::Tone::Success},
             {u"未收款"_s, f.unpaid, u"订单应收减已收款"_s, ui::Tone::Warn}});
    section(u"成本概览"_s,
            {{u"订单结算成本"_s, f.settlementCost, u"全部订单的结算成本"_s},
             {u"额外成本"_s, f.extraCost, u"地接、车辆及其他成本"_s},
             {u"预计总成本"_s, f.estimatedCost, u"订单结算成本加额外成本"_s},
             {u"已支出成本"_s, f.actualCost, u"已付款及已确认支出"_s, ui::Tone::Success},
             {u"预计待支出"_s, f.pendingSpend, u"预计总成本减已支出成本"_s, ui::Tone::Warn},
             {u"待付成本"_s, f.outstandingPayable, u"已确认应付但尚未付款"_s, ui::Tone::Warn}});
    // Profit cards turn Danger when negative: an expectedProfit of -500 fen shows Danger, while 0
    // shows Success. 审结利润 is appended only when the figures carry a settled profit, which gives a
    // third card on the same row.
    QList<Card> profit{{u"预计利润"_s, f.expectedProfit, u"订单应收减预计总成本"_s,
                        f.expectedProfit < 0 ? ui::Tone::Danger : ui::Tone::Success},
                       {u"当前收支结余"_s, f.currentBalance, u"已收款减已支出成本"_s,
                        f.currentBalance < 0 ? ui::Tone::Danger : ui::Tone::Info}};
    if (f.settledProfit)
        profit.append({u"审结利润"_s, *f.settledProfit, u"审结后的最终利润"_s, ui::Tone::Vip});
    section(u"利润概览"_s, profit);

    // Adds a row with a section title, a hint beside it and a trailing stretch, used above each
    // detail table.
    const auto tableHeading = [&](const QString& title, const QString& hint) {
        auto* row = new QHBoxLayout;
        auto* heading = new QLabel(title, content);
        heading->setObjectName(u"sectionTitle"_s);
        auto* note = new QLabel(hint, content);
        note->setObjectName(u"hint"_s);
        row->addWidget(heading);
        row->addWidget(note);
        row->addStretch(1);
        m_body->addLayout(row);
    };
    tableHeading(u"收入明细"_s, u"订单金额、实际回款和确认收入"_s);
    QList<ui::TableRow> incomeRows;
    // Income rows are keyed by order id. Their twelve cells must stay in the same order as the
    // twelve income columns passed below.
    for (const LedgerIncomeRow& r : ledger.income) {
        incomeRows.append({r.orderId,
                           {{orDash(r.orderNo), {}, {}, true},
                            {orDash(r.customerName)},
                            {orDash(r.orderDate)},
                            {incomeStatusLabel(r.status)},
                            {orDash(r.priceDescription)},
                            {money(r.originalAmount)},
                            {money(r.couponDiscount)},
                            {money(r.totalAmount)},
                            {money(r.paidAmount)},
                            {money(r.confirmedIncome)},
                            {money(r.pendingIncome)},
                            {money(r.unpaidAmount)}}});
    }
    m_body->addWidget(detailTable(content,
                                  {{u"orderNo"_s, u"订单号"_s, Qt::AlignLeft, 138},
                                   {u"customer"_s, u"客户姓名"_s, Qt::AlignLeft, 96},
                                   {u"date"_s, u"下单日期"_s, Qt::AlignLeft, 108},
                                   {u"status"_s, u"订单状态"_s, Qt::AlignLeft, 96},
                                   {u"price"_s, u"价格说明"_s, Qt::AlignLeft, 100},
                                   {u"original"_s, u"券前金额"_s, Qt::AlignRight, 100},
                                   {u"coupon"_s, u"优惠券优惠"_s, Qt::AlignRight, 100},
                                   {u"total"_s, u"订单金额"_s, Qt::AlignRight, 100},
                                   {u"paid"_s, u"已收金额"_s, Qt::AlignRight, 100},
                                   {u"confirmed"_s, u"确认收入"_s, Qt::AlignRight, 100},
                                   {u"pending"_s, u"待确认收入"_s, Qt::AlignRight, 100},
                                   {u"unpaid"_s, u"未回款金额"_s, Qt::AlignRight, 100}},
                                  incomeRows, u"收入明细"_s, u"暂无收入明细"_s));
    tableHeading(u"实际成本明细"_s, u"按付款分类汇总实际支出"_s);
    QList<ui::TableRow> costRows;
    // Cost rows are keyed by cost id, and their five cells follow the order of the five cost
    // columns below.
    for (const LedgerCostRow& r : ledger.costs) {
        costRows.append({r.costId,
                         {{costTypeLabel(r.costType), {}, {}, true},
                          {orDash(r.counterparty)},
                          {money(r.payableAmount)},
                          {money(r.confirmedExpense)},
                          {orDash(r.remark)}}});
    }
    m_body->addWidget(detailTable(content,
                                  {{u"type"_s, u"成本类型"_s, Qt::AlignLeft, 120},
                                   {u"counterparty"_s, u"对手方"_s, Qt::AlignLeft, 180},
                                   {u"payable"_s, u"应付金额"_s, Qt::AlignRight, 110},
                                   {u"expense"_s, u"实际支出"_s, Qt::AlignRight, 110},
                                   {u"remark"_s, u"备注"_s, Qt::AlignLeft, 200}},
                                  costRows, u"实际成本明细"_s, u"暂无实际成本明细"_s));
    // The trailing stretch keeps the sections at the top when they are shorter than the scroll
    // area.
    m_body->addStretch(1);
}

// A call made while another load or accounting action is running returns at once, without any
// toast. After the await, the QPointer check skips all member access if the view was destroyed,
// and only then is m_busy cleared. A failed load keeps the previous finance and layout. announce
// controls only the toasts, so the cost-claim listener and markAccounted refresh silently.
QCoro::Task<void> DepartureLedgerView::refresh(bool announce) {
    if (m_busy)
        co_return;
    QPointer<DepartureLedgerView> self(this);
    m_busy = true;
    QString failure;
    QJsonObject finance;
    try {
        auto awaited = co_await m_actions.loadFinance(m_departure.id);
        finance = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        // An error with a blank message is shown with a generic refresh-failure text.
        failure = error.message().trimmed().isEmpty() ? u"刷新团期经营账失败"_s : error.message();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty()) {
        if (announce)
            ui::toastError(this, failure);
        co_return;
    }
    m_departure.finance = finance;
    rebuild();
    if (announce)
        ui::toastSuccess(this, u"团期经营账已刷新"_s);
}

// The first load sets m_busy without checking it, so refresh and accounting clicks are ignored
// until it finishes. Success is silent; only a failure is toasted, with a generic load-failure
// text when the message is blank.
QCoro::Task<void> DepartureLedgerView::loadInitially() {
    QPointer<DepartureLedgerView> self(this);
    m_busy = true;
    try {
        const QJsonObject finance = co_await m_actions.loadFinance(m_departure.id);
        if (!self)
            co_return;
        m_departure.finance = finance;
        rebuild();
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().trimmed().isEmpty() ? u"加载团期经营账失败"_s
                                                                     : error.message());
    }
    if (self)
        m_busy = false;
}

// Asks for confirmation, marks the departure accounted through DepartureActions, adopts the
// returned record and reloads finance silently before rebuilding, so the tag and the hidden 确认报账
// button show the new status. m_busy is checked before the confirm box but set only after the user
// confirms.
QCoro::Task<void> DepartureLedgerView::markAccounted() {
    if (m_busy)
        co_return;
    QPointer<DepartureLedgerView> self(this);
    ui::ConfirmOptions options;
    options.title = u"确认报账"_s;
    options.message = u"确认将“%1”标记为已报账吗？"_s.arg(m_departure.productName);
    options.confirmText = u"确认报账"_s;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    m_busy = true;
    QString failure;
    DepartureRecord updated;
    try {
        auto awaited = co_await m_actions.markAccounted(m_departure.id);
        updated = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"团期报账失败"_s : error.message();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    // The returned record replaces the whole local record, including its finance. refresh(false)
    // then reloads finance; if that reload fails, no toast appears and the rebuild below uses the
    // finance the returned record carried.
    m_departure = updated;
    co_await refresh(false);
    if (!self)
        co_return;
    // This rebuild runs even after a successful refresh has already rebuilt, so the page reflects
    // the returned record also when the reload failed. departureChanged then passes the updated
    // record on.
    rebuild();
    ui::toastSuccess(this, u"团期已报账"_s);
    Q_EMIT departureChanged(m_departure);
}

}  // namespace xianyue::tours::views
