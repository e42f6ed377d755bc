/*
 * Shows one order as a receipt preview, order and money cards, a tabbed card and a remarks card.
 * The tabs cover tourists, coupon, payments, fee packages, refunds and final settlement. load
 * fetches the order and its enterprise data through loadOrderDetail. showDetail then rebuilds
 * every card from m_detail by swapping the content hosts' children, and refills the tables and tab
 * counts. Each load carries a ticket so only the latest answer is applied. The settlement panel is
 * created the first time its tab opens. Heading actions open the settlement tab, print a receipt
 * that stamps the print time into the preview, or open online collection.
 */
#include "client/orders/detail/order_detail_panel.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/enterprise/receipt_composer.h"
#include "client/enterprise/receipt_printing.h"
#include "client/enterprise/receipt_settings.h"
#include "client/orders/detail/detail_widgets.h"
#include "client/orders/detail/order_detail_format.h"
#include "client/orders/detail/order_detail_requests.h"
#include "client/orders/detail/order_receipt.h"
#include "client/orders/detail/order_settlement_panel.h"
#include "client/orders/payment/order_online_payment_window.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace json = core::json;

namespace {

// Tab values; with kSettlementTab they fix the order of the pages in m_pages and the index list in
// showTab.
const QString kTourists = u"tourists"_s;
const QString kCoupon = u"coupon"_s;
const QString kPayments = u"payments"_s;
const QString kPackages = u"packages"_s;
const QString kRefunds = u"refunds"_s;

// Content built without a parent is reparented into a fresh titled card, which the card then owns.
QWidget* card(const QString& title, QWidget* content, QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* frame = sectionCard(title, parent, &body);
    content->setParent(frame);
    body->addWidget(content);
    return frame;
}

QString text(const QJsonObject& record, std::initializer_list<QStringView> keys) {
    return json::firstText(record, keys);
}

// Uses the order's own payment method, or else the method of its first payment; with neither it
// ends as "-" through vocabularyLabel.
QString methodLabel(const QJsonObject& order) {
    QString method = text(order, {u"payment_method"});
    if (method.isEmpty()) {
        const QList<QJsonObject> payments = detailList(order, u"payments");
        if (!payments.isEmpty()) {
            method = text(payments.first(), {u"payment_method", u"method"});
        }
    }
    return vocabularyLabel(Vocabulary::PaymentMethod, method);
}

}  // namespace

OrderDetailPanel::OrderDetailPanel(core::WindowContext& context, QString orderId,
                                   QString initialTab, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_orderId(std::move(orderId)),
      m_initialTab(std::move(initialTab)) {
    setObjectName(u"orderDetailPanel"_s);
    // Set on the panel so every descendant with a matching object name, from the cards to the
    // receipt, picks up the detail styles.
    setStyleSheet(detailStyleSheet());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // Each host keeps its place in the layout while its content is replaced on every showDetail.
    m_receiptHost = contentHost(this);
    m_receiptHost->setAccessibleName(u"小票预览"_s);
    m_informationHost = contentHost(this);
    m_moneyHost = contentHost(this);
    layout->addWidget(m_receiptHost);
    layout->addWidget(m_informationHost);
    layout->addWidget(m_moneyHost);

    QVBoxLayout* tabsBody = nullptr;
    // An empty title gives a card with no heading, holding only the tabs and pages.
    auto* tabsCard = sectionCard(QString(), this, &tabsBody);
    m_tabsCard = tabsCard;
    m_tabs = new ui::ValueTabs(tabsCard);
    m_tabs->setAccessibleName(u"订单明细"_s);
    m_pages = new QStackedWidget(tabsCard);
    m_tourists = new RowsTable(u"游客信息"_s,
                               {{u"name"_s, u"姓名"_s},
                                {u"gender"_s, u"性别"_s, Qt::AlignLeft, 70},
                                {u"relation"_s, u"关系"_s, Qt::AlignLeft, 80},
                                {u"type"_s, u"类型"_s, Qt::AlignLeft, 80},
                                {u"price_label"_s, u"价格档位"_s},
                                {u"price"_s, u"入账价"_s, Qt::AlignRight},
                                {u"id_card"_s, u"身份证号"_s, Qt::AlignLeft, 170},
                                {u"passport"_s, u"护照号"_s},
                                {u"phone"_s, u"手机号"_s},
                                {u"remark"_s, u"备注"_s}},
                               u"暂无游客资料"_s, m_pages);
    // The coupon page is a host because its content is rebuilt from m_detail, unlike the tables
    // that just get new rows.
    m_couponHost = contentHost(m_pages);
    m_payments = new RowsTable(u"收款与入账"_s,
                               {{u"date"_s, u"登记时间"_s, Qt::AlignLeft, 150},
                                {u"amount"_s, u"收款金额"_s, Qt::AlignRight},
                                {u"method"_s, u"支付方式"_s},
                                {u"receipt"_s, u"票据/流水号"_s, Qt::AlignLeft, 140},
                                {u"account"_s, u"实际入账账户"_s, Qt::AlignLeft, 200},
                                {u"review"_s, u"审核状态"_s},
                                {u"sync"_s, u"财务同步"_s},
                                {u"remark"_s, u"备注"_s}},
                               u"暂无收款登记"_s, m_pages);
    m_packages = new RowsTable(u"自选包"_s,
                               {{u"name"_s, u"名称"_s, Qt::AlignLeft, 150},
                                {u"content"_s, u"服务内容"_s, Qt::AlignLeft, 200},
                                {u"price"_s, u"单价"_s, Qt::AlignRight},
                                {u"quantity"_s, u"数量"_s, Qt::AlignRight, 70},
                                {u"amount"_s, u"小计"_s, Qt::AlignRight}},
                               u"未选择自选包"_s, m_pages);
    m_refunds = new RowsTable(u"退款信息"_s,
                              {{u"date"_s, u"申请/退款时间"_s, Qt::AlignLeft, 150},
                               {u"amount"_s, u"退款金额"_s, Qt::AlignRight},
                               {u"method"_s, u"退款方式"_s},
                               {u"account"_s, u"实际付款账户"_s, Qt::AlignLeft, 200},
                               {u"status"_s, u"状态"_s},
                               {u"reason"_s, u"退款原因"_s, Qt::AlignLeft, 180}},
                              u"暂无退款记录"_s, m_pages);
    // Stays empty until showTab creates the settlement panel inside it.
    m_settlementPage = contentHost(m_pages);
    // Insertion order sets the stack indexes 0 to 5: tourists, coupon, payments, packages, refunds
    // and settlement. It must match the list in showTab.
    for (QWidget* page :
         {static_cast<QWidget*>(m_tourists), m_couponHost, static_cast<QWidget*>(m_payments),
          static_cast<QWidget*>(m_packages), static_cast<QWidget*>(m_refunds), m_settlementPage}) {
        m_pages->addWidget(page);
    }
    tabsBody->addWidget(m_tabs);
    tabsBody->addWidget(m_pages);
    layout->addWidget(tabsCard);
    m_remarksHost = contentHost(this);
    layout->addWidget(m_remarksHost);
    layout->addStretch(1);

    // Sets the tabs before the connection exists; with no tabs yet, the current value starts as
    // the tourists tab.
    refreshTabTitles();
    connect(m_tabs, &ui::ValueTabs::currentValueChanged, this, &OrderDetailPanel::showTab);
    // Shows the empty layout with "-" values until the first answer arrives.
    clear();
    // The coroutine is started and not awaited; the constructor returns at its first suspension
    // and the result arrives through loaded.
    load();
}

OrderDetailPanel::~OrderDetailPanel() = default;

void OrderDetailPanel::setOrderId(const QString& orderId) {
    // The same id reloads nothing, keeping the current tab and any print time.
    if (orderId == m_orderId) {
        return;
    }
    m_orderId = orderId;
    // The initial tab applies only to the first order, and the print time belongs to the previous
    // order's receipt.
    m_initialTab.clear();
    m_printedAt.clear();
    // An existing settlement panel is pointed at the new order instead of being recreated.
    if (m_settlement) {
        m_settlement->setOrderId(orderId);
    }
    m_tabs->setCurrentValue(kTourists);
    load();
}

QString OrderDetailPanel::currentTab() const {
    return m_tabs->currentValue();
}

// Returns false for an unrecognised label so the caller can handle it.
bool OrderDetailPanel::takeHeadingAction(const QString& label) {
    if (label == u"最终结算") {
        openSettlementTab();
        return true;
    }
    if (label == u"小票打印") {
        // The print coroutine runs on its own; its outcome is reported through printFinished.
        printReceipt();
        return true;
    }
    if (label == u"线上收款码") {
        payment::OnlinePaymentOptions options;
        options.orderId = m_orderId;
        payment::openOnlinePayment(this, m_context, options);
        return true;
    }
    return false;
}

void OrderDetailPanel::openSettlementTab() {
    m_tabs->setCurrentValue(kSettlementTab.toString());
    // Scroll the tab into view once its content has its size.
    QPointer<OrderDetailPanel> self(this);
    // Zero delay lets the switched page lay out first. The first QScrollArea up the parent chain
    // then scrolls the tabs card into view without margins. With no scroll area, nothing happens.
    QTimer::singleShot(0, this, [self] {
        if (!self) {
            return;
        }
        for (QWidget* ancestor = self->parentWidget(); ancestor;
             ancestor = ancestor->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(ancestor)) {
                scroll->ensureWidgetVisible(self->m_tabsCard, 0, 0);
                return;
            }
        }
    });
}

QCoro::Task<void> OrderDetailPanel::load() {
    QPointer<OrderDetailPanel> self(this);
    // Each call takes a new ticket; any earlier load still in flight sees a changed ticket when it
    // resumes.
    const quint64 ticket = ++m_loadTicket;
    m_loading = true;
    bool success = false;
    try {
        OrderDetailAnswer answer = co_await loadOrderDetail(m_context, m_orderId);
        // While awaiting, the panel may have been deleted or a newer load started, for example by
        // setOrderId; either way this answer is dropped without touching state.
        if (!self || ticket != m_loadTicket) {
            co_return;
        }
        m_detail = std::move(answer.detail);
        m_enterprise = std::move(answer.enterprise);
        success = true;
    } catch (const core::ApiRequestError& error) {
        if (!self || ticket != m_loadTicket) {
            co_return;
        }
        // Both parts are cleared, so the cards show "-" and printReceipt refuses an empty detail.
        m_detail = {};
        m_enterprise = {};
        // The service's message is preferred, and a generic load-failure text is used when it is
        // empty.
        ui::toastWarning(this, error.message().isEmpty() ? u"订单详情加载失败"_s : error.message());
    }
    m_loading = false;
    // The view is rebuilt after failures too, so old data never lingers next to a warning.
    showDetail();
    // The requested settlement tab opens only after a successful load and only once, because the
    // request is cleared.
    if (success && m_initialTab == kSettlementTab) {
        m_initialTab.clear();
        openSettlementTab();
    }
    Q_EMIT loaded(success);
}

void OrderDetailPanel::clear() {
    // Only the order is cleared; m_enterprise keeps its previous value.
    m_detail = {};
    showDetail();
}

void OrderDetailPanel::showDetail() {
    // Every card is rebuilt from m_detail; the receipt is built directly under its host, and the
    // others get reparented into the cards made by card.
    replaceContent(m_receiptHost, buildReceiptCard(m_receiptHost));
    replaceContent(m_informationHost, card(u"订单信息"_s, buildOrderInformation(nullptr), this));
    replaceContent(m_moneyHost, card(u"费用与收款"_s, buildMoney(nullptr), this));
    replaceContent(m_couponHost, buildCoupon(m_couponHost));
    replaceContent(m_remarksHost, card(u"订单备注"_s, buildRemarks(nullptr), this));
    fillTables();
    refreshTabTitles();
}

void OrderDetailPanel::refreshTabTitles() {
    // Keeps the selected tab across the rebuild; before the first setTabs there are no tabs, so it
    // defaults to the tourists tab.
    const QString current = m_tabs->count() > 0 ? m_tabs->currentValue() : kTourists;
    // Blocks signals so replacing the tabs and restoring the value do not call showTab.
    const QSignalBlocker blocker(m_tabs);
    // Counts come from the same list helpers fillTables uses; for example, three tourists give the
    // title "游客信息（3）".
    m_tabs->setTabs({
        {u"游客信息（%1）"_s.arg(detailList(m_detail, u"tourists").size()), kTourists},
        {u"优惠券信息"_s, kCoupon},
        {u"收款与入账（%1）"_s.arg(detailList(m_detail, u"payments").size()), kPayments},
        {u"自选包（%1）"_s.arg(selectedPackages(m_detail).size()), kPackages},
        {u"退款信息（%1）"_s.arg(detailList(m_detail, u"refunds").size()), kRefunds},
        {u"最终结算"_s, kSettlementTab.toString()},
    });
    m_tabs->setCurrentValue(current);
}

void OrderDetailPanel::showTab(const QString& key) {
    static const QStringList order = {kTourists, kCoupon,  kPayments,
                                      kPackages, kRefunds, kSettlementTab.toString()};
    const int index = int(order.indexOf(key));
    // Values outside the six tabs leave the current page unchanged.
    if (index < 0) {
        return;
    }
    if (key == kSettlementTab && !m_settlement) {
        // Made on first opening, so an order whose settlement nobody looks at costs nothing.
        m_settlement = new OrderFinancialSettlementPanel(m_context, m_orderId, m_settlementPage);
        m_settlementPage->layout()->addWidget(m_settlement);
    }
    m_pages->setCurrentIndex(index);
}

QWidget* OrderDetailPanel::buildReceiptCard(QWidget* parent) const {
    const enterprise::ReceiptSettings settings =
        enterprise::normalizeReceiptSettings(m_enterprise.value(u"receipt_print_settings"_s));
    const QHash<QString, QString> values = orderReceiptValues(m_detail, m_enterprise, m_printedAt);
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"receiptCard"_s);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(6);
    QLabel* title = plainLabel(settings.title, u"receiptTitle"_s, frame);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    if (settings.shows(u"enterprise_name"_s)) {
        QLabel* name = plainLabel(values.value(u"enterprise_name"_s), u"receiptLabel"_s, frame);
        name->setAlignment(Qt::AlignHCenter);
        layout->addWidget(name);
    }
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Rows hidden by the settings are skipped without advancing row, so the grid has no gaps.
    auto addRow = [&](const QString& id, const QString& label, const QString& objectName) {
        if (!settings.shows(id)) {
            return;
        }
        grid->addWidget(plainLabel(label, u"receiptLabel"_s, frame), row, 0);
        QLabel* value = plainLabel(values.value(id), objectName, frame);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setAccessibleDescription(label);
        grid->addWidget(value, row, 1);
        ++row;
    };
    addRow(u"order_no"_s, u"订单编号"_s, u"receiptValue"_s);
    addRow(u"order_status"_s, u"订单状态"_s, u"receiptValue"_s);
    addRow(u"customer_name"_s, u"客户姓名"_s, u"receiptValue"_s);
    addRow(u"customer_phone"_s, u"客户电话"_s, u"receiptValue"_s);
    addRow(u"product_name"_s, u"旅游线路"_s, u"receiptValue"_s);
    addRow(u"departure_date"_s, u"出行日期"_s, u"receiptValue"_s);
    addRow(u"tourist_count"_s, u"游客人数"_s, u"receiptValue"_s);
    addRow(u"sales_name"_s, u"销售"_s, u"receiptValue"_s);
    addRow(u"collection_status"_s, u"收款状态"_s, u"receiptValue"_s);
    addRow(u"total_amount"_s, u"订单金额"_s, u"receiptAmount"_s);
    addRow(u"paid_amount"_s, u"已收金额"_s, u"receiptAmount"_s);
    addRow(u"outstanding_amount"_s, u"待收金额"_s, u"receiptAmount"_s);
    addRow(u"enterprise_phone"_s, u"企业电话"_s, u"receiptValue"_s);
    addRow(u"enterprise_address"_s, u"企业地址"_s, u"receiptValue"_s);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    // The print line appears only once printReceipt has stamped a time.
    if (settings.shows(u"printed_at"_s) && !m_printedAt.isEmpty()) {
        QLabel* printed = plainLabel(u"打印时间：%1"_s.arg(m_printedAt), u"receiptLabel"_s, frame);
        printed->setAlignment(Qt::AlignHCenter);
        layout->addWidget(printed);
    }
    QLabel* footer = plainLabel(settings.footer, u"receiptLabel"_s, frame);
    footer->setAlignment(Qt::AlignHCenter);
    layout->addWidget(footer);
    return frame;
}

QWidget* OrderDetailPanel::buildOrderInformation(QWidget* parent) const {
    const QJsonObject& order = m_detail;
    // Blank fields read "-". The contact person falls back to the customer name, and the contact
    // phone is masked only when it has a mobile number's shape.
    return valueGrid(
        {
            {u"订单编号"_s, shownText(order, {u"order_no"})},
            {u"订单状态"_s, vocabularyLabel(Vocabulary::OrderStatus, text(order, {u"status"}))},
            {u"客户姓名"_s, shownText(order, {u"customer_name"})},
            {u"联系人"_s, shownText(order, {u"contact_person", u"customer_name"})},
            {u"联系电话"_s, maskMobile(shownText(order, {u"contact_phone"}))},
            {u"所属门店"_s, shownText(order, {u"store_name_snapshot"})},
            {u"旅游线路"_s, shownText(order, {u"product_name", u"route_name"})},
            {u"目的地"_s, shownText(order, {u"destination"})},
            {u"出行日期"_s, shownDate(text(order, {u"departure_date"}))},
            {u"返程日期"_s, shownDate(text(order, {u"return_date"}))},
            {u"下单时间"_s, shownDateTime(text(order, {u"created_at", u"order_date"}))},
            {u"负责员工"_s, shownText(order, {u"handler_name", u"sales_name"})},
        },
        parent);
}

QWidget* OrderDetailPanel::buildMoney(QWidget* parent) const {
    const QJsonObject& order = m_detail;
    // A missing need_vehicle shows "-"; otherwise json::isSet decides between yes and no.
    const QString vehicle = text(order, {u"need_vehicle"});
    return valueGrid(
        {
            {u"订单总额"_s, shownMoney(order.value(u"total_amount"_s))},
            {u"已登记收款"_s, shownMoney(order.value(u"paid_amount"_s))},
            {u"已完成退款"_s, shownMoney(order.value(u"completed_refund_amount"_s))},
            {u"收款状态"_s,
             vocabularyLabel(Vocabulary::CollectionStatus,
                             text(order, {u"payment_status", u"collection_status"}))},
            {u"支付方式"_s, methodLabel(order)},
            {u"订单类型"_s, orderTypeText(text(order, {u"order_type"}))},
            {u"是否派车"_s, vehicle.isEmpty()                             ? u"-"_s
                            : json::isSet(order.value(u"need_vehicle"_s)) ? u"是"_s
                                                                          : u"否"_s},
            {u"派车费用"_s, shownMoney(order.value(u"vehicle_fee"_s))},
        },
        parent);
}

QWidget* OrderDetailPanel::buildCoupon(QWidget* parent) const {
    const QString code = text(m_detail, {u"coupon_code"});
    const double discount = json::toNumber(m_detail.value(u"coupon_discount"_s)).value_or(0);
    // A coupon counts as used when it has a real code or a positive discount. A discount of 20
    // with no code therefore reads "已使用".
    const bool used = (!code.isEmpty() && code != u"-") || discount > 0;
    return valueGrid({{u"使用状态"_s, used ? u"已使用"_s : u"无"_s},
                      {u"优惠券代码"_s, code.isEmpty() ? u"-"_s : code},
                      {u"优惠金额"_s, shownMoney(m_detail.value(u"coupon_discount"_s))},
                      {u"优惠券核销记录"_s, shownText(m_detail, {u"coupon_redemption_id"})}},
                     parent, 4);
}

QWidget* OrderDetailPanel::buildRemarks(QWidget* parent) const {
    return valueGrid({{u"客户备注"_s, shownText(m_detail, {u"remark"})},
                      {u"内部备注"_s, shownText(m_detail, {u"internal_remark"})}},
                     parent, 2);
}

// Row ids are positions within each list and restart at 0 for every table; one rows list is reused
// and cleared between tables.
void OrderDetailPanel::fillTables() {
    QList<ui::TableRow> rows;
    int index = 0;
    for (const QJsonObject& tourist : detailList(m_detail, u"tourists")) {
        rows.append(textRow(
            QString::number(index++),
            {shownText(tourist, {u"name"}),
             vocabularyLabel(Vocabulary::Gender, text(tourist, {u"gender"})),
             vocabularyLabel(Vocabulary::Relation, text(tourist, {u"relation"})),
             vocabularyLabel(Vocabulary::TouristType, text(tourist, {u"tourist_type", u"type"})),
             shownText(tourist, {u"tourist_price_label"}),
             shownMoney(tourist.value(u"tourist_price"_s)),
             maskIdentityNumber(shownText(tourist, {u"id_card", u"id_number"})),
             shownText(tourist, {u"passport", u"passport_no"}),
             maskMobile(shownText(tourist, {u"phone", u"mobile"})),
             shownText(tourist, {u"remark"})}));
    }
    m_tourists->setRows(rows);

    rows.clear();
    index = 0;
    for (const QJsonObject& payment : detailList(m_detail, u"payments")) {
        const QJsonValue snapshot =
            json::firstPresent(payment, {u"receiving_account_snapshot", u"receiving_account"})
                .value_or(QJsonValue());
        rows.append(textRow(
            QString::number(index++),
            {shownDateTime(text(payment, {u"payment_date", u"created_at"})),
             shownMoney(payment.value(u"amount"_s)),
             vocabularyLabel(Vocabulary::PaymentMethod,
                             text(payment, {u"payment_method", u"method"})),
             shownText(payment, {u"receipt_no", u"ticket_no"}),
             accountText(snapshot, text(payment, {u"receiving_account_id"})),
             vocabularyLabel(Vocabulary::PaymentReview, text(payment, {u"review_status"})),
             vocabularyLabel(Vocabulary::FinanceSync, text(payment, {u"finance_sync_status"})),
             shownText(payment, {u"remark", u"audit_remark"})}));
    }
    m_payments->setRows(rows);

    rows.clear();
    index = 0;
    for (const QJsonObject& package : selectedPackages(m_detail)) {
        const QJsonValue unit =
            json::firstPresent(package, {u"price", u"unit_price"}).value_or(QJsonValue());
        // With neither amount key, the subtotal shows the unit value. A missing quantity shows 1.
        const QJsonValue amount =
            json::firstPresent(package, {u"amount", u"total_amount"}).value_or(unit);
        rows.append(
            textRow(QString::number(index++),
                    {shownText(package, {u"name", u"package_name", u"title"}),
                     shownText(package, {u"content", u"description", u"remark"}), shownMoney(unit),
                     QString::number(json::toInteger(package.value(u"quantity"_s)).value_or(1)),
                     shownMoney(amount)}));
    }
    m_packages->setRows(rows);

    rows.clear();
    index = 0;
    for (const QJsonObject& refund : detailList(m_detail, u"refunds")) {
        rows.append(textRow(
            QString::number(index++),
            {shownDateTime(text(refund, {u"refund_date", u"created_at"})),
             shownMoney(refund.value(u"amount"_s)),
             vocabularyLabel(Vocabulary::RefundMethod, text(refund, {u"refund_method"})),
             accountText(refund.value(u"actual_payment_account_snapshot"_s),
                         text(refund, {u"payment_account_id", u"requested_payment_account_id"})),
             vocabularyLabel(Vocabulary::RefundStatus, text(refund, {u"status"})),
             shownText(refund, {u"reason", u"approval_remark"})}));
    }
    m_refunds->setRows(rows);
}

QCoro::Task<void> OrderDetailPanel::printReceipt() {
    // Printing waits for a running load and refuses when there is no order, since the receipt is
    // composed from m_detail.
    if (m_loading) {
        ui::toastInfo(this, u"订单详情加载中，请稍候"_s);
        co_return;
    }
    if (m_detail.isEmpty()) {
        ui::toastWarning(this, u"订单详情未加载，无法打印小票"_s);
        co_return;
    }
    QPointer<OrderDetailPanel> self(this);
    // The same stamp goes into the rebuilt preview and the composed receipt, so both show one
    // print time.
    m_printedAt = core::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    replaceContent(m_receiptHost, buildReceiptCard(m_receiptHost));
    const enterprise::ReceiptSettings settings =
        enterprise::normalizeReceiptSettings(m_enterprise.value(u"receipt_print_settings"_s));
    // The composed receipt is stored in m_lastReceipt before it is sent.
    m_lastReceipt = enterprise::composeReceipt(
        settings, orderReceiptValues(m_detail, m_enterprise, m_printedAt));
    const enterprise::ReceiptPrintOutcome outcome =
        co_await enterprise::printReceipt(m_context, m_lastReceipt, settings);
    // The panel can be destroyed while the print is awaited; nothing is touched after that.
    if (!self) {
        co_return;
    }
    if (outcome.sent) {
        ui::toastSuccess(this, outcome.message);
    } else {
        ui::toastError(this, outcome.message);
    }
    // Emitted on both outcomes, with the same message the toast showed.
    Q_EMIT printFinished(outcome.sent, outcome.message);
}

}  // namespace xianyue::orders::detail
