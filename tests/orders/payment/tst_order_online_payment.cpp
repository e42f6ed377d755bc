// Online collection: the collectable cap and the amount rules in fen, the locally drawn QR code,
// the polling of an intent against a scripted service (paid, expired, failed reads) and the
// collection dialog's generation, including the question before an open code is replaced.

#include "client/core/common/dates.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/orders/payment/order_online_payment_dialog.h"
#include "client/orders/payment/order_online_payment_window.h"
#include "client/orders/payment/payment_poller.h"
#include "client/orders/payment/payment_rules.h"
#include "client/ui/confirm_box.h"
#include "client/ui/inputs.h"
#include "client/ui/qr_code_view.h"
#include "scripted_http_server.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::orders::payment;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

namespace {

// Fixed ids for the order and for the order-collection channel that enqueueSetup offers and the
// dialog is expected to choose and send.
const QString kOrderId = u"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012"_s;
const QString kBinding = u"5f0c1d2e-8a4b-4c6d-9e1f-2a3b4c5d6e01"_s;

// Wraps data in the envelope every scripted success uses, with code 0 beside the data.
ScriptedResponse answer(const QJsonValue& data) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{u"code"_s, 0}, {u"data"_s, data}}).toJson());
}

// A failed answer carries its HTTP status both as the status and as the envelope code, with the
// message beside it.
ScriptedResponse failure(int status, const QString& message) {
    return ScriptedResponse::json(
        status, QJsonDocument(QJsonObject{{u"code"_s, status}, {u"message"_s, message}}).toJson());
}

// By default the intent's channel cannot be queried and its expiry lies far ahead; its 30000 fen
// match the 300 remaining that enqueueSetup gives.
QJsonObject intent(const QString& status, bool querySupported = false,
                   const QString& expiresAt = u"2099-01-01T00:00:00+08:00"_s) {
    return QJsonObject{{u"payment_order_id"_s, u"PO20261216001"_s},
                       {u"code_url"_s, u"weixin://wxpay/bizpayurl?pr=abc123"_s},
                       {u"query_supported"_s, querySupported},
                       {u"status"_s, status},
                       {u"amount_fen"_s, 30000},
                       {u"channel"_s, u"门店微信收款"_s},
                       {u"expires_at"_s, expiresAt},
                       {u"currency"_s, u"CNY"_s}};
}

// Every channel built here uses the direct account mode.
QJsonObject channel(const QString& id, const QString& code, const QString& name, bool enabled,
                    const QString& business) {
    return QJsonObject{{u"callback_binding_id"_s, id}, {u"platform_code"_s, code},
                       {u"display_name"_s, name},      {u"new_order_enabled"_s, enabled},
                       {u"business_type"_s, business}, {u"account_mode"_s, u"direct"_s}};
}

// Triggers the widget's press action through its accessibility interface. A failing QVERIFY here
// returns only from this helper; the test is marked failed while the caller goes on.
void press(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Returns the first question box under the window that has not been answered, or null, so
// QTRY_VERIFY can wait for one to appear or to go.
ui::ConfirmBox* openQuestion(QWidget* window) {
    for (ui::ConfirmBox* box : window->findChildren<ui::ConfirmBox*>()) {
        if (!box->isFinished())
            return box;
    }
    return nullptr;
}

}  // namespace

class OnlinePaymentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void outstandingAndCap_data();
    void outstandingAndCap();
    void amountRules_data();
    void amountRules();
    void channelsForOrders_data();
    void channelsForOrders();
    void qrCodeIsDrawnFromWholeModules();

    void pollingEndsWhenPaid();
    void pollingEndsOnExpiryAndIgnoresFailedReads();

    void dialogStartsWithPresetWithinCapAndNodeCap();
    void dialogRefusesWithoutOutstandingAmount();
    void dialogAsksBeforeReplacingAnOpenCode();
    void windowReadsOnlyExactPayloadValues();

private:
    // Queues the answers to the dialog's three loading reads: the order, the channel list and the
    // receivable nodes, in that order.
    void enqueueSetup(double remaining, const QJsonArray& nodes);

    // Recreated in init and released in cleanup, so each test gets an empty server queue and its
    // own storage file.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedHttpServer> server_;
    std::unique_ptr<core::LocalStorage> storage_;
    std::unique_ptr<core::WindowContext> context_;
};

// The server is started before the context, whose API base is read from it.
void OnlinePaymentTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<ScriptedHttpServer>();
    QVERIFY(server_->start());
    storage_ = std::make_unique<core::LocalStorage>(dir_->filePath(u"storage.json"_s));
    context_ = std::make_unique<core::WindowContext>(
        u"main"_s, core::ApiConfig::fromSettings(server_->apiBase(), {}), nullptr, storage_.get());
}

// The context was given a raw pointer to the storage, so it is reset first.
void OnlinePaymentTest::cleanup() {
    context_.reset();
    storage_.reset();
    server_.reset();
    dir_.reset();
}

void OnlinePaymentTest::enqueueSetup(double remaining, const QJsonArray& nodes) {
    // The paid amount is 1000 less the remaining, so the order's numbers always agree.
    server_->enqueue(answer(QJsonObject{{u"order_id"_s, kOrderId},
                                        {u"order_no"_s, u"XY20261216001"_s},
                                        {u"total_amount"_s, 1000},
                                        {u"paid_amount"_s, 1000 - remaining},
                                        {u"remaining_amount"_s, remaining}}));
    // Two channels: a fake-platform one open to any business, listed first, and the wechatpay
    // order-collection one with kBinding.
    server_->enqueue(answer(QJsonObject{
        {u"items"_s, QJsonArray{channel(u"fake"_s, u"FakePay"_s, u"收款测试"_s, true, u"*"_s),
                                channel(kBinding, u"wechatpay"_s, u"门店微信收款"_s, true,
                                        u"order_collection"_s)}}}));
    server_->enqueue(answer(nodes));
}

// Each row gives an order, an optional chosen node id and the cap expected in fen.
void OnlinePaymentTest::outstandingAndCap_data() {
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QString>("node");
    QTest::addColumn<qint64>("cap");
    const QJsonArray nodes{
        QJsonObject{
            {u"node_id"_s, u"n1"_s}, {u"node_type"_s, u"deposit"_s}, {u"remaining_amount"_s, 120}},
        QJsonObject{
            {u"node_id"_s, u"n2"_s}, {u"node_type"_s, u"final"_s}, {u"remaining_amount"_s, 0}}};
    Q_UNUSED(nodes);
    // 300.005 yuan is 30000.5 fen, which is expected to round up to 30001.
    QTest::newRow("remaining given")
        << QJsonObject{{u"remaining_amount"_s, 300.005}, {u"total_amount"_s, 1000}} << QString()
        << 30001LL;
    // Text amounts are parsed too: "0.10" gives 10 fen.
    QTest::newRow("remaining as text")
        << QJsonObject{{u"remaining_amount"_s, u"0.10"_s}} << QString() << 10LL;
    // A negative remaining is not used; 1000.2 less 0.1 paid gives 1000.1 yuan, 100010 fen.
    QTest::newRow("negative remaining falls back to total less paid")
        << QJsonObject{{u"remaining_amount"_s, -5},
                       {u"total_amount"_s, 1000.2},
                       {u"paid_amount"_s, 0.1}}
        << QString() << 100010LL;
    // With no remaining given, 100 less 120 paid is negative and the cap is held at 0.
    QTest::newRow("overpaid order has nothing left")
        << QJsonObject{{u"total_amount"_s, 100}, {u"paid_amount"_s, 120}} << QString() << 0LL;
    // Node n1 has 120 left, so its 12000 fen limit the order's 30000.
    QTest::newRow("chosen node") << QJsonObject{{u"remaining_amount"_s, 300}} << u"n1"_s << 12000LL;
    // n2 has nothing left and is expected to be dropped by offeredNodes, so choosing it falls back
    // to the order's 30000.
    QTest::newRow("node no longer offered")
        << QJsonObject{{u"remaining_amount"_s, 300}} << u"n2"_s << 30000LL;
}

void OnlinePaymentTest::outstandingAndCap() {
    QFETCH(QJsonObject, order);
    QFETCH(QString, node);
    QFETCH(qint64, cap);
    // offeredNodes filters these typed nodes before the cap is worked out.
    const QList<ReceivableNode> nodes{
        ReceivableNode::fromJson(QJsonObject{
            {u"node_id"_s, u"n1"_s}, {u"node_type"_s, u"deposit"_s}, {u"remaining_amount"_s, 120}}),
        ReceivableNode::fromJson(QJsonObject{
            {u"node_id"_s, u"n2"_s}, {u"node_type"_s, u"final"_s}, {u"remaining_amount"_s, 0}})};
    QCOMPARE(collectableCap(CollectionOrder::fromJson(order), offeredNodes(nodes), node), cap);
}

// Each row gives an optional preset in yuan, the cap in fen, the expected first amount in fen and
// the refusal for generating with it.
void OnlinePaymentTest::amountRules_data() {
    QTest::addColumn<std::optional<double>>("preset");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<std::optional<qint64>>("initial");
    QTest::addColumn<QString>("refusal");  // with that initial amount and a usable channel
    using F = std::optional<qint64>;
    // 500 yuan would be 50000 fen, above the cap, so 30000 is used.
    QTest::newRow("preset above cap") << std::optional(500.0) << 30000LL << F(30000) << QString();
    // 120.456 yuan is 12045.6 fen, rounded to 12046.
    QTest::newRow("preset below cap") << std::optional(120.456) << 30000LL << F(12046) << QString();
    QTest::newRow("no preset") << std::optional<double>() << 30000LL << F(30000) << QString();
    // A zero preset is treated like none and starts at the cap.
    QTest::newRow("zero preset") << std::optional(0.0) << 30000LL << F(30000) << QString();
    // With a cap of 0 there is no first amount, and generating is refused with the no-amount text.
    QTest::newRow("nothing to collect")
        << std::optional(500.0) << 0LL << F() << u"当前没有可收金额"_s;
}

void OnlinePaymentTest::amountRules() {
    QFETCH(std::optional<double>, preset);
    QFETCH(qint64, cap);
    QFETCH(std::optional<qint64>, initial);
    QFETCH(QString, refusal);
    const std::optional<core::Fen> amount = initialAmount(preset, cap);
    QCOMPARE(amount, initial);
    // The first argument stands for a usable channel; with the row's own amount only the zero-cap
    // row is refused.
    QCOMPARE(generationRefusal(true, amount, cap), refusal);
    // One fen above the cap is refused; the cap itself passes.
    if (cap > 0) {
        QVERIFY(isValidAmount(cap, cap));
        QVERIFY(!isValidAmount(cap + 1, cap));
        // The over-cap text is checked with a usable channel, then the channel text with a valid
        // amount, so each refusal has a single cause.
        QCOMPARE(generationRefusal(true, cap + 1, cap), u"请输入不超过待收款上限的金额"_s);
        QCOMPARE(generationRefusal(false, cap, cap), u"请选择可用于订单收款的支付渠道"_s);
    }
    // Zero fen is never valid, whatever the cap.
    QVERIFY(!isValidAmount(0, cap));
}

// Each row gives a raw channel, whether it may be used for orders, and its label.
void OnlinePaymentTest::channelsForOrders_data() {
    QTest::addColumn<QJsonObject>("channel");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("label");
    // The label joins the display name, the text for the direct account mode and the masked
    // merchant id.
    QTest::newRow("order collection, direct")
        << QJsonObject{{u"callback_binding_id"_s, u"a"_s},
                       {u"platform_code"_s, u"wechatpay"_s},
                       {u"display_name"_s, u"门店微信收款"_s},
                       {u"new_order_enabled"_s, true},
                       {u"business_type"_s, u"order_collection"_s},
                       {u"account_mode"_s, u"direct"_s},
                       {u"merchant_identity_masked"_s, u"1650****8821"_s}}
        << true << u"门店微信收款 · 直连商户 · 1650****8821"_s;
    // Without a display name the platform name is used, the partner mode has its own text and the
    // masked receiving account takes the merchant id's place; new_order_enabled as the text "true"
    // still counts, and the business "*" covers order collection.
    QTest::newRow("any business, partner, account only")
        << QJsonObject{{u"callback_binding_id"_s, u"b"_s},
                       {u"platform_code"_s, u"alipay"_s},
                       {u"platform_name"_s, u"支付宝"_s},
                       {u"new_order_enabled"_s, u"true"_s},
                       {u"business_type"_s, u"*"_s},
                       {u"account_mode"_s, u"partner"_s},
                       {u"receiving_account_masked"_s, u"2088****1034"_s}}
        << true << u"支付宝 · 服务商特约 · 2088****1034"_s;
    // The fake platform code is refused whatever its letter case; with no name at all the label
    // falls back to a generic text.
    QTest::newRow("fake platform in any case") << QJsonObject{{u"callback_binding_id"_s, u"c"_s},
                                                              {u"platform_code"_s, u"FAKEPAY"_s},
                                                              {u"new_order_enabled"_s, true},
                                                              {u"business_type"_s, u"*"_s}}
                                               << false << u"支付渠道"_s;
    // A local test display name makes the channel unusable, though the name is still its label.
    QTest::newRow("local test name") << QJsonObject{{u"callback_binding_id"_s, u"d"_s},
                                                    {u"platform_code"_s, u"wechatpay"_s},
                                                    {u"display_name"_s, u"本地测试支付"_s},
                                                    {u"new_order_enabled"_s, true},
                                                    {u"business_type"_s, u"*"_s}}
                                     << false << u"本地测试支付"_s;
    // A channel closed to new orders is refused.
    QTest::newRow("not for new orders") << QJsonObject{{u"callback_binding_id"_s, u"e"_s},
                                                       {u"platform_code"_s, u"wechatpay"_s},
                                                       {u"new_order_enabled"_s, false},
                                                       {u"business_type"_s, u"*"_s}}
                                        << false << u"支付渠道"_s;
    // A goods-only business type is refused.
    QTest::newRow("goods only") << QJsonObject{{u"callback_binding_id"_s, u"f"_s},
                                               {u"platform_code"_s, u"wechatpay"_s},
                                               {u"new_order_enabled"_s, true},
                                               {u"business_type"_s, u"goods_sale"_s},
                                               {u"account_mode"_s, u"other"_s}}
                                << false << u"支付渠道"_s;
}

void OnlinePaymentTest::channelsForOrders() {
    QFETCH(QJsonObject, channel);
    QFETCH(bool, usable);
    QFETCH(QString, label);
    const PaymentChannel read = PaymentChannel::fromJson(channel);
    QCOMPARE(read.usableForOrders(), usable);
    QCOMPARE(read.label(), label);
}

void OnlinePaymentTest::qrCodeIsDrawnFromWholeModules() {
    const ui::QrMatrix matrix = ui::encodeQr(u"weixin://wxpay/bizpayurl?pr=abc123"_s);
    // 34 bytes need version 3 at level M: 29 × 29 modules.
    QCOMPARE(matrix.size, 29);
    // The finder pattern's corner and its light ring.
    QVERIFY(matrix.dark(0, 0));
    QVERIFY(!matrix.dark(1, 1));
    QVERIFY(matrix.dark(2, 2));
    // An empty text gives an empty matrix, and so do 5000 characters, more than the largest code
    // can hold.
    QVERIFY(ui::encodeQr(QString()).isEmpty());
    QVERIFY(ui::encodeQr(QString(5000, u'a')).isEmpty());

    // The view draws the same matrix with a one-module quiet zone on each side.
    ui::QrCodeView view;
    QVERIFY(view.setText(u"weixin://wxpay/bizpayurl?pr=abc123"_s));
    // 280 px over 31 modules (one of quiet zone each side): 9 px a module, centred.
    const QImage image = view.toImage(280);
    // 31 modules of 9 px take 279 px, so integer centring adds (280 − 279) / 2 = 0 and the quiet
    // zone 9, putting module (0, 0) at pixels 9 to 17.
    const int offset = (280 - 9 * 31) / 2 + 9;
    QCOMPARE(image.pixelColor(offset, offset), QColor(0x1f, 0x29, 0x37));
    QCOMPARE(image.pixelColor(offset + 8, offset + 8), QColor(0x1f, 0x29, 0x37));
    QCOMPARE(image.pixelColor(offset + 9, offset + 9), QColor(Qt::white));  // module (1, 1)
    QCOMPARE(image.pixelColor(offset - 1, offset - 1), QColor(Qt::white));  // quiet zone
}

// With a queryable intent each round is expected to ask the provider with a POST and then read the
// intent with a GET, so the queue answers two rounds: pending, then paid without a code link.
void OnlinePaymentTest::pollingEndsWhenPaid() {
    server_->enqueue(answer(QJsonObject()));  // the provider query
    server_->enqueue(answer(intent(u"pending"_s, true)));
    server_->enqueue(answer(QJsonObject()));
    QJsonObject paidWithoutCode = intent(u"paid"_s, true);
    paidWithoutCode.remove(u"code_url"_s);
    server_->enqueue(answer(paidWithoutCode));
    // The default would also report paid, so any round after the end would raise the paid count.
    server_->setDefaultResponse(answer(intent(u"paid"_s, true)));

    OnlinePaymentPoller poller(*context_);
    // A short interval keeps the QTRY waits brief.
    poller.setInterval(std::chrono::milliseconds(30));
    QSignalSpy paid(&poller, &OnlinePaymentPoller::paid);
    QSignalSpy ended(&poller, &OnlinePaymentPoller::ended);
    poller.start(kOrderId, intent(u"pending"_s, true));
    QVERIFY(poller.isPolling());
    QTRY_COMPARE(ended.size(), 1);
    // The signal's first argument carries the reason polling ended.
    QCOMPARE(ended.at(0).at(0).value<OnlinePaymentPoller::End>(), OnlinePaymentPoller::End::Paid);
    QVERIFY(!poller.isPolling());
    QCOMPARE(paid.size(), 1);
    // The read without a code link keeps the one shown.
    QCOMPARE(poller.intent().value(u"code_url"_s).toString(),
             u"weixin://wxpay/bizpayurl?pr=abc123"_s);
    // Two rounds of two requests each.
    QCOMPARE(server_->requests().size(), 4);
    QCOMPARE(server_->requests().at(0).method, QByteArray("POST"));
    // The provider query goes to the intent's payment order id.
    QVERIFY(server_->requests().at(0).path().endsWith(u"/payment-orders/PO20261216001/query"_s));
    QCOMPARE(server_->requests().at(1).method, QByteArray("GET"));
    QTest::qWait(100);  // no further tick after the end
    QCOMPARE(server_->requests().size(), 4);
    QCOMPARE(paid.size(), 1);
}

void OnlinePaymentTest::pollingEndsOnExpiryAndIgnoresFailedReads() {
    // Fixes the current time at 10:00 in Shanghai, so the shown intent's 10:15 expiry is ahead and
    // the service's 09:59:59 one has passed.
    core::ScopedClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0), core::shanghaiTimeZone()));
    // Only the first read fails with 500; later reads get the default.
    server_->enqueue(failure(500, u"服务繁忙"_s));
    server_->setDefaultResponse(
        answer(intent(u"pending"_s, false, u"2026-12-16T09:59:59+08:00"_s)));
    OnlinePaymentPoller poller(*context_);
    poller.setInterval(std::chrono::milliseconds(30));
    QSignalSpy ended(&poller, &OnlinePaymentPoller::ended);
    // Not yet expired when shown: the failed read changes nothing, the next one finds it expired.
    poller.start(kOrderId, intent(u"pending"_s, false, u"2026-12-16T10:15:00+08:00"_s));
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).value<OnlinePaymentPoller::End>(),
             OnlinePaymentPoller::End::Expired);
    // One failed read and one that finds the intent expired.
    QCOMPARE(server_->requests().size(), 2);
    for (const auto& request : server_->requests())
        QCOMPARE(request.method, QByteArray("GET"));  // this channel cannot be queried

    // A closed intent ends at once; an intent without id never starts.
    server_->setDefaultResponse(answer(intent(u"closed"_s)));
    // The same poller is started again; the spy keeps counting, so the closed end is its second
    // entry.
    poller.start(kOrderId, intent(u"pending"_s));
    QTRY_COMPARE(ended.size(), 2);
    QCOMPARE(ended.at(1).at(0).value<OnlinePaymentPoller::End>(), OnlinePaymentPoller::End::Closed);
    // No payment_order_id, so start is expected to leave the poller idle.
    poller.start(kOrderId, QJsonObject{{u"status"_s, u"pending"_s}});
    QVERIFY(!poller.isPolling());
}

// A preset of 500 yuan against 300 remaining.
void OnlinePaymentTest::dialogStartsWithPresetWithinCapAndNodeCap() {
    enqueueSetup(300, QJsonArray{QJsonObject{{u"node_id"_s, u"n1"_s},
                                             {u"node_type"_s, u"deposit"_s},
                                             {u"remaining_amount"_s, 120},
                                             {u"due_date"_s, u"2026-12-20"_s}}});
    OnlinePaymentOptions options;
    options.orderId = kOrderId;
    options.amount = 500;
    OrderOnlinePaymentDialog dialog(*context_, options);
    QSignalSpy loaded(&dialog, &OrderOnlinePaymentDialog::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(dialog.cap(), 30000);
    QCOMPARE(dialog.amount(), std::optional<core::Fen>(30000));
    QCOMPARE(dialog.chosenChannel(), kBinding);  // the fake platform is never chosen
    // The input shows yuan while amount() is in fen.
    QCOMPARE(dialog.amountInput()->value(), 300.0);
    // Choosing n1 lowers both the amount and the input's maximum to its 120 left; clearing the
    // choice restores the order cap, not the 500 preset.
    dialog.chooseNode(u"n1"_s);
    QCOMPARE(dialog.amount(), std::optional<core::Fen>(12000));
    QCOMPARE(dialog.amountInput()->maximum(), 120.0);
    dialog.chooseNode(QString());
    QCOMPARE(dialog.amount(), std::optional<core::Fen>(30000));
}

void OnlinePaymentTest::dialogRefusesWithoutOutstandingAmount() {
    enqueueSetup(0, QJsonArray());
    OnlinePaymentOptions options;
    options.orderId = kOrderId;
    options.autoCreate = true;  // nothing to create: no request goes out
    OrderOnlinePaymentDialog dialog(*context_, options);
    dialog.show();
    QSignalSpy loaded(&dialog, &OrderOnlinePaymentDialog::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    // With nothing left, the input is disabled and no amount is set.
    QVERIFY(!dialog.amountInput()->isEnabled());
    QVERIFY(!dialog.amount());
    // Pressing generate anyway must show the refusal without any request.
    press(dialog.generateButton());
    QTRY_VERIFY(!dialog.window()->findChildren<QLabel*>().isEmpty());
    bool warned = false;
    // The lambda is called inside the macro's expression, so each retry scans the labels again.
    QTRY_VERIFY(([&] {
        for (QLabel* label : dialog.window()->findChildren<QLabel*>())
            warned = warned || label->text() == u"当前没有可收金额"_s;
        return warned;
    })());
    // Only the three loading reads went out, so neither autoCreate nor the press sent anything.
    QCOMPARE(server_->requests().size(), 3);
}

void OnlinePaymentTest::dialogAsksBeforeReplacingAnOpenCode() {
    enqueueSetup(300, QJsonArray());
    OnlinePaymentOptions options;
    options.orderId = kOrderId;
    OrderOnlinePaymentDialog dialog(*context_, options);
    dialog.resize(680, 720);
    dialog.show();
    QSignalSpy loaded(&dialog, &OrderOnlinePaymentDialog::loaded);
    QTRY_COMPARE(loaded.size(), 1);
    // The key is kept when the user declines to replace the open code; it changes after a
    // replacement and after regenerating.
    const QString firstKey = dialog.idempotencyKey();
    QVERIFY(firstKey.startsWith(u"desktop-order-payment:"_s));

    // First attempt: the order has an open code; the user keeps it.
    const ScriptedResponse conflict =
        failure(409, u"该订单已有待支付二维码，请先关闭旧二维码后再生成"_s);
    // The fourth request, after the three loading reads, is the create, answered with this
    // conflict.
    server_->enqueue(conflict);
    press(dialog.generateButton());
    ui::ConfirmBox* question = nullptr;
    QTRY_VERIFY((question = openQuestion(dialog.window())));
    QCOMPARE(question->accessibleName(), u"已有待支付二维码"_s);
    QTest::keyClick(question, Qt::Key_Escape);  // only the buttons answer
    QVERIFY(!question->isFinished());
    // Declining leaves no intent and the same key, and no request follows the conflict.
    press(question->cancelButton());
    QTRY_VERIFY(!openQuestion(dialog.window()));
    QVERIFY(dialog.intent().isEmpty());
    QCOMPARE(dialog.idempotencyKey(), firstKey);
    QCOMPARE(server_->requests().size(), 4);

    // Second attempt: the user replaces it; the new code is created with a new key.
    server_->enqueue(conflict);
    // In order: the second create meets the conflict, the replace closes the old code and a new
    // create returns the pending intent; polling reads get the default.
    server_->enqueue(answer(QJsonObject{{u"closed"_s, 1}}));
    server_->enqueue(answer(intent(u"pending"_s)));
    server_->setDefaultResponse(answer(intent(u"pending"_s)));
    press(dialog.generateButton());
    QTRY_VERIFY((question = openQuestion(dialog.window())));
    press(question->confirmButton());
    QTRY_VERIFY(!dialog.intent().isEmpty());
    QVERIFY(dialog.idempotencyKey() != firstKey);
    const auto& requests = server_->requests();
    // Request 4 is the create that met the conflict, 5 the replace and 6 the new create, whose
    // body is checked below.
    QVERIFY(requests.at(5).path().endsWith(u"/orders/%1/payment-intents/replace"_s.arg(kOrderId)));
    const QJsonObject body = QJsonDocument::fromJson(requests.at(6).body).object();
    QCOMPARE(body.value(u"idempotency_key"_s).toString(), dialog.idempotencyKey());
    QCOMPARE(body.value(u"callback_binding_id"_s).toString(), kBinding);
    // The body amount is in yuan: 30000 fen are sent as 300.
    QCOMPARE(body.value(u"amount"_s).toDouble(), 300.0);
    // No node was chosen, so the field is left out.
    QVERIFY(!body.contains(u"receivable_node_id"_s));
    QCOMPARE(dialog.qrView()->text(), u"weixin://wxpay/bizpayurl?pr=abc123"_s);
    QCOMPARE(dialog.headingLabel()->text(), u"请使用对应支付工具扫码付款"_s);
    QCOMPARE(dialog.statusValue()->text(), u"待支付"_s);
    QVERIFY(dialog.poller()->isPolling());
    QVERIFY(dialog.regenerateButton()->isVisible());
    // A picture of the dialog is saved only when the snapshot folder variable is set.
    if (const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR"); !folder.isEmpty())
        dialog.grab().save(folder + u"/online-payment-dialog.png"_s);

    // "重新生成二维码" returns to the form with a new key; the old intent is left to the service.
    const QString shownKey = dialog.idempotencyKey();
    press(dialog.regenerateButton());
    QTRY_VERIFY(dialog.intent().isEmpty());
    // The poller stops and the amount returns to the cap.
    QVERIFY(!dialog.poller()->isPolling());
    QVERIFY(dialog.idempotencyKey() != shownKey);
    QCOMPARE(dialog.amount(), std::optional<core::Fen>(30000));
}

void OnlinePaymentTest::windowReadsOnlyExactPayloadValues() {
    // Only values of the exact JSON type are read: autoCreate and amount given as text are
    // ignored.
    const OnlinePaymentOptions loose = OrderOnlinePaymentWindowView::optionsFromPayload(
        QJsonObject{{u"orderID"_s, kOrderId},
                    {u"autoCreate"_s, u"true"_s},
                    {u"amount"_s, u"120"_s},
                    {u"callbackBindingID"_s, kBinding}});
    QVERIFY(!loose.autoCreate);
    QVERIFY(!loose.amount);
    // A real boolean and number are taken.
    const OnlinePaymentOptions exact = OrderOnlinePaymentWindowView::optionsFromPayload(
        QJsonObject{{u"orderID"_s, kOrderId}, {u"autoCreate"_s, true}, {u"amount"_s, 120.5}});
    QVERIFY(exact.autoCreate);
    QCOMPARE(exact.amount, std::optional(120.5));
    // A payload without orderID leaves the order id empty, whatever the amount.
    QVERIFY(
        OrderOnlinePaymentWindowView::optionsFromPayload({{u"amount"_s, -1}}).orderId.isEmpty());
}

// QTEST_MAIN creates a full application, which the dialog and widget tests need.
QTEST_MAIN(OnlinePaymentTest)
#include "tst_order_online_payment.moc"
