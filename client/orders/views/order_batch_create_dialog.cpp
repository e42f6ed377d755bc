/*
 * The batch order window: one grid of fields shared by every order, one row editor per customer
 * line, a spreadsheet import that matches each line to existing customers, per-customer coupon
 * loading, and a single batch submit whose answer is written back into the rows. build() creates
 * and connects the controls, and reset() then puts in the defaults. common() gathers the shared
 * fields each time they are needed, for row totals, for the checks and for the request. editors_
 * holds the rows in display order, and results_ keeps the latest result per row number. busy_
 * blocks a second submit and disables the buttons while a request or an import lookup runs.
 */
#include "client/orders/views/order_batch_create_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/core/spreadsheet/sheet_rows.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_lookup.h"
#include "client/customers/customer_record.h"
#include "client/orders/order_amounts.h"
#include "client/orders/order_form_rules.h"
#include "client/orders/order_vocabularies.h"
#include "client/orders/views/order_batch_row_editor.h"
#include "client/orders/views/order_batch_services.h"
#include "client/tours/departure_record.h"
#include "client/tours/product_record.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace json = core::json;
using batch::BatchRow;
using batch::RowState;
using core::Fen;

namespace {

// Compares the display label rather than the status code, so only products labelled 上架中 or 活动中
// become line options.
bool productOffered(const QJsonObject& product) {
    const QString label = tours::productStatusLabel(tours::productStatusCode(product));
    return label == u"上架中" || label == u"活动中";
}

// Takes the first numeric field among adult_price, amount and price, and rounds it to Fen. This is
// the unit price that submit() refuses when it is zero or below for non-custom orders.
Fen productPrice(const QJsonObject& product) {
    return roundedCents(json::firstNumber(product, {u"adult_price", u"amount", u"price"}));
}

// Stacks the caption above the editor with no margins. The label is made the editor's buddy, and
// the editor takes the caption as its accessible name.
QWidget* captioned(const QString& caption, QWidget* editor) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption);
    label->setObjectName(u"fieldCaption"_s);
    label->setBuddy(editor);
    layout->addWidget(label);
    layout->addWidget(editor);
    ui::nameControl(editor, caption);
    return box;
}

// Copies the five identity fields a match candidate carries.
batch::Candidate candidateOf(const customers::CustomerRecord& customer) {
    return {customer.customerId, customer.customerName, customer.phone, customer.idCard,
            customer.passport};
}

// The reverse of candidateOf. Any record fields beyond these five stay default, so the editor
// shows only what the lookup returned.
customers::CustomerRecord recordOf(const batch::Candidate& candidate) {
    customers::CustomerRecord record;
    record.customerId = candidate.id;
    record.customerName = candidate.name;
    record.phone = candidate.phone;
    record.idCard = candidate.idCard;
    record.passport = candidate.passport;
    return record;
}

}  // namespace

// The customers list is always written empty and the origin window is fixed to "main"; only
// products, departures and employees pass through.
QJsonObject OrderBatchInput::toJson() const {
    return {{u"originWindowLabel"_s, u"main"_s},
            {u"references"_s, QJsonObject{{u"customers"_s, QJsonArray()},
                                          {u"products"_s, products},
                                          {u"departures"_s, departures},
                                          {u"employees"_s, employees}}}};
}

// Rejects the payload unless products and employees are arrays. A missing departures value becomes
// an empty array, so the window still opens and simply offers no departures.
std::optional<OrderBatchInput> OrderBatchInput::fromJson(const QJsonObject& payload) {
    const QJsonObject references = payload.value(u"references"_s).toObject();
    if (!references.value(u"products"_s).isArray() || !references.value(u"employees"_s).isArray())
        return std::nullopt;
    OrderBatchInput input;
    input.products = references.value(u"products"_s).toArray();
    input.departures = references.value(u"departures"_s).toArray();
    input.employees = references.value(u"employees"_s).toArray();
    return input;
}

// build() must run before reset(), because reset() sets values on the controls that build()
// creates.
OrderBatchCreateDialog::OrderBatchCreateDialog(core::WindowContext& context, OrderBatchInput input,
                                               QWidget* parent)
    : QWidget(parent), context_(context), input_(std::move(input)) {
    setObjectName(u"orderBatchCreateDialog"_s);
    build();
    reset();
}

OrderBatchCreateDialog::~OrderBatchCreateDialog() = default;

// Two pairs of controls share grid cells: the line select and the typed line name in (0,1), and
// the departure select and the typed departure date in (0,2). onOrderTypeChanged() shows one
// control of each pair, and destination (0,3) only in offline adjustment mode.
void OrderBatchCreateDialog::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setAccessibleName(u"批量下单"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);

    auto* commonTitle = new QLabel(u"共同信息"_s);
    commonTitle->setObjectName(u"sectionTitle"_s);
    layout->addWidget(commonTitle);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    layout->addLayout(grid);

    // The value "offline_adjustment" is what the rest of the window tests to switch into typed-in
    // (custom) mode.
    orderType_ = new ui::SelectInput;
    orderType_->setOptions(
        {{orderTypeLabel(OrderType::Confirmed), u"confirmed"_s},
         {orderTypeLabel(OrderType::Reserved), u"reserved"_s},
         {orderTypeLabel(OrderType::OfflineAdjustment), u"offline_adjustment"_s}});
    grid->addWidget(captioned(u"订单类型"_s, orderType_), 0, 0);
    product_ = new ui::SelectInput;
    product_->setPlaceholder(u"请选择旅游线路"_s);
    QList<ui::SelectOption> products;
    // Lines that are not on offer are left out here. chosenProduct() searches all input products,
    // but it can only be reached through these options.
    for (const QJsonValue entry : std::as_const(input_.products)) {
        const QJsonObject product = entry.toObject();
        if (productOffered(product))
            products.append({tours::productName(product), tours::productId(product)});
    }
    product_->setOptions(products);
    productBox_ = captioned(u"旅游线路"_s, product_);
    grid->addWidget(productBox_, 0, 1);
    productName_ = new ui::TextInput;
    productName_->setPlaceholderText(u"请输入线下补录线路名称"_s);
    productNameBox_ = captioned(u"线路名称"_s, productName_);
    grid->addWidget(productNameBox_, 0, 1);
    departure_ = new ui::SelectInput;
    departure_->setPlaceholder(u"请选择团期计划"_s);
    departureBox_ = captioned(u"团期计划"_s, departure_);
    grid->addWidget(departureBox_, 0, 2);
    departureDate_ = new ui::DateInput;
    departureDateBox_ = captioned(u"团期日期"_s, departureDate_);
    grid->addWidget(departureDateBox_, 0, 2);
    destination_ = new ui::TextInput;
    destinationBox_ = captioned(u"目的地"_s, destination_);
    grid->addWidget(destinationBox_, 0, 3);
    orderDate_ = new ui::DateInput;
    grid->addWidget(captioned(u"下单时间"_s, orderDate_), 1, 0);
    collection_ = new ui::SelectInput;
    collection_->setOptions({{u"未收款"_s, u"unpaid"_s},
                             {u"已登记定金"_s, u"deposit"_s},
                             {u"已登记全款"_s, u"full"_s}});
    grid->addWidget(captioned(u"收款状态"_s, collection_), 1, 1);
    paymentMethod_ = new ui::SelectInput;
    paymentMethod_->setPlaceholder(u"请选择支付方式"_s);
    paymentMethod_->setOptions({{u"现金"_s, u"cash"_s},
                                {u"微信"_s, u"wechat"_s},
                                {u"支付宝"_s, u"alipay"_s},
                                {u"刷卡"_s, u"credit_card"_s},
                                {u"转账"_s, u"bank_transfer"_s},
                                {u"客户余额"_s, u"customer_balance"_s}});
    grid->addWidget(captioned(u"支付方式"_s, paymentMethod_), 1, 2);
    handler_ = new ui::SelectInput;
    QList<ui::SelectOption> employees;
    // A missing id or name reads as an empty string, so such an employee becomes an option with an
    // empty value.
    for (const QJsonValue entry : std::as_const(input_.employees))
        employees.append({entry[u"name"_s].toString(), entry[u"id"_s].toString()});
    handler_->setOptions(employees);
    grid->addWidget(captioned(u"负责人"_s, handler_), 1, 3);
    // Four equally stretched columns keep the shared and paired cells the same width.
    for (int column = 0; column < 4; ++column)
        grid->setColumnStretch(column, 1);

    auto* tools = new QHBoxLayout;
    auto* rowsTitle = new QLabel(u"客户与游客"_s);
    rowsTitle->setObjectName(u"sectionTitle"_s);
    tools->addWidget(rowsTitle);
    summaryLabel_ = new QLabel;
    summaryLabel_->setObjectName(u"batchImportSummary"_s);
    summaryLabel_->setWordWrap(true);
    tools->addWidget(summaryLabel_, 1);
    addRow_ = new QPushButton(u"新增一行"_s);
    addRow_->setAccessibleName(u"新增一行"_s);
    import_ = new QPushButton(u"导入电子表格"_s);
    import_->setAccessibleName(u"导入电子表格"_s);
    tools->addWidget(addRow_);
    tools->addWidget(import_);
    layout->addLayout(tools);

    // Row editors are added here in the same order as editors_, which renumber() relies on for the
    // displayed positions.
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    layout->addLayout(rowsLayout_);

    resultsBox_ = new QWidget;
    auto* resultsLayout = new QVBoxLayout(resultsBox_);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    auto* resultsTitle = new QLabel(u"提交结果"_s);
    resultsTitle->setObjectName(u"sectionTitle"_s);
    resultsText_ = new QLabel;
    resultsText_->setObjectName(u"batchResults"_s);
    resultsText_->setWordWrap(true);
    resultsText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    resultsLayout->addWidget(resultsTitle);
    resultsLayout->addWidget(resultsText_);
    // Stays hidden until showResults() has at least one line.
    resultsBox_->setVisible(false);
    layout->addWidget(resultsBox_);
    layout->addStretch();

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 8, 24, 12);
    footer->addStretch();
    auto* cancel = new QPushButton(u"取消"_s);
    cancel->setAccessibleName(u"取消"_s);
    retry_ = new QPushButton(u"仅重试失败行"_s);
    retry_->setAccessibleName(u"仅重试失败行"_s);
    submit_ = new QPushButton(u"提交批量下单"_s);
    submit_->setAccessibleName(u"提交批量下单"_s);
    submit_->setProperty("variant", u"primary"_s);
    footer->addWidget(cancel);
    footer->addWidget(retry_);
    footer->addWidget(submit_);
    outer->addLayout(footer);

    // Each shared field that feeds common() ends in refreshRowTotals(), directly or through its
    // handler, so the per-row amounts follow every change.
    connect(orderType_, &ui::SelectInput::valueChanged, this,
            &OrderBatchCreateDialog::onOrderTypeChanged);
    connect(product_, &ui::SelectInput::valueChanged, this,
            &OrderBatchCreateDialog::onProductChanged);
    connect(departure_, &ui::SelectInput::valueChanged, this,
            &OrderBatchCreateDialog::refreshRowTotals);
    connect(collection_, &ui::SelectInput::valueChanged, this,
            &OrderBatchCreateDialog::onCollectionChanged);
    // A fresh empty row goes through the same addRow() path as imported rows, so it gets the
    // common state, wiring, numbering and total.
    connect(addRow_, &QPushButton::clicked, this, [this] { addRow(batch::emptyRow()); });
    connect(import_, &QPushButton::clicked, this, &OrderBatchCreateDialog::chooseFile);
    // submit(false) sends every row still to be sent; the retry button passes true so only rows
    // that failed are sent.
    connect(submit_, &QPushButton::clicked, this, [this] { submit(false); });
    connect(retry_, &QPushButton::clicked, this, [this] { submit(true); });
    // Cancel only forwards the click; closing is left to whoever listens to closeRequested.
    connect(cancel, &QPushButton::clicked, this, &OrderBatchCreateDialog::closeRequested);
}

// Order matters: the first offered line is picked and onProductChanged() fills its departures
// before rows exist. The rows are replaced next, and only then do the type and collection handlers
// push their state into the new editors and toggle the paired fields. The coupon cache is cleared,
// so coupons are fetched again for the next customers.
void OrderBatchCreateDialog::reset() {
    orderType_->setValue(u"confirmed"_s);
    const QList<ui::SelectOption> products = product_->options();
    product_->setValue(products.isEmpty() ? QString() : products.first().value);
    onProductChanged();
    const QList<ui::SelectOption> handlers = handler_->options();
    handler_->setValue(handlers.isEmpty() ? QString() : handlers.first().value);
    orderDate_->setValue(core::todayInShanghaiText());
    collection_->setValue(u"unpaid"_s);
    paymentMethod_->setValue(QString());
    couponCache_.clear();
    results_.clear();
    replaceRows({batch::emptyRow()});
    onOrderTypeChanged();
    onCollectionChanged();
    showResults();
}

// A snapshot by value, in display order; its indexes are the positions used by rowsToSend() and
// applyResults().
QList<BatchRow> OrderBatchCreateDialog::rows() const {
    QList<BatchRow> list;
    for (const OrderBatchRowEditor* editor : editors_)
        list.append(editor->row());
    return list;
}

// An empty selection never matches, even against a product whose id reads empty.
std::optional<QJsonObject> OrderBatchCreateDialog::chosenProduct() const {
    for (const QJsonValue entry : std::as_const(input_.products)) {
        if (tours::productId(entry.toObject()) == product_->value() && !product_->value().isEmpty())
            return entry.toObject();
    }
    return std::nullopt;
}

// Departures are matched by the id parsed through DepartureRecord, the same id used as the option
// value in onProductChanged().
std::optional<QJsonObject> OrderBatchCreateDialog::chosenDeparture() const {
    for (const QJsonValue entry : std::as_const(input_.departures)) {
        const QJsonObject departure = entry.toObject();
        if (!departure_->value().isEmpty() &&
            tours::DepartureRecord::fromJson(departure).id == departure_->value())
            return departure;
    }
    return std::nullopt;
}

// The payment method is blanked whenever nothing is collected. In custom mode the typed name,
// destination and date are taken and the function returns early, so productId, departureId,
// returnDate and unitPrice stay default. Otherwise a departure date-time keeps only its first ten
// characters, its date part. The departure's product name wins, and the product's name is used
// only if that one is empty.
batch::BatchCommon OrderBatchCreateDialog::common() const {
    batch::BatchCommon common;
    common.orderType = orderType_->value();
    common.orderDate = orderDate_->value();
    common.collection = collection_->value();
    common.paymentMethod = common.collection == u"unpaid" ? QString() : paymentMethod_->value();
    common.handlerId = handler_->value();
    if (common.isCustom()) {
        common.productName = productName_->text().trimmed();
        common.destination = destination_->text().trimmed();
        common.departureDate = departureDate_->value();
        return common;
    }
    common.productId = product_->value();
    common.departureId = departure_->value();
    const std::optional<QJsonObject> product = chosenProduct();
    const std::optional<QJsonObject> departure = chosenDeparture();
    if (departure) {
        const tours::DepartureRecord d = tours::DepartureRecord::fromJson(*departure);
        common.departureDate = d.departureDate.left(10);
        common.returnDate = d.returnDate.left(10);
        common.productName = d.productName;
    }
    if (product) {
        if (common.productName.isEmpty())
            common.productName = tours::productName(*product);
        common.destination = json::firstText(*product, {u"destination"});
        common.unitPrice = productPrice(*product);
    }
    return common;
}

// The QPointer guard makes the remove and customer lambdas pass null once the editor is destroyed,
// and removeRow() and requestCoupons() both return on null. Every add renumbers and recomputes all
// totals.
OrderBatchRowEditor* OrderBatchCreateDialog::addRow(BatchRow row) {
    auto* editor = new OrderBatchRowEditor(context_, std::move(row));
    editor->setCommonState(orderType_->value() == u"offline_adjustment", collection_->value());
    rowsLayout_->addWidget(editor);
    editors_.append(editor);
    QPointer<OrderBatchRowEditor> guard(editor);
    connect(editor, &OrderBatchRowEditor::changed, this, &OrderBatchCreateDialog::refreshRowTotals);
    connect(editor, &OrderBatchRowEditor::removeRequested, this,
            [this, guard] { removeRow(guard); });
    connect(editor, &OrderBatchRowEditor::customerChosen, this,
            [this, guard](const QString& id) { requestCoupons(guard, id); });
    renumber();
    refreshRowTotals();
    return editor;
}

// The last remaining row cannot be removed. deleteLater() defers destruction while the editor's
// own signal is still being handled, and no totals refresh is needed because the other rows'
// amounts do not depend on this one.
void OrderBatchCreateDialog::removeRow(OrderBatchRowEditor* editor) {
    if (!editor)
        return;
    if (editors_.size() <= 1) {
        ui::toastWarning(this, u"至少保留一行"_s);
        return;
    }
    editors_.removeAll(editor);
    editor->deleteLater();
    renumber();
}

// Old editors are dropped from editors_ at once but destroyed later. Each addRow() recomputes
// every total, so replacing with N rows runs N refreshes.
void OrderBatchCreateDialog::replaceRows(const QList<BatchRow>& rows) {
    for (OrderBatchRowEditor* editor : std::as_const(editors_))
        editor->deleteLater();
    editors_.clear();
    for (const BatchRow& row : rows)
        addRow(row);
}

// Positions are shown 1-based: the third editor shows 3.
void OrderBatchCreateDialog::renumber() {
    for (int i = 0; i < editors_.size(); ++i)
        editors_.at(i)->setPosition(i + 1);
}

// common() is read once and shared by all rows; each total comes from batch::rowAmounts and is
// shown as yuan with two decimals.
void OrderBatchCreateDialog::refreshRowTotals() {
    const batch::BatchCommon shared = common();
    for (OrderBatchRowEditor* editor : std::as_const(editors_)) {
        const batch::RowAmounts amounts = batch::rowAmounts(shared, editor->row());
        editor->setTotalText(u"订单金额 "_s + core::formatYuan(amounts.total, core::Decimals::Two));
    }
}

// Custom orders have no catalogue line, so switching to them clears the line and departure
// selections. Each row also loses its coupon code, coupon discount and package ids, which would
// otherwise still count in its total.
void OrderBatchCreateDialog::onOrderTypeChanged() {
    const bool custom = orderType_->value() == u"offline_adjustment";
    productBox_->setVisible(!custom);
    departureBox_->setVisible(!custom);
    productNameBox_->setVisible(custom);
    departureDateBox_->setVisible(custom);
    destinationBox_->setVisible(custom);
    if (custom) {
        product_->setValue(QString());
        departure_->setValue(QString());
        for (OrderBatchRowEditor* editor : std::as_const(editors_)) {
            BatchRow row = editor->row();
            row.couponCode.clear();
            row.couponDiscount = 0;
            row.packageIds.clear();
            editor->setRow(row);
        }
    }
    for (OrderBatchRowEditor* editor : std::as_const(editors_))
        editor->setCommonState(custom, collection_->value());
    refreshRowTotals();
}

// Only departures of the chosen line are listed, labelled as date, name and remaining seats, for
// example "2024-05-01 - 海岛游（剩余12位）", and the first one is preselected. With no line chosen the
// list is empty and the select is disabled.
void OrderBatchCreateDialog::onProductChanged() {
    const std::optional<QJsonObject> product = chosenProduct();
    QList<ui::SelectOption> departures;
    if (product) {
        const QString id = tours::productId(*product);
        for (const QJsonValue entry : std::as_const(input_.departures)) {
            const tours::DepartureRecord d = tours::DepartureRecord::fromJson(entry.toObject());
            if (d.productId != id)
                continue;
            departures.append({u"%1 - %2（剩余%3位）"_s.arg(d.departureDate.left(10), d.productName)
                                   .arg(tours::remainingSeats(d)),
                               d.id});
        }
    }
    departure_->setOptions(departures);
    departure_->setValue(departures.isEmpty() ? QString() : departures.first().value);
    departure_->setEnabled(product.has_value());
    refreshRowTotals();
}

// Choosing 未收款 disables and clears the payment method, which matches common() dropping it for
// unpaid orders.
void OrderBatchCreateDialog::onCollectionChanged() {
    const QString collection = collection_->value();
    paymentMethod_->setEnabled(collection != u"unpaid");
    if (collection == u"unpaid")
        paymentMethod_->setValue(QString());
    const bool custom = orderType_->value() == u"offline_adjustment";
    for (OrderBatchRowEditor* editor : std::as_const(editors_))
        editor->setCommonState(custom, collection);
    refreshRowTotals();
}

// --- coupons

void OrderBatchCreateDialog::requestCoupons(OrderBatchRowEditor* editor,
                                            const QString& customerId) {
    // Custom orders use no coupons. A cached customer is applied at once; otherwise the id is
    // queued once, and a drain starts only if none is running. The drain task is not awaited here.
    if (!editor || customerId.isEmpty() || orderType_->value() == u"offline_adjustment")
        return;
    if (couponCache_.contains(customerId)) {
        applyCoupons(customerId);
        return;
    }
    if (!couponQueue_.contains(customerId))
        couponQueue_.append(customerId);
    if (!couponLoading_)
        drainCouponQueue();
}

// One coupon load at a time: the batch window may have only one pending.
QCoro::Task<void> OrderBatchCreateDialog::drainCouponQueue() {
    // The window is checked after every await, because it may close while a load runs. A failed
    // load toasts and still caches an empty list for that customer, so that customer is not asked
    // for again until reset() clears the cache. couponLoading_ is cleared only once the queue is
    // empty, which lets requests made during a load join the running drain.
    QPointer<OrderBatchCreateDialog> self(this);
    couponLoading_ = true;
    while (!couponQueue_.isEmpty()) {
        const QString customerId = couponQueue_.takeFirst();
        QJsonArray coupons;
        try {
            auto loaded = co_await loadBatchCoupons(context_, customerId);
            coupons = std::move(loaded);
        } catch (const core::ApiRequestError& error) {
            if (!self)
                co_return;
            ui::toastWarning(
                this, error.message().isEmpty() ? u"加载客户可用优惠券失败"_s : error.message());
        }
        if (!self)
            co_return;
        couponCache_.insert(customerId, coupons);
        applyCoupons(customerId);
    }
    couponLoading_ = false;
}

// Options pair each code with its name, and discounts map code to amount. Only editors whose row
// holds this customer and is not new receive them, so several rows for one customer are all
// updated.
void OrderBatchCreateDialog::applyCoupons(const QString& customerId) {
    QList<std::pair<QString, QString>> options;
    QHash<QString, Fen> discounts;
    for (const CouponOption& coupon : readCoupons(couponCache_.value(customerId))) {
        options.append({coupon.code, coupon.name});
        discounts.insert(coupon.code, coupon.discount);
    }
    for (OrderBatchRowEditor* editor : std::as_const(editors_)) {
        if (editor->row().customerId == customerId && !editor->row().isNew())
            editor->setCouponOptions(options, discounts);
    }
}

// --- import

void OrderBatchCreateDialog::chooseFile() {
    // The size limit is checked before the file is opened, and an oversize file and an unreadable
    // file show the same toast.
    const QString path = QFileDialog::getOpenFileName(this, u"导入电子表格"_s, QString(),
                                                      u"电子表格 (*.xlsx *.csv)"_s);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.size() > core::spreadsheet::SheetLimits{}.maxFileBytes) {
        ui::toastError(this, u"导入电子表格失败"_s);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ui::toastError(this, u"导入电子表格失败"_s);
        return;
    }
    importFile(QFileInfo(path).fileName(), file.readAll());
}

// Only the first page, up to kLookupPageSize customers, is read; further matches are not seen by
// the import.
QCoro::Task<QList<batch::Candidate>> OrderBatchCreateDialog::lookupCandidates(QString field,
                                                                              QString value) {
    customers::CustomerLookupQuery query;
    query.matchField = field;
    query.matchValue = value;
    query.page = 1;
    query.perPage = customers::kLookupPageSize;
    const customers::CustomerPage page =
        co_await customers::lookupCustomers(context_, std::move(query));
    QList<batch::Candidate> found;
    for (const customers::CustomerRecord& customer : page.rows)
        found.append(candidateOf(customer));
    co_return found;
}

// After the file-name check, .csv files (compared in lower case) are read as UTF-8 text and
// anything else as the first sheet of an xlsx. A read or parse error stops the import before any
// lookup and leaves the rows untouched.
QCoro::Task<void> OrderBatchCreateDialog::importFile(QString fileName, QByteArray bytes) {
    QPointer<OrderBatchCreateDialog> self(this);
    if (const QString refusal = batch::importFileRefusal(fileName); !refusal.isEmpty()) {
        ui::toastError(this, refusal);
        co_return;
    }
    QList<core::spreadsheet::SheetRow> sheet;
    if (fileName.toLower().endsWith(u".csv")) {
        sheet = core::spreadsheet::readCsvRows(QString::fromUtf8(bytes));
    } else {
        core::spreadsheet::SheetReadResult read = core::spreadsheet::readXlsxFirstSheet(bytes);
        if (!read.error.isEmpty()) {
            ui::toastError(this, read.error);
            co_return;
        }
        sheet = std::move(read.rows);
    }
    const batch::ImportParse parse = batch::importItems(sheet);
    if (!parse.error.isEmpty()) {
        ui::toastError(this, parse.error);
        co_return;
    }
    // Disables submit, retry and import while the customer lookups run.
    setBusy(true);
    // Each distinct lookup once per import.
    QHash<QString, QList<batch::Candidate>> answers;
    try {
        for (const batch::ImportItem& item : parse.items) {
            // Each item asks up to three lookups: its normalized identity, its phone and its
            // trimmed name. The key is the field, a newline and the value, so two items with the
            // same phone share one request, and empty values are never looked up.
            const std::pair<QString, QString> lookups[] = {
                {u"identity"_s, batch::normalizeIdentity(item.identity)},
                {u"phone"_s, item.phone},
                {u"name"_s, item.name.trimmed()}};
            for (const auto& [field, value] : lookups) {
                const QString key = field + u'\n' + value;
                if (value.isEmpty() || answers.contains(key))
                    continue;
                auto found = co_await lookupCandidates(field, value);
                if (!self)
                    co_return;
                answers.insert(key, std::move(found));
            }
        }
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        setBusy(false);
        ui::toastError(this, error.message().isEmpty() ? u"导入电子表格失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    setBusy(false);

    QList<BatchRow> imported;
    QHash<QString, batch::Candidate> matchedCustomers;
    int matched = 0;
    int conflicts = 0;
    int created = 0;
    for (const batch::ImportItem& item : parse.items) {
        QList<batch::Candidate> pool;
        QSet<QString> seen;
        // The pool merges the answers in the order identity, phone, name, keeping each customer id
        // once. For example, if identity and phone both return customer A and the name returns A
        // and B, the pool is [A, B]. Keys with empty values are not in answers and add nothing.
        for (const QString& key : {u"identity\n"_s + batch::normalizeIdentity(item.identity),
                                   u"phone\n"_s + item.phone, u"name\n"_s + item.name.trimmed()}) {
            for (const batch::Candidate& candidate : answers.value(key)) {
                if (!seen.contains(candidate.id)) {
                    seen.insert(candidate.id);
                    pool.append(candidate);
                }
            }
        }
        // Each item counts toward exactly one of matched, conflicts or created, so the three
        // always add up to the number of imported rows.
        const batch::MatchDecision decision = batch::matchCustomer(item, pool);
        if (decision.kind == batch::MatchKind::Matched) {
            ++matched;
            matchedCustomers.insert(decision.customer->id, *decision.customer);
        } else if (decision.kind == batch::MatchKind::Conflict) {
            ++conflicts;
        } else {
            ++created;
        }
        imported.append(batch::rowFromImport(item, decision));
    }
    // Old results belong to rows that are about to be replaced, so they are cleared first.
    results_.clear();
    showResults();
    replaceRows(imported);
    // Only rows matched to an existing customer get the customer card and a coupon request;
    // conflict rows and new customers are left for the user.
    for (OrderBatchRowEditor* editor : std::as_const(editors_)) {
        const QString id = editor->row().customerId;
        if (!id.isEmpty() && matchedCustomers.contains(id)) {
            editor->showCustomer(recordOf(matchedCustomers.value(id)));
            requestCoupons(editor, id);
        }
    }
    const int total = int(imported.size());
    // Joined with full-width commas, for example "客户.xlsx，已填入 3 行，匹配已有 2 行，新客户 1 行". The 需确认 part
    // is added only when there are conflicts.
    QStringList parts{fileName, u"已填入 %1 行"_s.arg(total), u"匹配已有 %1 行"_s.arg(matched),
                      u"新客户 %1 行"_s.arg(created)};
    if (conflicts > 0)
        parts.append(u"需确认 %1 行"_s.arg(conflicts));
    summary_ = parts.join(u"，"_s);
    summaryLabel_->setText(summary_);
    if (conflicts > 0)
        ui::toastWarning(this,
                         u"已导入 %1 行，其中 %2 行需要人工确认客户"_s.arg(total).arg(conflicts));
    else
        ui::toastSuccess(
            this,
            u"已导入 %1 行，匹配已有 %2 行，新客户 %3 行"_s.arg(total).arg(matched).arg(created));
}

QString OrderBatchCreateDialog::importSummary() const {
    return summary_;
}

// --- submitting

QCoro::Task<void> OrderBatchCreateDialog::submit(bool onlyFailed) {
    // busy_ makes a second click a no-op while a request or import runs. With onlyFailed and
    // nothing failed, the user is told so; with an empty send list otherwise, every row is already
    // created.
    QPointer<OrderBatchCreateDialog> self(this);
    if (busy_)
        co_return;
    const QList<BatchRow> current = rows();
    const QList<int> positions = batch::rowsToSend(current, onlyFailed);
    if (onlyFailed && positions.isEmpty()) {
        ui::toastInfo(this, u"当前没有失败行"_s);
        co_return;
    }
    if (positions.isEmpty()) {
        ui::toastInfo(this, u"所有行均已创建成功"_s);
        co_return;
    }
    // Checks run cheapest first and stop at the first failure: the shared fields, then the
    // completeness of every row to send, then the references, the price and finally the balance
    // rows.
    const batch::BatchCommon shared = common();
    if (const std::optional<QString> failure = batch::checkCommon(shared)) {
        ui::toastWarning(this, *failure);
        co_return;
    }
    for (int position : positions) {
        if (!batch::rowComplete(current.at(position), shared.isCustom())) {
            ui::toastWarning(this, batch::incompleteRowsMessage(shared.isCustom()));
            co_return;
        }
    }
    // Custom orders need only a service-issued handler id. Catalogue orders also need
    // service-issued line and departure ids that are still present in the input lists.
    const bool referencesFound = core::isServiceUuid(shared.handlerId) &&
                                 (shared.isCustom() || (core::isServiceUuid(shared.productId) &&
                                                        core::isServiceUuid(shared.departureId) &&
                                                        chosenProduct() && chosenDeparture()));
    if (!referencesFound) {
        ui::toastWarning(this, u"订单基础资料尚未加载完成，请稍后重试"_s);
        co_return;
    }
    if (!shared.isCustom() && shared.unitPrice <= 0) {
        ui::toastWarning(this, u"所选线路未配置有效售价，无法批量下单"_s);
        co_return;
    }
    if (const std::optional<QString> failure =
            batch::checkBalanceRows(shared, current, positions)) {
        ui::toastWarning(this, *failure);
        co_return;
    }

    setBusy(true);
    QJsonValue answer;
    QString failure;
    try {
        // The request is built from the snapshot taken at the start, so edits made while it is
        // pending are not sent.
        auto awaited =
            co_await submitOrderBatch(context_, batch::batchRequest(shared, current, positions));
        answer = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().isEmpty() ? u"批量下单失败"_s : error.message();
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    const QList<batch::RowResult> answered = batch::readBatchAnswer(answer);
    // The answer is applied to freshly read rows. An editor is reset only when its last result or
    // status text changed, so edits made meanwhile are kept on untouched rows.
    QList<BatchRow> updated = rows();
    // The rows may have been edited while the request ran: only statuses change.
    batch::applyResults(updated, answered);
    for (int i = 0; i < editors_.size() && i < updated.size(); ++i) {
        if (updated.at(i).lastResult != editors_.at(i)->row().lastResult ||
            updated.at(i).statusText != editors_.at(i)->row().statusText)
            editors_.at(i)->setRow(updated.at(i));
    }
    // A new result replaces an older one with the same row number, and the list is then sorted by
    // row number. After a retry, each row shows only its latest outcome.
    for (const batch::RowResult& result : answered) {
        results_.removeIf(
            [&result](const batch::RowResult& old) { return old.rowNo == result.rowNo; });
        results_.append(result);
    }
    std::sort(
        results_.begin(), results_.end(),
        [](const batch::RowResult& a, const batch::RowResult& b) { return a.rowNo < b.rowNo; });
    showResults();

    int succeeded = 0;
    QList<QJsonObject> orderRows;
    // Every success is counted, but only successes with an order id yield a summary entry; its
    // title falls back to the id when the order number is empty.
    for (const batch::RowResult& result : answered) {
        if (!result.success)
            continue;
        ++succeeded;
        if (result.orderId.isEmpty())
            continue;
        orderRows.append({{u"id"_s, result.orderId},
                          {u"title"_s, result.orderNo.isEmpty() ? result.orderId : result.orderNo},
                          {u"subtitle"_s, u"批量下单成功"_s},
                          {u"status"_s, u"待确认"_s},
                          {u"tone"_s, u"warn"_s},
                          {u"tags"_s, QJsonArray()}});
    }
    const QString message = u"批量下单完成，成功 %1 条"_s.arg(succeeded);
    if (succeeded > 0)
        ui::toastSuccess(this, message);
    else
        ui::toastWarning(this, message);
    // ordersCreated is emitted only when at least one order was created.
    if (succeeded > 0)
        Q_EMIT ordersCreated(succeeded, orderRows);
}

// The results box is hidden whenever there is nothing to list, for example after reset() or a new
// import.
void OrderBatchCreateDialog::showResults() {
    QStringList lines;
    for (const batch::RowResult& result : std::as_const(results_))
        lines.append(batch::resultLine(result));
    resultsText_->setText(lines.join(u'\n'));
    resultsBox_->setVisible(!lines.isEmpty());
}

// Cancel and 新增一行 stay enabled, so rows can still be added or removed while busy.
void OrderBatchCreateDialog::setBusy(bool busy) {
    busy_ = busy;
    submit_->setEnabled(!busy);
    retry_->setEnabled(!busy);
    import_->setEnabled(!busy);
    submit_->setText(busy ? u"提交中…"_s : u"提交批量下单"_s);
}

}  // namespace xianyue::orders::views
