// The order form's rules without its widgets: same person, derived prices, the amount chain, the
// balance split and the order in which the form is checked.

#include "client/orders/order_form_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::orders;
using xianyue::core::Fen;

// Registers std::optional<Fen> so it can be used as a QTest data column in balanceSplit_data.
Q_DECLARE_METATYPE(std::optional<Fen>)

namespace {

// Builds a named tourist with the given price. By default the tourist is selected and on the
// manual price option.
FormTourist tourist(Fen price, bool selected = true, const QString& option = u"manual"_s) {
    FormTourist t;
    t.name = u"游客"_s;
    t.price = price;
    t.selected = selected;
    t.optionId = option;
    return t;
}

// Returns a form that passes every check. Each row of checksInTheFormsOrder breaks only a few
// fields, so the message reported shows which check runs first.
OrderFormCheck validForm() {
    OrderFormCheck form;
    form.customerName = u"张三（13800000000）"_s;
    form.customerId = u"c1"_s;
    form.storeId = u"s1"_s;
    form.contactPhone = u"13800000000"_s;
    form.orderType = u"confirmed"_s;
    form.productId = u"p1"_s;
    form.departureId = u"d1"_s;
    form.tourists = {tourist(100000)};
    form.handlerId = u"e1"_s;
    form.collection = u"unpaid"_s;
    return form;
}

}  // namespace

class TestOrderFormRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each list holds name, phone and identity number. When both people have identity numbers,
    // those alone decide: differing names with equal numbers still match. Number comparison
    // ignores spaces and the case of x. Without two numbers, trimmed names and phone digits must
    // both agree, and two empty phones never match.
    void samePerson_data() {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("card, lower-case x")
            << QStringList{u"张三"_s, u""_s, u"11010519491231002x"_s}
            << QStringList{u"张叁"_s, u""_s, u"110105 19491231002X"_s} << true;
        QTest::newRow("cards differ, names and phones equal")
            << QStringList{u"李四"_s, u"138"_s, u"1"_s} << QStringList{u"李四"_s, u"138"_s, u"2"_s}
            << false;
        QTest::newRow("no cards, name and phone digits")
            << QStringList{u" 王五 "_s, u"138-0013"_s, u""_s}
            << QStringList{u"王五"_s, u"1380013"_s, u""_s} << true;
        QTest::newRow("one card missing, phone differs")
            << QStringList{u"王五"_s, u"138"_s, u"1"_s} << QStringList{u"王五"_s, u"139"_s, u""_s}
            << false;
        QTest::newRow("no phones") << QStringList{u"王五"_s, u""_s, u""_s}
                                   << QStringList{u"王五"_s, u""_s, u""_s} << false;
    }
    void samePerson() {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, same);
        // Checking both argument orders shows that the comparison is symmetric.
        QCOMPARE(isSamePerson({a[0], a[1], a[2]}, {b[0], b[1], b[2]}), same);
        QCOMPARE(isSamePerson({b[0], b[1], b[2]}, {a[0], a[1], a[2]}), same);
    }

    void customerTouristsSkipDuplicatesAndNameless() {
        // The relatives use alternative keys: relationship, contact_phone, relative_id and
        // relative_name. r4 has an empty name. r2 and r3 share a name and the same phone digits.
        const QJsonArray relatives{
            QJsonObject{{u"id"_s, u"r1"_s},
                        {u"name"_s, u"张三"_s},
                        {u"relation"_s, u"self"_s},
                        {u"id_card"_s, u"11010519491231002x"_s}},
            QJsonObject{{u"id"_s, u"r2"_s},
                        {u"name"_s, u"李四"_s},
                        {u"relation"_s, u"spouse"_s},
                        {u"phone"_s, u"139 0000"_s}},
            QJsonObject{{u"id"_s, u"r3"_s},
                        {u"name"_s, u"李四"_s},
                        {u"relationship"_s, u"other"_s},
                        {u"contact_phone"_s, u"1390000"_s}},
            QJsonObject{{u"id"_s, u"r4"_s}, {u"relative_name"_s, u""_s}, {u"relation"_s, u"son"_s}},
            QJsonObject{{u"relative_id"_s, u"r5"_s},
                        {u"relative_name"_s, u"张小"_s},
                        {u"relation"_s, u"son"_s},
                        {u"gender"_s, u"boy"_s}}};
        const QList<FormTourist> tourists =
            touristsForCustomer({u"张三"_s, u"13800000000"_s, u"11010519491231002X"_s}, relatives);
        // The result has 3 tourists. The first is the customer (remark 客户档案, relation self). r1
        // matches the customer by identity number and adds no entry. r2 and r3 collapse into one,
        // r4 is dropped for having no name, and r5's unrecognised gender becomes empty.
        QCOMPARE(tourists.size(), 3);
        QCOMPARE(tourists[0].remark, u"客户档案"_s);
        QCOMPARE(tourists[0].relation, u"self"_s);
        QCOMPARE(tourists[1].name, u"李四"_s);
        QCOMPARE(tourists[1].remark, u"客户关系人"_s);
        QCOMPARE(tourists[2].name, u"张小"_s);
        QCOMPARE(tourists[2].gender, QString());
    }

    // Prices here are in yuan and results are in fen (×100). The only listed option is disabled
    // (停用), so it is ignored and the four options are derived from adult_price.
    void derivesPriceOptionsFromTheBasePrice() {
        const QJsonObject product{
            {u"adult_price"_s, 1000},
            {u"price_options"_s,
             QJsonArray{QJsonObject{{u"price"_s, 500}, {u"status"_s, u"停用"_s}}}}};
        // Derived from 1000 yuan: adult 100000 fen with settlement 78000; child 80000 with
        // settlement 62400; single room 30000 with settlement 20000; plus a manual option of 0.
        const QList<FormPriceOption> options = priceOptionsFor(product, std::nullopt, false);
        QCOMPARE(options.size(), 4);
        const QList<std::tuple<QString, QString, Fen, Fen>> expected{
            {u"adult-standard"_s, u"成人标准价 ¥1000.00"_s, 100000, 78000},
            {u"child-standard"_s, u"儿童价 ¥800.00"_s, 80000, 62400},
            {u"single-room"_s, u"单房差 ¥300.00"_s, 30000, 20000},
            {u"manual"_s, u"手动输入"_s, 0, 0}};
        for (int i = 0; i < options.size(); ++i) {
            QCOMPARE(options[i].value, std::get<0>(expected[i]));
            QCOMPARE(options[i].label, std::get<1>(expected[i]));
            QCOMPARE(options[i].price, std::get<2>(expected[i]));
            QCOMPARE(options[i].settlement, std::get<3>(expected[i]));
        }
        // Whole yuan, halves up: 0.78 × 1001 = 780.78 → 781; 0.3 × 1005 = 301.5 → 302.
        QCOMPARE(wholeYuanShare(100100, 78), 78100);
        QCOMPARE(wholeYuanShare(100500, 30), 30200);
        // The event's price wins over the product's.
        QCOMPARE(priceOptionsFor(product, 2000.0, false).first().price, 200000);
        // Listed options by `sort`, without the derived ones.
        const QJsonObject listed{
            {u"adult_price"_s, 1000},
            {u"price_options"_s,
             QJsonArray{
                 QJsonObject{
                     {u"id"_s, u"b"_s}, {u"label"_s, u"儿童"_s}, {u"price"_s, 600}, {u"sort"_s, 2}},
                 QJsonObject{{u"id"_s, u"a"_s},
                             {u"label"_s, u"成人"_s},
                             {u"price"_s, 900},
                             {u"cost"_s, -5},
                             {u"sort"_s, 1}}}}};
        // Listed options come out in sort order, not array order, plus one more option. The
        // negative cost of option a gives a settlement of 0.
        const QList<FormPriceOption> sorted = priceOptionsFor(listed, std::nullopt, false);
        QCOMPARE(sorted.size(), 3);
        QCOMPARE(sorted[0].label, u"成人 ¥900.00"_s);
        QCOMPARE(sorted[0].settlement, 0);
        // For "child", the default is b, the option labelled 儿童.
        QCOMPARE(defaultPriceOption(sorted, u"child"_s, false), u"b"_s);
        // With no product there are no options, unless the last argument is true; then there is
        // exactly one.
        QCOMPARE(priceOptionsFor(std::nullopt, std::nullopt, false).size(), 0);
        QCOMPARE(priceOptionsFor(std::nullopt, std::nullopt, true).size(), 1);
    }

    // Each row lists the tourists' prices, then packages, vehicle fee, coupon, collection mode,
    // deposit, whether online payment was requested, the payment lines, and the expected amounts.
    void amountChain_data() {
        QTest::addColumn<QList<Fen>>("prices");  // negative: the tourist is not selected
        QTest::addColumn<Fen>("packages");
        QTest::addColumn<Fen>("vehicle");
        QTest::addColumn<Fen>("coupon");
        QTest::addColumn<QString>("collection");
        QTest::addColumn<Fen>("deposit");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QList<Fen>>("lines");
        QTest::addColumn<QList<Fen>>(
            "expected");  // order, registered, initially, remaining, quantity
        // 100000 + 80000 + 16800 packages + 5000 vehicle - 2000 coupon = 199800. Full collection
        // registers all of it, leaving 0 for 2 tourists.
        QTest::newRow("full") << QList<Fen>{100000, 80000} << Fen(16800) << Fen(5000) << Fen(2000)
                              << u"full"_s << Fen(0) << false << QList<Fen>{}
                              << QList<Fen>{199800, 199800, 199800, 0, 2};
        // A deposit larger than the order is capped at the order amount of 100000.
        QTest::newRow("deposit above the amount")
            << QList<Fen>{100000} << Fen(0) << Fen(0) << Fen(0) << u"deposit"_s << Fen(500000)
            << false << QList<Fen>{} << QList<Fen>{100000, 100000, 100000, 0, 1};
        // A coupon of 20000 against a 10000 order clamps the amount to 0; it never goes negative.
        QTest::newRow("coupon above the rest")
            << QList<Fen>{10000} << Fen(0) << Fen(0) << Fen(20000) << u"full"_s << Fen(0) << false
            << QList<Fen>{} << QList<Fen>{0, 0, 0, 0, 1};
        // The deselected 80000 tourist counts neither in the amount nor in the quantity. Unpaid
        // registers nothing and leaves the whole 100000 remaining.
        QTest::newRow("deselected tourist")
            << QList<Fen>{100000, -80000} << Fen(0) << Fen(0) << Fen(0) << u"unpaid"_s << Fen(0)
            << false << QList<Fen>{} << QList<Fen>{100000, 0, 0, 100000, 1};
        // An online request registers 100000 but initially registers 0, so all of it stays
        // remaining.
        QTest::newRow("online") << QList<Fen>{100000} << Fen(0) << Fen(0) << Fen(0) << u"full"_s
                                << Fen(0) << true << QList<Fen>{}
                                << QList<Fen>{100000, 100000, 0, 100000, 1};
        // A 30000 payment line is what is initially registered, leaving 70000 remaining.
        QTest::newRow("balance lines")
            << QList<Fen>{100000} << Fen(0) << Fen(0) << Fen(0) << u"full"_s << Fen(0) << true
            << QList<Fen>{30000} << QList<Fen>{100000, 100000, 30000, 70000, 1};
    }
    void amountChain() {
        QFETCH(QList<Fen>, prices);
        QFETCH(Fen, packages);
        QFETCH(Fen, vehicle);
        QFETCH(Fen, coupon);
        QFETCH(QString, collection);
        QFETCH(Fen, deposit);
        QFETCH(bool, online);
        QFETCH(QList<Fen>, lines);
        QFETCH(QList<Fen>, expected);
        AmountInputs inputs;
        // The sign of a data price only marks selection; qAbs restores the price itself.
        for (Fen price : prices)
            inputs.tourists.append(tourist(qAbs(price), price >= 0));
        inputs.packageTotal = packages;
        // The vehicle is always needed here, so each row's vehicle fee always counts toward the
        // amount.
        inputs.needVehicle = true;
        inputs.vehicleFee = vehicle;
        inputs.couponDiscount = coupon;
        inputs.collection = collection;
        inputs.deposit = deposit;
        inputs.onlineRequested = online;
        inputs.paymentLines = lines;
        const OrderAmounts amounts = computeOrderAmounts(inputs);
        QCOMPARE((QList<Fen>{amounts.orderAmount, amounts.registered, amounts.initiallyRegistered,
                             amounts.remaining, Fen(amounts.quantity)}),
                 expected);
    }

    void settlementOfManualAndListedOptions() {
        // The adult-standard tourist settles at that option's own 78000. The manual tourist and
        // the one whose option "gone" is not in the list settle at 78% of their price, rounded to
        // whole yuan.
        AmountInputs inputs;
        inputs.options = {{u"adult-standard"_s, u"成人"_s, 100000, 78000},
                          {u"manual"_s, u"手动输入"_s, 0, 0}};
        inputs.tourists = {tourist(100000, true, u"adult-standard"_s),
                           tourist(50050, true, u"manual"_s), tourist(90000, true, u"gone"_s)};
        // 78000 + round(500.50 × 0.78 = 390.39) + round(900 × 0.78 = 702)
        QCOMPARE(computeOrderAmounts(inputs).settlement, 78000 + 39000 + 70200);
    }

    void balanceSplit_data() {
        // The step column picks the function: rebalance, typedBalancePart or typedOtherPart. The
        // input is the part typed or kept; balance and other are the expected split of the
        // registered amount.
        QTest::addColumn<Fen>("registered");
        QTest::addColumn<std::optional<Fen>>("available");
        QTest::addColumn<QString>("step");  // rebalance, balance, other
        QTest::addColumn<Fen>("input");
        QTest::addColumn<Fen>("balance");
        QTest::addColumn<Fen>("other");
        QTest::newRow("one fen leaves nothing")
            << Fen(1) << std::optional<Fen>(5000) << u"rebalance"_s << Fen(0) << Fen(0) << Fen(0);
        QTest::newRow("starts at the balance")
            << Fen(12000) << std::optional<Fen>(5000) << u"rebalance"_s << Fen(0) << Fen(5000)
            << Fen(7000);
        QTest::newRow("keeps a smaller part")
            << Fen(12000) << std::optional<Fen>(5000) << u"rebalance"_s << Fen(3000) << Fen(3000)
            << Fen(9000);
        QTest::newRow("unknown balance caps one fen below")
            << Fen(12000) << std::optional<Fen>() << u"rebalance"_s << Fen(0) << Fen(11999)
            << Fen(1);
        // An other part typed above the total is capped at 11999, which leaves the balance 1 fen.
        QTest::newRow("other typed too high") << Fen(12000) << std::optional<Fen>(5000)
                                              << u"other"_s << Fen(20000) << Fen(1) << Fen(11999);
        QTest::newRow("balance typed too high")
            << Fen(12000) << std::optional<Fen>(5000) << u"balance"_s << Fen(9000) << Fen(5000)
            << Fen(7000);
        // A negative typed balance becomes 0, so the other part takes the whole 12000.
        QTest::newRow("balance typed negative") << Fen(12000) << std::optional<Fen>(5000)
                                                << u"balance"_s << Fen(-10) << Fen(0) << Fen(12000);
    }
    void balanceSplit() {
        QFETCH(Fen, registered);
        QFETCH(std::optional<Fen>, available);
        QFETCH(QString, step);
        QFETCH(Fen, input);
        QFETCH(Fen, balance);
        QFETCH(Fen, other);
        const BalanceSplit split = step == u"rebalance" ? rebalance(registered, available, input)
                                   : step == u"balance"
                                       ? typedBalancePart(registered, available, input)
                                       : typedOtherPart(registered, available, input);
        QCOMPARE(split.balance, balance);
        QCOMPARE(split.other, other);
    }

    // change lists the fields to break, comma-separated. Rows that break two fields show which
    // check comes first: name before store, store before phone, the new customer's card before the
    // product, and the product or tourists before the handler.
    void checksInTheFormsOrder_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << u""_s << QString();
        QTest::newRow("no name, no store") << u"name,store"_s << u"请填写客户姓名"_s;
        QTest::newRow("no store, no phone") << u"store,phone"_s << u"请选择所属门店"_s;
        QTest::newRow("new without card") << u"new,product"_s << u"请填写新客户身份证号"_s;
        QTest::newRow("no product") << u"product,handler"_s << u"请选择旅游线路"_s;
        QTest::newRow("custom without settlement") << u"custom"_s << u"请填写录入结算价"_s;
        QTest::newRow("no tourist selected")
            << u"deselect,handler"_s << u"请选择客户并至少录入 1 位游客"_s;
        // The unpriced tourist has no name, so the message calls the tourist 未命名.
        QTest::newRow("unpriced tourist")
            << u"unpriced,handler"_s << u"请选择游客 未命名 的价格档位或输入价格"_s;
        QTest::newRow("no handler") << u"handler"_s << u"请选择负责员工"_s;
        QTest::newRow("no method") << u"full"_s << u"请选择支付方式"_s;
        QTest::newRow("deposit of 0") << u"deposit"_s << u"请输入定金金额"_s;
        QTest::newRow("balance for a new customer")
            << u"new-ok,balance"_s << u"余额支付仅支持已选择的正式客户"_s;
        QTest::newRow("balance loading")
            << u"balance,loading"_s << u"正在加载客户可用余额，请稍后提交"_s;
        QTest::newRow("balance failed") << u"balance,failed"_s << u"余额服务不可用"_s;
        QTest::newRow("balance short")
            << u"balance,short"_s << u"余额支付金额不能超过客户可用余额"_s;
        QTest::newRow("mixed of one fen") << u"mixed,tiny"_s << u"请输入余额支付金额"_s;
        QTest::newRow("mixed without other") << u"mixed"_s << u"请选择其它支付方式"_s;
        QTest::newRow("mixed sum off")
            << u"mixed,other,off"_s << u"混合支付金额合计必须等于本次登记收款"_s;
        QTest::newRow("mixed fine") << u"mixed,other"_s << QString();
        QTest::newRow("online without right")
            << u"online"_s << u"当前账号没有发起线上二维码收款的权限"_s;
    }
    // The changes are applied in a fixed order, so later ones override earlier ones. For example,
    // tiny replaces the split that mixed set, and short lowers the available balance to 11999,
    // below the registered 12000.
    void checksInTheFormsOrder() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        OrderFormCheck form = validForm();
        const QStringList changes = change.split(u',', Qt::SkipEmptyParts);
        const auto has = [&](const char* key) {
            return changes.contains(QString::fromLatin1(key));
        };
        if (has("name"))
            form.customerName.clear();
        if (has("store"))
            form.storeId.clear();
        if (has("phone"))
            form.contactPhone.clear();
        if (has("new") || has("new-ok"))
            form.newCustomer = true;
        if (has("new-ok"))
            form.newCustomerIdCard = u"110"_s;
        if (has("product"))
            form.productId.clear();
        if (has("handler"))
            form.handlerId.clear();
        if (has("custom")) {
            form.customOrder = true;
            form.productName = u"自定义线路"_s;
            form.destination = u"三亚"_s;
            form.departureDate = u"2025-05-01"_s;
            form.orderAmount = 100;
        }
        if (has("deselect"))
            form.tourists[0].selected = false;
        if (has("unpriced"))
            form.tourists = {tourist(0)}, form.tourists[0].name.clear();
        if (has("full"))
            form.collection = u"full"_s;
        if (has("deposit")) {
            form.collection = u"deposit"_s;
            form.paymentMethod = u"cash"_s;
        }
        // Every row, including valid, gets 12000 registered and 50000 available before any payment
        // change is applied.
        form.registered = 12000;
        form.balanceAvailable = 50000;
        if (has("balance")) {
            form.collection = u"full"_s;
            form.paymentMethod = u"customer_balance"_s;
        }
        if (has("mixed")) {
            form.collection = u"full"_s;
            form.paymentMethod = u"balance_mixed"_s;
            // The mixed split comes from rebalance with nothing typed. Adding "other" alone then
            // passes, while "off" adds one fen so the two parts no longer sum to the registered
            // amount.
            form.split = rebalance(form.registered, form.balanceAvailable, 0);
        }
        if (has("tiny")) {
            // Registering 1 fen gives a 0/0 split, so the balance-amount message is reported.
            form.registered = 1;
            form.split = rebalance(1, form.balanceAvailable, 0);
        }
        if (has("other"))
            form.otherMethod = u"cash"_s;
        if (has("off"))
            form.split.other += 1;
        if (has("loading"))
            form.balanceLoading = true;
        // The available balance is cleared, and the service's error text itself is reported as the
        // message.
        if (has("failed"))
            form.balanceAvailable.reset(), form.balanceError = u"余额服务不可用"_s;
        if (has("short"))
            form.balanceAvailable = 11999;
        if (has("online")) {
            form.collection = u"full"_s;
            // validForm grants no permission for online QR collection, so this payment method
            // reports the permission message.
            form.paymentMethod = u"online_qr:b1"_s;
        }
        // value_or turns a passing form's empty result into a null QString, which matches the
        // valid rows' QString().
        QCOMPARE(checkOrderForm(form).value_or(QString()), message);
    }

    void couponsAndChannels() {
        const QList<CouponOption> coupons = readCoupons(QJsonArray{
            QJsonObject{{u"coupon_code"_s, u"A"_s}, {u"coupon_name"_s, u"满3000减 200.5"_s}},
            QJsonObject{{u"name"_s, u"无码券"_s}},
            QJsonObject{{u"id"_s, u"B"_s}, {u"title"_s, u"礼品券"_s}},
            QJsonObject{{u"code"_s, u"C"_s}, {u"discount_amount"_s, 50}}});
        // The entry with neither code nor id is dropped. A discount written in the name (减 200.5)
        // is appended to the label. title is used when there is no name, and discount_amount 50
        // yuan becomes 5000 fen.
        QCOMPARE(coupons.size(), 3);
        QCOMPARE(coupons[0].label, u"满3000减 200.5（减200.5元）"_s);
        QCOMPARE(coupons[1].label, u"礼品券"_s);
        QCOMPARE(coupons[2].discount, 5000);
        const QJsonObject base{{u"new_order_enabled"_s, true},
                               {u"business_type"_s, u"*"_s},
                               {u"display_name"_s, u"微信收款"_s}};
        QJsonObject a = base, b = base, test = base, disabled = base;
        a.insert(u"callback_binding_id"_s, u"b1"_s);
        a.insert(u"merchant_identity_masked"_s, u"**01"_s);
        b.insert(u"callback_binding_id"_s, u"b2"_s);
        test.insert(u"callback_binding_id"_s, u"b3"_s);
        test.insert(u"platform_code"_s, u"FakePay"_s);
        disabled.insert(u"callback_binding_id"_s, u"b4"_s);
        disabled.insert(u"new_order_enabled"_s, u"true"_s);
        // new_order_enabled must be a boolean true, so the "true" string is rejected. The entry
        // with a platform_code set is also left out. A masked merchant identity is appended after
        // " · ".
        const QList<OnlineChannel> channels = readOnlineChannels({a, b, test, disabled});
        QCOMPARE(channels.size(), 2);
        QCOMPARE(channels[0].label, u"微信收款 · **01"_s);
        QCOMPARE(channels[1].label, u"微信收款"_s);
    }
};

QTEST_GUILESS_MAIN(TestOrderFormRules)
#include "tst_order_form_rules.moc"
