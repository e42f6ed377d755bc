/*
 * Builds the single-order form used both to create an order and to edit a saved one, and turns its
 * contents into a record for submitOrderRecord. The constructor lays out every field once, then
 * restores the record carried in the input or presets a new order; restoring_ mutes the handlers'
 * side effects while it does so. Field changes toggle which fields show (reflowFields then repacks
 * the grid), refresh the price options and call refreshAmounts, which recomputes the totals.
 * Choosing a customer starts loads of relatives, coupons and balance, and late answers are dropped
 * by ticket or customer-id checks.
 */
#include "client/orders/views/order_create_dialog.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_pickers.h"
#include "client/orders/order_amounts.h"
#include "client/orders/order_vocabularies.h"
#include "client/orders/views/order_create_payment_section.h"
#include "client/orders/views/order_form_services.h"
#include "client/orders/views/order_tourists_section.h"
#include "client/tours/departure_record.h"
#include "client/tours/product_record.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace json = core::json;
using core::Fen;

namespace {

// A package the order can add in any quantity. Its price is in fen, and the card shows whole yuan
// by integer division, so 16800 reads ¥168.
struct Package {
    QString id;
    QString name;
    QString content;
    Fen price;
};
// Index i pairs with packageQuantities_[i] and packageCounts_[i]. restoreRecord matches saved
// packages by name, so a saved quantity comes back only if its name is listed here.
const Package kPackages[3] = {
    {u"airport-transfer"_s, u"接送机服务"_s, u"机场/车站接送，按游客人数安排车辆"_s, 16800},
    {u"photo-service"_s, u"旅拍套餐"_s, u"精选景点跟拍与电子照片交付"_s, 39900},
    {u"insurance-upgrade"_s, u"升级保险"_s, u"高保额旅行险与紧急救援服务"_s, 8800}};

// The product id used as option value, the same id chosenProduct searches for.
QString productLabelIdOf(const QJsonObject& product) {
    return tours::productId(product);
}

// Only products with one of these two status labels are offered for a new order; an edited order's
// own product is added by restoreRecord.
bool productOffered(const QJsonObject& product) {
    const QString label = tours::productStatusLabel(tours::productStatusCode(product));
    return label == u"上架中" || label == u"活动中";
}

}  // namespace

// initialRecord is written only when present, so fromJson can tell an edit from a new order by
// whether the key holds an object.
QJsonObject OrderCreateInput::toJson() const {
    QJsonObject object{{u"stores"_s, stores},
                       {u"products"_s, products},
                       {u"departures"_s, departures},
                       {u"employees"_s, employees},
                       {u"paymentChannels"_s, paymentChannels},
                       {u"initialCustomer"_s, initialCustomer},
                       {u"currentStoreId"_s, currentStoreId},
                       {u"defaultOrderDate"_s, defaultOrderDate},
                       {u"activityId"_s, activityId},
                       {u"activityName"_s, activityName},
                       {u"mayCollectOnline"_s, mayCollectOnline}};
    if (initialRecord)
        object.insert(u"initialRecord"_s, *initialRecord);
    return object;
}

// Missing keys give empty arrays and strings, and false for mayCollectOnline. A non-object
// initialRecord leaves the input in new-order mode.
OrderCreateInput OrderCreateInput::fromJson(const QJsonObject& json) {
    OrderCreateInput input;
    input.stores = json.value(u"stores"_s).toArray();
    input.products = json.value(u"products"_s).toArray();
    input.departures = json.value(u"departures"_s).toArray();
    input.employees = json.value(u"employees"_s).toArray();
    input.paymentChannels = json.value(u"paymentChannels"_s).toArray();
    input.initialCustomer = json.value(u"initialCustomer"_s).toObject();
    if (json.value(u"initialRecord"_s).isObject())
        input.initialRecord = json.value(u"initialRecord"_s).toObject();
    input.currentStoreId = json.value(u"currentStoreId"_s).toString();
    input.defaultOrderDate = json.value(u"defaultOrderDate"_s).toString();
    input.activityId = json.value(u"activityId"_s).toString();
    input.activityName = json.value(u"activityName"_s).toString();
    input.mayCollectOnline = json.value(u"mayCollectOnline"_s).toBool();
    return input;
}

OrderCreateDialog::OrderCreateDialog(core::WindowContext& context, OrderCreateInput input,
                                     QWidget* parent)
    : QWidget(parent), context_(context), input_(std::move(input)) {
    setObjectName(u"orderCreateDialog"_s);
    // One key per opening of the form, kept across its retries.
    idempotencyKey_ = core::makeIdempotencyKey(u"desktop-order-balance:");
    // Must run before restoreRecord or resetForNewOrder, since both write to the widgets it
    // creates.
    buildForm();
    if (input_.initialRecord)
        restoreRecord(*input_.initialRecord);
    else
        resetForNewOrder();
}

OrderCreateDialog::~OrderCreateDialog() = default;

// The labelled box placed under the key, or null for an unknown key.
QWidget* OrderCreateDialog::field(const QString& key) const {
    return fieldBoxes_.value(key);
}

// Creates the fields in display order inside a scrolling body, then the footer, then the signal
// connections. Because connections come last, no handler fires while the form is being built.
void OrderCreateDialog::buildForm() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setAccessibleName(u"订单信息"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    fieldGrid_ = grid;
    // Wraps an editor with its caption and records the box with its wide flag in fieldOrder_ and
    // under its key in fieldBoxes_. The order of place calls is the order reflowFields lays the
    // fields out in.
    const auto place = [&](const QString& key, const QString& label, QWidget* editor, bool wide) {
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(label);
        caption->setBuddy(editor);
        layout->addWidget(caption);
        layout->addWidget(editor);
        // A value shown as text reads as itself, with the field's name as its description.
        if (qobject_cast<QLabel*>(editor))
            editor->setAccessibleDescription(label);
        else if (editor->accessibleName().isEmpty())
            editor->setAccessibleName(label);
        // A provisional spot in a new row; reflowFields later removes every box and packs only the
        // shown ones.
        grid->addWidget(box, grid->rowCount(), 0);
        fieldOrder_.append({box, wide});
        fieldBoxes_.insert(key, box);
    };

    // Other code tests the mode by the values existing and new.
    customerMode_ = new ui::SelectInput;
    customerMode_->setOptions({{u"已有客户"_s, u"existing"_s}, {u"新客户"_s, u"new"_s}});
    place(u"customer_mode"_s, u"客户来源"_s, customerMode_, false);
    contactPhone_ = new ui::TextInput;
    place(u"contact_phone"_s, u"联系电话"_s, contactPhone_, false);
    customerPicker_ = new customers::CustomerRemoteSelect(context_);
    customerPicker_->setAccessibleName(u"客户姓名"_s);
    // Shown only for an existing customer; the name input below takes its place for a new one.
    place(u"customer_id"_s, u"客户姓名"_s, customerPicker_, false);
    customerNameInput_ = new ui::TextInput;
    customerNameInput_->setPlaceholderText(u"请输入新客户姓名"_s);
    place(u"customer_name_input"_s, u"客户姓名"_s, customerNameInput_, false);
    store_ = new ui::SelectInput;
    QList<ui::SelectOption> stores;
    for (const QJsonValue entry : std::as_const(input_.stores))
        stores.append({entry[u"label"_s].toString(), entry[u"value"_s].toString()});
    store_->setOptions(stores);
    place(u"store_id"_s, u"所属门店"_s, store_, false);
    idCard_ = new ui::TextInput;
    // Together with the filter connected below, this keeps the identity number to at most 18
    // characters.
    idCard_->setMaxLength(18);
    place(u"customer_id_card"_s, u"身份证"_s, idCard_, false);
    orderType_ = new ui::SelectInput;
    // Choosing offline_adjustment makes this a custom order, see customOrder.
    orderType_->setOptions(
        {{orderTypeLabel(OrderType::Confirmed), u"confirmed"_s},
         {orderTypeLabel(OrderType::Reserved), u"reserved"_s},
         {orderTypeLabel(OrderType::OfflineAdjustment), u"offline_adjustment"_s}});
    place(u"order_type"_s, u"订单类型"_s, orderType_, false);
    product_ = new ui::SelectInput;
    product_->setPlaceholder(u"请选择旅游线路"_s);
    place(u"product_id"_s, u"旅游线路"_s, product_, false);
    productName_ = new ui::TextInput;
    place(u"product_name"_s, u"线路名称"_s, productName_, false);
    departure_ = new ui::SelectInput;
    place(u"departure_id"_s, u"团期计划"_s, departure_, false);
    destination_ = new ui::TextInput;
    destination_->setPlaceholderText(u"选择线路或团期后自动带出"_s);
    place(u"destination"_s, u"目的地"_s, destination_, false);
    departureDate_ = new ui::DateInput;
    place(u"departure_date"_s, u"团期日期"_s, departureDate_, false);
    productOwner_ = new QLabel(u"选择线路后自动带出"_s);
    place(u"product_owner"_s, u"线路负责人"_s, productOwner_, false);

    tourists_ = new OrderTouristsSection;
    place(u"tourists"_s, u"游客信息"_s, tourists_, true);
    coupon_ = new ui::SelectInput;
    coupon_->setPlaceholder(u"无优惠券"_s);
    place(u"coupon_code"_s, u"订单优惠券"_s, coupon_, false);
    customSettlement_ = new ui::NumberInput;
    customSettlement_->setDecimals(2);
    // Holds yuan with two decimals and steps by 100; amounts() turns it into fen with
    // roundedCents.
    customSettlement_->setMaximum(99'999'999);
    customSettlement_->setSingleStep(100);
    place(u"custom_settlement_amount"_s, u"录入结算价"_s, customSettlement_, false);
    // Shows the quantity computed by refreshAmounts; it is not editable.
    quantity_ = new QLabel(u"1"_s);
    place(u"quantity"_s, u"数量"_s, quantity_, false);
    orderDate_ = new ui::DateInput;
    place(u"order_date"_s, u"下单时间"_s, orderDate_, false);

    packagesBox_ = new QWidget;
    auto* packages = new QHBoxLayout(packagesBox_);
    packages->setContentsMargins(0, 0, 0, 0);
    // One card per package. The lambdas capture i, so each pair of buttons changes only its own
    // entry in packageQuantities_.
    for (int i = 0; i < 3; ++i) {
        auto* card = new QWidget;
        card->setObjectName(u"packageCard"_s);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->addWidget(new QLabel(u"自选包 %1　%2　¥%3"_s.arg(i + 1)
                                             .arg(kPackages[i].name)
                                             .arg(kPackages[i].price / 100)));
        auto* content = new QLabel(kPackages[i].content);
        content->setWordWrap(true);
        cardLayout->addWidget(content);
        auto* counter = new QHBoxLayout;
        auto* minus = new QPushButton(u"−"_s);
        minus->setAccessibleName(u"减少%1"_s.arg(kPackages[i].name));
        auto* count = new QLabel(u"0"_s);
        auto* plus = new QPushButton(u"+"_s);
        plus->setAccessibleName(u"增加%1"_s.arg(kPackages[i].name));
        counter->addWidget(minus);
        counter->addWidget(count);
        counter->addWidget(plus);
        counter->addStretch();
        cardLayout->addLayout(counter);
        packageCounts_.append(count);
        connect(minus, &QPushButton::clicked, this, [this, i] {
            // Stops at zero; refreshAmounts then rewrites every count label.
            packageQuantities_[i] = qMax(0, packageQuantities_[i] - 1);
            refreshAmounts();
        });
        connect(plus, &QPushButton::clicked, this, [this, i] {
            ++packageQuantities_[i];
            refreshAmounts();
        });
        packages->addWidget(card);
    }
    place(u"packages"_s, u"线路自选包内容"_s, packagesBox_, true);

    needVehicle_ = new QCheckBox(u"派车"_s);
    place(u"need_vehicle"_s, u"是否派车"_s, needVehicle_, false);
    vehicleFee_ = new ui::NumberInput;
    vehicleFee_->setDecimals(2);
    vehicleFee_->setMaximum(99'999'999);
    place(u"vehicle_fee"_s, u"派车费用"_s, vehicleFee_, false);
    handler_ = new ui::SelectInput;
    QList<ui::SelectOption> employees;
    for (const QJsonValue entry : std::as_const(input_.employees))
        employees.append({entry[u"name"_s].toString(), entry[u"id"_s].toString()});
    handler_->setOptions(employees);
    place(u"handler_id"_s, u"负责员工"_s, handler_, false);

    // Built with the edit flag, the online channels read from the input, and the permission to
    // collect online.
    payment_ = new OrderCreatePaymentSection(
        isEditMode(), readOnlineChannels(input_.paymentChannels), input_.mayCollectOnline);
    place(u"payment"_s, u"收款信息"_s, payment_, true);
    remark_ = new ui::TextArea;
    remark_->setRows(4);
    place(u"remark"_s, u"订单备注"_s, remark_, true);
    reflowFields();

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 8, 24, 16);
    footerTotal_ = new QLabel;
    footerTotal_->setObjectName(u"orderTotal"_s);
    footer->addWidget(footerTotal_);
    footer->addStretch();
    auto* cancel = new QPushButton(u"取消"_s);
    cancel->setAccessibleName(cancel->text());
    connect(cancel, &QPushButton::clicked, this, &OrderCreateDialog::cancelled);
    footer->addWidget(cancel);
    // The caption follows the mode, and runSubmit restores the same caption after a submit.
    submit_ = new QPushButton(isEditMode() ? u"保存"_s : u"提交"_s);
    submit_->setObjectName(u"primary"_s);
    submit_->setAccessibleName(submit_->text());
    connect(submit_, &QPushButton::clicked, this, &OrderCreateDialog::submit);
    footer->addWidget(submit_);
    outer->addLayout(footer);

    connect(customerMode_, &ui::SelectInput::valueChanged, this,
            &OrderCreateDialog::onCustomerModeChanged);
    connect(customerPicker_, &customers::CustomerRemoteSelect::customerChosen, this,
            [this](const QString& id, const std::optional<customers::CustomerRecord>& customer) {
                if (customer)
                    onCustomerChosen(id, customer->customerName, customer->phone, customer->idCard);
                else
                    onCustomerChosen({}, {}, {}, {});
            });
    // In new-customer mode, name and phone edits update the customer's own tourist entry.
    for (QLineEdit* edit : {customerNameInput_, contactPhone_})
        connect(edit, &QLineEdit::textEdited, this, &OrderCreateDialog::onNewCustomerEdited);
    // Keeps only digits and x or X, uppercased, and cuts the result to 18 characters: typing 1234
    // 5x gives 12345X. setText does not emit textEdited, so the filter never runs on its own
    // output.
    connect(idCard_, &QLineEdit::textEdited, this, [this](const QString& text) {
        QString reduced;
        for (const QChar c : text) {
            if (c.isDigit() || c == u'x' || c == u'X')
                reduced.append(c.toUpper());
        }
        idCard_->setText(reduced.left(18));
        onNewCustomerEdited();
    });
    connect(orderType_, &ui::SelectInput::valueChanged, this,
            &OrderCreateDialog::onOrderTypeChanged);
    connect(product_, &ui::SelectInput::valueChanged, this, &OrderCreateDialog::onProductChanged);
    connect(departure_, &ui::SelectInput::valueChanged, this,
            &OrderCreateDialog::onDepartureChanged);
    connect(coupon_, &ui::SelectInput::valueChanged, this, &OrderCreateDialog::refreshAmounts);
    connect(customSettlement_, &QDoubleSpinBox::valueChanged, this,
            &OrderCreateDialog::refreshAmounts);
    // Unchecking zeroes the fee and disables its input, so the fee holds a value only while a
    // vehicle is wanted.
    connect(needVehicle_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            vehicleFee_->setValue(0);
        vehicleFee_->setEnabled(on);
        refreshAmounts();
    });
    connect(vehicleFee_, &QDoubleSpinBox::valueChanged, this, &OrderCreateDialog::refreshAmounts);
    connect(tourists_, &OrderTouristsSection::changed, this, &OrderCreateDialog::refreshAmounts);
    connect(payment_, &OrderCreatePaymentSection::changed, this,
            &OrderCreateDialog::refreshAmounts);
    // Loads the balance of whichever customer is chosen at that moment.
    connect(payment_, &OrderCreatePaymentSection::balanceRequested, this,
            [this] { loadBalance(customerId_); });
}

bool OrderCreateDialog::customOrder() const {
    return orderType_->value() == u"offline_adjustment";
}

// Searches input_.products, which restoreRecord extends with the edited order's product. With no
// selection, or an id not in the list, it returns nothing.
std::optional<QJsonObject> OrderCreateDialog::chosenProduct() const {
    const QString id = product_->value();
    if (id.isEmpty())
        return std::nullopt;
    for (const QJsonValue entry : std::as_const(input_.products)) {
        if (productLabelIdOf(entry.toObject()) == id)
            return entry.toObject();
    }
    return std::nullopt;
}

// restoring_ is set while the defaults are written, so handlers reached from these writes skip
// their side effects. Once it is cleared, the mode and type handlers are called explicitly.
void OrderCreateDialog::resetForNewOrder() {
    restoring_ = true;
    customerMode_->setValue(u"existing"_s);
    orderType_->setValue(u"confirmed"_s);
    // An empty default date falls back to today's date in Shanghai time.
    orderDate_->setValue(input_.defaultOrderDate.isEmpty() ? core::todayInShanghaiText()
                                                           : input_.defaultOrderDate);
    if (!input_.employees.isEmpty())
        handler_->setValue(input_.employees.first()[u"id"_s].toString());
    bool storeOffered = false;
    // Uses the current store only if an option carries its id; otherwise the first store, or none
    // when there are no stores.
    for (const ui::SelectOption& option : store_->options())
        storeOffered = storeOffered || option.value == input_.currentStoreId;
    if (storeOffered)
        store_->setValue(input_.currentStoreId);
    else if (!store_->options().isEmpty())
        store_->setValue(store_->options().first().value);
    QList<ui::SelectOption> products;
    for (const QJsonValue entry : std::as_const(input_.products)) {
        const QJsonObject product = entry.toObject();
        if (productOffered(product))
            products.append({tours::productName(product), productLabelIdOf(product)});
    }
    product_->setOptions(products);
    restoring_ = false;
    onCustomerModeChanged();
    onOrderTypeChanged();
    // A preset customer in the input is shown in the picker and chosen, which fills the phone,
    // tourists, coupons and balance.
    const QString presetId = input_.initialCustomer.value(u"id"_s).toString();
    if (!presetId.isEmpty()) {
        customerPicker_->setSelectedOptions(
            {{input_.initialCustomer.value(u"name"_s).toString(), presetId}});
        onCustomerChosen(presetId, input_.initialCustomer.value(u"name"_s).toString(),
                         input_.initialCustomer.value(u"phone"_s).toString(), {});
    }
    refreshAmounts();
}

// Fills the form from a saved record under restoring_. Each value is read from the first of its
// listed keys that the record holds.
void OrderCreateDialog::restoreRecord(const QJsonObject& record) {
    restoring_ = true;
    const QString mode = json::firstText(record, {u"customer_mode"});
    // The mode may be stored as a code or a label; any other text counts as an existing customer.
    customerMode_->setValue(mode == u"new" || mode == u"新客户" ? u"new"_s : u"existing"_s);
    const OrderType type = orderTypeOf(json::firstText(record, {u"order_type_code", u"order_type"}),
                                       OrderTypeReading::Form);
    orderType_->setValue(orderTypeCode(type));
    customerId_ = json::firstText(record, {u"customer_id"});
    customerLabel_ = json::firstText(record, {u"customer_name", u"customer"});
    // The picker shows the saved name under a fixed value, while the real id is kept in
    // customerId_.
    customerPicker_->setSelectedOptions({{customerLabel_, u"order-customer"_s}});
    customerNameInput_->setText(customerLabel_);
    contactPhone_->setText(json::firstText(record, {u"contact_phone"}));
    idCard_->setText(json::firstText(record, {u"customer_id_card"}));
    const QString storeId = json::firstText(record, {u"store_id"});
    store_->setValue(storeId);
    // If the id matches no offered store, the value stays empty and the store is matched by name
    // instead.
    if (store_->value().isEmpty()) {
        const QString storeName = json::firstText(record, {u"store_name", u"store_name_snapshot"});
        for (const ui::SelectOption& option : store_->options()) {
            if (option.label == storeName)
                store_->setValue(option.value);
        }
    }
    // The order's own product and departure as fixed entries: their ids are no UUIDs, so the
    // service keeps what the order has unless the user picks another.
    const double total = json::firstNumber(record, {u"total_amount", u"amount"}).value_or(0);
    double packagesAmount = 0;
    // Sums the saved package amounts and restores the quantity of each package whose name matches
    // kPackages; packages with unmatched names still count toward the sum.
    for (const QJsonValue entry : json::toArray(record.value(u"order_packages"_s))) {
        const QJsonObject package = entry.toObject();
        packagesAmount += json::firstNumber(package, {u"amount"}).value_or(0);
        for (int i = 0; i < 3; ++i) {
            if (json::firstText(package, {u"name"}) == kPackages[i].name)
                packageQuantities_[i] = int(json::firstNumber(package, {u"quantity"}).value_or(0));
        }
    }
    const double vehicle = json::firstNumber(record, {u"vehicle_fee"}).value_or(0);
    const double discount = json::firstNumber(record, {u"coupon_discount"}).value_or(0);
    const int quantity = int(json::firstNumber(record, {u"quantity"}).value_or(1));
    // Takes the packages and vehicle fee out of the total, adds the coupon back, divides by the
    // quantity (at least 1) and floors at 0. For example, total 2000, packages 168, vehicle 0,
    // discount 50 and quantity 2 give (2000 − 168 + 50) / 2 = 941.
    const double perTourist =
        qMax(0.0, (total - packagesAmount - vehicle + discount) / qMax(1, quantity));
    // For a product order, the fixed product is prepended to input_.products so chosenProduct and
    // the price options find it, and both selection lists are cut to that one entry.
    if (type != OrderType::OfflineAdjustment) {
        QJsonObject fixed{{u"id"_s, u"order-product"_s},
                          {u"title"_s, json::firstText(record, {u"product_name"})},
                          {u"destination"_s, json::firstText(record, {u"destination"})},
                          {u"adult_price"_s, perTourist},
                          {u"status"_s, u"active"_s}};
        input_.products.prepend(fixed);
        product_->setOptions({{fixed[u"title"_s].toString(), u"order-product"_s}});
        product_->setValue(u"order-product"_s);
        departure_->setOptions({{json::firstText(record, {u"departure_date"}) + u" - "_s +
                                     fixed[u"title"_s].toString(),
                                 u"order-departure"_s}});
        departure_->setValue(u"order-departure"_s);
    } else {
        // A custom order restores its typed product name, date and settlement instead.
        productName_->setText(json::firstText(record, {u"product_name"}));
        departureDate_->setValue(json::firstText(record, {u"departure_date"}));
        customSettlement_->setValue(
            json::firstNumber(record, {u"settlement_amount", u"cost_amount"}).value_or(0));
    }
    destination_->setText(json::firstText(record, {u"destination"}));
    // left(10) keeps the date part of a date-time.
    orderDate_->setValue(json::firstText(record, {u"order_date"}).left(10));
    const QString handler = json::firstText(record, {u"handler_id"});
    handler_->setValue(handler);
    // A handler id matching no employee falls back to a match by name, then to the first employee.
    if (handler_->value().isEmpty()) {
        const QString name = json::firstText(record, {u"handler_name", u"owner"});
        for (const ui::SelectOption& option : handler_->options()) {
            if (option.label == name)
                handler_->setValue(option.value);
        }
    }
    if (handler_->value().isEmpty() && !handler_->options().isEmpty())
        handler_->setValue(handler_->options().first().value);
    const QString collection =
        json::firstText(record, {u"collection_status", u"payment_collection_status"});
    const QStringList codes{u"unpaid"_s, u"deposit"_s, u"full"_s};
    const QStringList labels{u"未收款"_s, u"已登记定金"_s, u"已登记全款"_s};
    // Takes the collection as a code or a label: the deposit label maps to deposit, and any
    // unknown text maps to unpaid.
    payment_->setCollection(codes.contains(collection)    ? collection
                            : labels.contains(collection) ? codes.at(labels.indexOf(collection))
                                                          : u"unpaid"_s);
    const QString method = normalizePaymentMethod(json::firstText(record, {u"payment_method"}));
    // Any method containing mixed becomes mixed, and balance becomes customer_balance; other
    // methods pass through as normalised.
    payment_->setMethod(method.contains(u"mixed") ? u"mixed"_s
                        : method == u"balance"    ? u"customer_balance"_s
                                                  : method);
    payment_->setDeposit(
        roundedCents(json::firstNumber(record, {u"deposit_amount", u"paid_amount"})));
    payment_->setTickets(json::firstText(record, {u"deposit_ticket_no"}),
                         json::firstText(record, {u"group_fee_ticket_no"}));
    const QString vehicleText = json::firstText(record, {u"need_vehicle"});
    // Counts as needing a vehicle when the text contains the Chinese yes, true or 1.
    needVehicle_->setChecked(vehicleText.contains(u"是") || vehicleText.contains(u"true") ||
                             vehicleText.contains(u"1"));
    vehicleFee_->setValue(vehicle);
    remark_->setPlainText(json::firstText(record, {u"remark"}));
    const QString couponCode = json::firstText(record, {u"coupon_code"});
    // The saved coupon becomes the only coupon offered, with its saved discount, so it stays
    // selected and counted without a service call. An empty code selects the no-coupon entry.
    if (!couponCode.isEmpty())
        setCouponOptions(
            {{couponCode, couponCode, roundedCents(discount), u"历史优惠券 "_s + couponCode}});
    coupon_->setValue(couponCode);
    QList<FormTourist> tourists;
    for (const QJsonValue entry : json::toArray(record.value(u"tourists"_s)))
        tourists.append(FormTourist::fromRecord(entry.toObject()));
    // A custom order whose tourists all lack a price has its total split evenly under the manual
    // price option. For example, 1000 yuan over 3 tourists gives 333.33 each after rounding to the
    // fen.
    if (type == OrderType::OfflineAdjustment && !tourists.isEmpty() &&
        std::none_of(tourists.cbegin(), tourists.cend(),
                     [](const FormTourist& t) { return t.price > 0; })) {
        const Fen share = roundedCents(total / double(tourists.size()));
        for (FormTourist& t : tourists) {
            t.optionId = kManualPriceOption;
            t.price = share;
        }
    }
    // Handlers run only after restoring_ is cleared. Price options are refreshed before the
    // tourists are set, so the tourists meet the options they will be priced against.
    restoring_ = false;
    onCustomerModeChanged();
    onOrderTypeChanged();
    refreshPriceOptions();
    tourists_->setTourists(tourists);
    refreshAmounts();
}

void OrderCreateDialog::reflowFields() {
    // Shown fields flow two to a row (wide ones take a row), so hidden ones leave no holes.
    for (const auto& [box, wide] : std::as_const(fieldOrder_))
        fieldGrid_->removeWidget(box);
    int row = 0;
    int column = 0;
    for (const auto& [box, wide] : std::as_const(fieldOrder_)) {
        if (box->isHidden())
            continue;
        if (wide && column != 0) {
            ++row;
            column = 0;
        }
        fieldGrid_->addWidget(box, row, column, 1, wide ? 2 : 1);
        column = wide ? 2 : column + 1;
        if (column >= 2) {
            column = 0;
            ++row;
        }
    }
}

// Visibility follows the mode even while restoring; clearing fields and rechoosing the preset
// customer happen only outside restoring.
void OrderCreateDialog::onCustomerModeChanged() {
    const bool isNew = customerMode_->value() == u"new";
    fieldBoxes_.value(u"customer_id"_s)->setVisible(!isNew);
    fieldBoxes_.value(u"customer_name_input"_s)->setVisible(isNew);
    fieldBoxes_.value(u"customer_id_card"_s)->setVisible(isNew);
    reflowFields();
    if (restoring_)
        return;
    // A new customer keeps nothing from an earlier choice: the customer, tourists and coupons are
    // all cleared.
    if (isNew) {
        customerId_.clear();
        customerLabel_.clear();
        customerNameInput_->clear();
        idCard_->clear();
        contactPhone_->clear();
        tourists_->setTourists({});
        tourists_->setEmptyText(u"新客户请至少手动录入 1 位游客"_s);
        setCouponOptions({});
    } else {
        tourists_->setEmptyText(u"请先选择客户"_s);
        // When creating an order, switching back to an existing customer chooses the input's
        // preset customer again, if there is one.
        const QString presetId = input_.initialCustomer.value(u"id"_s).toString();
        if (!presetId.isEmpty() && !isEditMode())
            onCustomerChosen(presetId, input_.initialCustomer.value(u"name"_s).toString(),
                             input_.initialCustomer.value(u"phone"_s).toString(), {});
    }
    // Balance payment and coupons both need an existing customer with an id.
    payment_->setBalanceAllowed(!isNew && !customerId_.isEmpty());
    coupon_->setEnabled(!isNew && !customerId_.isEmpty());
    refreshAmounts();
}

void OrderCreateDialog::onCustomerChosen(const QString& id, const QString& name,
                                         const QString& phone, const QString& idCard) {
    // An empty id clears the customer.
    customerId_ = id;
    // The label joins name and phone as name（phone）; buildRecord later cuts it at the full-width
    // bracket to recover the name. With no name the label is empty.
    customerLabel_ =
        name.isEmpty() ? QString() : (phone.isEmpty() ? name : u"%1（%2）"_s.arg(name, phone));
    customerIdCard_ = idCard;
    contactPhone_->setText(phone);
    tourists_->setCustomerIdCard(idCard);
    tourists_->setEmptyText(id.isEmpty() ? u"请先选择客户"_s : u"该客户暂无关系人信息"_s);
    // Outside restoring, a coupon chosen for the previous customer is dropped.
    if (!restoring_)
        coupon_->setValue(QString());
    payment_->setBalanceAllowed(!id.isEmpty());
    coupon_->setEnabled(!id.isEmpty());
    if (id.isEmpty()) {
        tourists_->setTourists({});
        refreshAmounts();
        return;
    }
    const PersonKeys keys{name, phone, idCard};
    // The tourists start with the customer alone; loadRelatives adds relatives only when creating
    // an order.
    tourists_->setTourists(touristsForCustomer(keys, {}));
    if (!isEditMode())
        loadRelatives(id, keys);
    loadCoupons(id);
    // The balance is fetched here only if a balance method is already chosen; otherwise the
    // payment section asks for it later.
    if (isBalanceMethod(payment_->method()))
        loadBalance(id);
    refreshAmounts();
}

void OrderCreateDialog::onNewCustomerEdited() {
    if (customerMode_->value() != u"new")
        return;
    // Pushes the typed name, phone and identity number into the tourists section, in new-customer
    // mode only.
    tourists_->applyNewCustomer(customerNameInput_->text(), contactPhone_->text(), idCard_->text());
}

void OrderCreateDialog::onOrderTypeChanged() {
    // A custom order hides the product, departure, owner and packages fields and shows its own
    // name, date and settlement fields instead.
    const bool custom = customOrder();
    for (const QString& key :
         {u"product_id"_s, u"departure_id"_s, u"product_owner"_s, u"packages"_s})
        fieldBoxes_.value(key)->setVisible(!custom);
    for (const QString& key :
         {u"product_name"_s, u"departure_date"_s, u"custom_settlement_amount"_s})
        fieldBoxes_.value(key)->setVisible(custom);
    reflowFields();
    refreshPriceOptions();
}

void OrderCreateDialog::onProductChanged() {
    const std::optional<QJsonObject> product = chosenProduct();
    departure_->setEnabled(product.has_value());
    productOwner_->setText(product && !tours::productOwnerName(*product).isEmpty()
                               ? tours::productOwnerName(*product)
                               : u"选择线路后自动带出"_s);
    // The departure list is rebuilt only outside restoring, since restoreRecord sets its own fixed
    // departure.
    if (product && !restoring_) {
        destination_->setText(json::firstText(*product, {u"destination"}));
        QList<ui::SelectOption> departures;
        const QString productId = product_->value();
        const QString name = tours::productName(*product);
        for (const QJsonValue entry : std::as_const(input_.departures)) {
            const tours::DepartureRecord d = tours::DepartureRecord::fromJson(entry.toObject());
            // A departure belongs to the product if either its product id or its product name
            // matches.
            if (d.productId != productId && d.productName != name)
                continue;
            departures.append({u"%1 - %2（剩余 %3 位）"_s.arg(d.departureDate, d.productName)
                                   .arg(tours::remainingSeats(d)),
                               d.id});
        }
        // The earlier departure is set again after the options are replaced.
        const QString kept = departure_->value();
        departure_->setOptions(departures);
        departure_->setValue(kept);
    }
    refreshPriceOptions();
}

void OrderCreateDialog::onDepartureChanged() {
    for (const QJsonValue entry : std::as_const(input_.departures)) {
        const tours::DepartureRecord d = tours::DepartureRecord::fromJson(entry.toObject());
        // Copies the date part of the chosen departure, and fills the destination from the product
        // only if it is still empty.
        if (d.id == departure_->value()) {
            departureDate_->setValue(d.departureDate.left(10));
            if (destination_->text().isEmpty() && chosenProduct())
                destination_->setText(json::firstText(*chosenProduct(), {u"destination"}));
        }
    }
}

void OrderCreateDialog::refreshPriceOptions() {
    // options_ is kept because amounts() reads it on every recalculation.
    options_ = priceOptionsFor(chosenProduct(), std::nullopt, customOrder());
    tourists_->setPriceOptions(options_, customOrder());
}

void OrderCreateDialog::setCouponOptions(const QList<CouponOption>& coupons) {
    coupons_ = coupons;
    // The first entry has an empty code and stands for no coupon; the earlier selection is set
    // again after the options are replaced.
    QList<ui::SelectOption> options{{u"无优惠券"_s, QString()}};
    for (const CouponOption& coupon : coupons)
        options.append({coupon.label, coupon.code});
    const QString kept = coupon_->value();
    coupon_->setOptions(options);
    coupon_->setValue(kept);
}

// Computes twice. The first pass gives the registered amount, which sizes the balance payment
// lines; the second pass includes those lines. Lines are made only for a new order that collects
// something.
OrderAmounts OrderCreateDialog::amounts() const {
    AmountInputs inputs;
    inputs.tourists = tourists_->tourists();
    for (int i = 0; i < 3; ++i)
        inputs.packageTotal += kPackages[i].price * packageQuantities_[i];
    if (customOrder())
        inputs.packageTotal = 0;
    inputs.needVehicle = needVehicle_->isChecked();
    inputs.vehicleFee = roundedCents(vehicleFee_->value());
    // Only a non-empty code that matches the selection gives a discount.
    for (const CouponOption& coupon : coupons_) {
        if (coupon.code == coupon_->value() && !coupon.code.isEmpty())
            inputs.couponDiscount = coupon.discount;
    }
    inputs.collection = payment_->collection();
    inputs.deposit = payment_->deposit();
    inputs.customOrder = customOrder();
    inputs.customSettlement = roundedCents(customSettlement_->value());
    inputs.options = options_;
    const OrderAmounts first = computeOrderAmounts(inputs);
    inputs.onlineRequested = payment_->onlineRequested();
    const QString method = payment_->method();
    if (!isEditMode() && inputs.collection != u"unpaid" && first.registered > 0) {
        // Paying by balance puts the whole registered amount on one line. A mixed payment adds its
        // balance part and its other part, the other part only when it is not an online method.
        if (method == u"customer_balance") {
            inputs.paymentLines = {first.registered};
        } else if (method == u"balance_mixed") {
            const BalanceSplit split = payment_->split();
            if (split.balance > 0)
                inputs.paymentLines.append(split.balance);
            if (split.other > 0 && !isOnlineMethod(payment_->otherMethod()))
                inputs.paymentLines.append(split.other);
        }
    }
    return computeOrderAmounts(inputs);
}

void OrderCreateDialog::refreshAmounts() {
    // Passes the registered amount to the payment section, then recomputes, because amounts()
    // reads that section and must reflect what it now holds.
    const OrderAmounts current = amounts();
    payment_->setRegistered(current.registered);
    const OrderAmounts settled = amounts();
    payment_->showAmounts(settled);
    quantity_->setText(QString::number(settled.quantity));
    for (int i = 0; i < packageCounts_.size(); ++i)
        packageCounts_[i]->setText(QString::number(packageQuantities_[i]));
    footerTotal_->setText(core::formatYuan(settled.orderAmount, core::Decimals::Two));
}

// Gathers the form's state for checkOrderForm and returns its message, or nothing when the form
// may be sent. For an existing customer, the name checked is the picker's label.
std::optional<QString> OrderCreateDialog::check() const {
    OrderFormCheck form;
    form.newCustomer = customerMode_->value() == u"new";
    form.customerName = form.newCustomer ? customerNameInput_->text() : customerLabel_;
    form.customerId = customerId_;
    form.storeId = store_->value();
    form.contactPhone = contactPhone_->text();
    form.newCustomerIdCard = idCard_->text();
    form.orderType = orderType_->value();
    form.customOrder = customOrder();
    form.productName = productName_->text();
    form.destination = destination_->text();
    form.departureDate = departureDate_->value();
    const OrderAmounts current = amounts();
    form.orderAmount = current.orderAmount;
    form.customSettlement = roundedCents(customSettlement_->value());
    form.productId = product_->value();
    form.departureId = departure_->value();
    form.tourists = tourists_->tourists();
    form.handlerId = handler_->value();
    form.collection = payment_->collection();
    form.paymentMethod = payment_->method();
    form.deposit = payment_->deposit();
    form.registered = current.registered;
    form.balanceLoading = payment_->balanceLoading();
    form.balanceAvailable = payment_->balanceAvailable();
    form.balanceError = payment_->balanceError();
    form.split = payment_->split();
    form.otherMethod = payment_->otherMethod();
    form.mayCollectOnline = input_.mayCollectOnline;
    return checkOrderForm(form);
}

// Builds the record for submitOrderRecord. A new order gets the id new-order and no order_id, and
// all amounts are sent in yuan through yuanNumber.
QJsonObject OrderCreateDialog::buildRecord() const {
    const OrderAmounts current = amounts();
    const bool isNew = customerMode_->value() == u"new";
    const bool custom = customOrder();
    QJsonObject record;
    const QJsonObject edited = input_.initialRecord.value_or(QJsonObject());
    const QString id = json::firstText(edited, {u"id", u"order_id"});
    record.insert(u"id"_s, id.isEmpty() ? u"new-order"_s : id);
    record.insert(u"title"_s, json::firstText(edited, {u"title", u"order_no"}, u"新订单"_s));
    if (!id.isEmpty())
        record.insert(u"order_id"_s, id);
    // For an existing customer, the name is the label before the full-width bracket, which drops
    // the phone.
    const QString name = isNew ? customerNameInput_->text().trimmed()
                               : customerLabel_.section(u'（', 0, 0).trimmed();
    record.insert(u"customer_name"_s, name);
    if (!isNew)
        record.insert(u"customer_id"_s, customerId_);
    record.insert(u"customer_mode"_s, isNew ? u"新客户"_s : u"已有客户"_s);
    record.insert(u"contact_phone"_s, contactPhone_->text().trimmed());
    record.insert(u"customer_id_card"_s, isNew ? idCard_->text() : customerIdCard_);
    record.insert(u"store_id"_s, store_->value());
    for (const ui::SelectOption& option : store_->options()) {
        if (option.value == store_->value()) {
            record.insert(u"store_name"_s, option.label);
            record.insert(u"store_name_snapshot"_s, option.label);
        }
    }
    record.insert(u"order_type_code"_s, orderType_->value());
    record.insert(u"order_type"_s,
                  orderTypeLabel(orderTypeOf(orderType_->value(), OrderTypeReading::Form)));
    // Activity fields come from the input, else from the edited record, else a dash.
    record.insert(u"activity_id"_s, !input_.activityId.isEmpty()
                                        ? input_.activityId
                                        : json::firstText(edited, {u"activity_id"}, u"-"_s));
    record.insert(u"activity_name"_s, !input_.activityName.isEmpty()
                                          ? input_.activityName
                                          : json::firstText(edited, {u"activity_name"}, u"-"_s));
    if (custom) {
        record.insert(u"product_name"_s, productName_->text().trimmed());
    } else {
        record.insert(u"product_id"_s, product_->value());
        const std::optional<QJsonObject> product = chosenProduct();
        record.insert(u"product_name"_s, product ? tours::productName(*product) : QString());
        record.insert(u"departure_id"_s, departure_->value());
    }
    record.insert(u"departure_date"_s, departureDate_->value());
    record.insert(u"destination"_s, destination_->text().trimmed());
    QStringList optionLabels;
    QJsonArray tourists;
    // Only selected tourists are sent, and each price option label is listed once.
    for (const FormTourist& tourist : tourists_->tourists()) {
        if (!tourist.selected)
            continue;
        if (!tourist.optionLabel.isEmpty() && !optionLabels.contains(tourist.optionLabel))
            optionLabels.append(tourist.optionLabel);
        tourists.append(tourist.toRecord());
    }
    record.insert(u"price_option_name"_s, optionLabels.join(u"、"_s));
    record.insert(u"quantity"_s, current.quantity);
    record.insert(u"total_amount"_s, yuanNumber(current.orderAmount));
    record.insert(u"settlement_amount"_s, yuanNumber(current.settlement));
    Fen discount = 0;
    for (const CouponOption& coupon : coupons_) {
        if (!coupon.code.isEmpty() && coupon.code == coupon_->value())
            discount = coupon.discount;
    }
    record.insert(u"coupon_code"_s, coupon_->value());
    record.insert(u"coupon_discount"_s, yuanNumber(discount));
    record.insert(u"order_date"_s, orderDate_->value());
    const QString collection = payment_->collection();
    // An edit keeps the saved status code; a new order's status depends on whether a deposit is
    // being collected.
    if (isEditMode())
        record.insert(u"status_code"_s, json::firstText(edited, {u"status_code"}));
    else
        record.insert(u"order_status"_s, collection == u"deposit" ? u"待收款"_s : u"待确认"_s);
    record.insert(u"handler_id"_s, handler_->value());
    const QStringList labels{u"未收款"_s, u"已登记定金"_s, u"已登记全款"_s};
    const QStringList codes{u"unpaid"_s, u"deposit"_s, u"full"_s};
    // Maps the code to its label. An unknown code gives index −1, for which value returns the
    // first label.
    record.insert(u"collection_status"_s, labels.value(codes.indexOf(collection), labels.first()));

    // Payment lines: only the balance methods of a new order register lines of their own.
    QJsonArray payments;
    const QString method = payment_->method();
    if (!isEditMode() && collection != u"unpaid" && current.registered > 0) {
        // Each line's key adds :balance or :other to the form's key, so the two lines of one
        // payment have distinct keys.
        const auto line = [&](const QString& lineMethod, Fen amount, const QString& suffix) {
            return QJsonObject{{u"payment_method"_s, lineMethod},
                               {u"amount"_s, yuanNumber(amount)},
                               {u"payment_date"_s, orderDate_->value()},
                               {u"idempotency_key"_s, idempotencyKey_ + suffix}};
        };
        if (method == u"customer_balance") {
            payments.append(line(u"customer_balance"_s, current.registered, u":balance"_s));
        } else if (method == u"balance_mixed") {
            const BalanceSplit split = payment_->split();
            if (split.balance > 0)
                payments.append(line(u"customer_balance"_s, split.balance, u":balance"_s));
            if (split.other > 0 && !isOnlineMethod(payment_->otherMethod()))
                payments.append(line(payment_->otherMethod(), split.other, u":other"_s));
        }
        // A single line not paid by balance gets the receipt number: the group fee ticket for a
        // full payment, the deposit ticket otherwise.
        if (payments.size() == 1 &&
            payments.first()[u"payment_method"_s] != u"customer_balance"_s) {
            const QString receipt =
                collection == u"full" ? payment_->groupFeeTicket() : payment_->depositTicket();
            if (!receipt.isEmpty()) {
                QJsonObject only = payments.first().toObject();
                only.insert(u"receipt_no"_s, receipt);
                payments[0] = only;
            }
        }
    }
    // The method text is settled in steps, each overriding the one before: the label; the mixed
    // text for two lines; in edit mode the raw or saved method, or for a new order the raw offline
    // method; and last a single line's own method. A mixed payment whose balance part is 0
    // therefore sends its other method.
    QString methodText = method.isEmpty() ? u"-"_s : payment_->methodLabel(method);
    if (payments.size() == 2)
        methodText = u"余额 + 其他方式"_s;
    if (isEditMode())
        methodText =
            method.isEmpty() ? json::firstText(edited, {u"payment_method"}, u"-"_s) : method;
    else if (!method.isEmpty() && !isOnlineMethod(method) && !isBalanceMethod(method))
        methodText = method;
    if (payments.size() == 1)
        methodText = payments.first()[u"payment_method"_s].toString();
    record.insert(u"payment_method"_s, methodText);
    // A deposit amount is sent only when a deposit is being collected.
    record.insert(u"deposit_amount"_s,
                  yuanNumber(collection == u"deposit" ? current.registered : 0));
    record.insert(u"paid_amount"_s, yuanNumber(current.initiallyRegistered));
    record.insert(u"payments"_s, payments);
    // The form's key, made when it opened: a retry of the same form is recognised by the service.
    record.insert(u"idempotency_key"_s, idempotencyKey_);
    record.insert(u"remaining_amount"_s, yuanNumber(current.remaining));
    record.insert(u"need_vehicle"_s, needVehicle_->isChecked() ? u"true"_s : u"false"_s);
    record.insert(u"vehicle_fee"_s,
                  yuanNumber(needVehicle_->isChecked() ? roundedCents(vehicleFee_->value()) : 0));
    record.insert(u"deposit_ticket_no"_s, payment_->depositTicket());
    record.insert(u"group_fee_ticket_no"_s, payment_->groupFeeTicket());
    record.insert(u"remark"_s, remark_->toPlainText().trimmed());
    record.insert(u"tourists"_s, tourists);
    QJsonArray packages;
    // Only packages with a positive quantity are sent, and none at all for a custom order.
    if (!custom) {
        for (int i = 0; i < 3; ++i) {
            if (packageQuantities_[i] <= 0)
                continue;
            packages.append(
                QJsonObject{{u"name"_s, kPackages[i].name},
                            {u"content"_s, kPackages[i].content},
                            {u"price"_s, yuanNumber(kPackages[i].price)},
                            {u"quantity"_s, packageQuantities_[i]},
                            {u"amount"_s, yuanNumber(kPackages[i].price * packageQuantities_[i])}});
        }
    }
    record.insert(u"order_packages"_s, packages);
    // A requested online payment overrides earlier fields. With nothing registered up front, the
    // order is sent as unpaid with method online_qr, and the status and ticket numbers are reset.
    if (payment_->onlineRequested()) {
        if (current.initiallyRegistered == 0) {
            record.insert(u"collection_status"_s, u"未收款"_s);
            record.insert(u"payment_method"_s, u"online_qr"_s);
        }
        record.insert(u"order_status"_s, u"待确认"_s);
        record.insert(u"deposit_ticket_no"_s, QString());
        record.insert(u"group_fee_ticket_no"_s, QString());
        record.insert(u"online_payment_requested"_s, u"true"_s);
        record.insert(u"online_payment_amount"_s, yuanNumber(payment_->onlineAmount()));
        // The binding id is the method after the online_qr: prefix, so online_qr:abc gives abc.
        const QString chosen = isOnlineMethod(method) ? method : payment_->otherMethod();
        record.insert(u"online_payment_binding_id"_s,
                      chosen.mid(QStringView(u"online_qr:").size()));
        record.insert(u"online_payment_channel_name"_s, payment_->onlineChannelLabel());
    }
    return record;
}

// A second click while a submit is pending only shows a warning. The new-customer fields are
// pushed to the tourists before the check, so the check sees what was typed.
void OrderCreateDialog::submit() {
    if (submitting_) {
        ui::toastWarning(this, u"订单正在提交，请稍后重试"_s);
        return;
    }
    onNewCustomerEdited();
    if (const std::optional<QString> failure = check()) {
        ui::toastWarning(this, *failure);
        return;
    }
    runSubmit(buildRecord());
}

// The button stays disabled until the service answers. If the form is destroyed in the meantime,
// nothing else is touched. A failure shows a message and the form keeps its contents; success
// emits saved.
QCoro::Task<void> OrderCreateDialog::runSubmit(QJsonObject record) {
    QPointer<OrderCreateDialog> self(this);
    submitting_ = true;
    submit_->setEnabled(false);
    submit_->setText(u"提交中…"_s);
    // An edit sends the saved order's id; a new order sends an empty id.
    const QString editId =
        isEditMode() ? json::firstText(*input_.initialRecord, {u"id", u"order_id"}) : QString();
    QString failure;
    try {
        co_await submitOrderRecord(context_, record, editId);
    } catch (const core::ApiRequestError& error) {
        failure =
            error.message().isEmpty() ? u"订单保存失败，请保留当前内容后重试"_s : error.message();
    }
    if (!self)
        co_return;
    submitting_ = false;
    submit_->setEnabled(true);
    submit_->setText(isEditMode() ? u"保存"_s : u"提交"_s);
    if (!failure.isEmpty()) {
        ui::toastWarning(this, failure);
        co_return;
    }
    Q_EMIT saved(isEditMode() ? u"订单已保存"_s : u"订单创建成功"_s);
}

// Each call takes a ticket. An answer is applied only if no later call has started and the
// customer is unchanged, so an earlier customer's relatives never replace the current list. Errors
// are shown only for the latest call.
QCoro::Task<void> OrderCreateDialog::loadRelatives(QString customerId, PersonKeys customer) {
    QPointer<OrderCreateDialog> self(this);
    const quint64 ticket = ++relativesSequence_;
    try {
        const QJsonArray relatives = co_await loadCustomerRelatives(context_, customerId);
        if (!self || ticket != relativesSequence_ || customerId_ != customerId)
            co_return;
        tourists_->setTourists(touristsForCustomer(customer, relatives));
    } catch (const core::ApiRequestError& error) {
        if (self && ticket == relativesSequence_)
            ui::toastWarning(this,
                             error.message().isEmpty() ? u"加载客户关系人失败"_s : error.message());
    }
}

// Has no ticket: an answer is applied only while the same customer is chosen. A failure empties
// the coupon list, and amounts are recomputed after either outcome.
QCoro::Task<void> OrderCreateDialog::loadCoupons(QString customerId) {
    QPointer<OrderCreateDialog> self(this);
    try {
        const QJsonArray coupons = co_await loadAvailableCoupons(context_, customerId);
        if (self && customerId_ == customerId)
            setCouponOptions(readCoupons(coupons));
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        setCouponOptions({});
        ui::toastWarning(this,
                         error.message().isEmpty() ? u"加载客户可用优惠券失败"_s : error.message());
    }
    if (self)
        refreshAmounts();
}

// Marks the balance as loading. A result is applied only for the latest call and the same
// customer, while an error is shown for the latest call whatever the customer.
QCoro::Task<void> OrderCreateDialog::loadBalance(QString customerId) {
    QPointer<OrderCreateDialog> self(this);
    const quint64 ticket = ++balanceSequence_;
    payment_->setBalanceLoading();
    try {
        const Fen balance = co_await loadCustomerBalance(context_, customerId);
        if (self && ticket == balanceSequence_ && customerId_ == customerId)
            payment_->setBalance(balance, {});
    } catch (const core::ApiRequestError& error) {
        if (self && ticket == balanceSequence_)
            payment_->setBalance(std::nullopt, error.message().isEmpty() ? u"加载客户可用余额失败"_s
                                                                         : error.message());
    }
}

}  // namespace xianyue::orders::views
