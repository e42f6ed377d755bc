/*
 * Checks the refund rules and the refund dialog: per-item caps, reading fee packages out of an
 * order detail, the order in which an entry is refused, the submission JSON, and how the dialog
 * fills amounts, limits its scopes, refuses and keeps its idempotency key. The JSON helpers give
 * amounts in yuan as doubles, while the rules and entries work in hundredths, so 800 yuan becomes
 * 80000. Dialog tests drive widgets through their accessibility actions. They then read the result
 * from the dialog's submitted or refused signal, so what the submit button emits is what is
 * checked.
 */
#include "client/orders/refund/order_refund_dialog.h"
#include "client/orders/refund/refund_rules.h"

#include <QAccessible>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "client/ui/inputs.h"

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::orders::refund;

namespace {

// Builds the eligibility object the dialog reads, with amounts in yuan; the processing amount is
// fixed at 0, and tourists defaults to an empty array.
QJsonObject eligibility(double available, double paid, double pending,
                        const QJsonArray& tourists = {}) {
    return QJsonObject{{u"available_refund_amount"_s, available},
                       {u"paid_amount"_s, paid},
                       {u"processing_amount"_s, 0},
                       {u"pending_review_amount"_s, pending},
                       {u"tourists"_s, tourists}};
}

// One tourist entry with a fixed adult type; available is that tourist's own refundable amount in
// yuan, so 800 becomes an own cap of 80000 in the dialog.
QJsonObject tourist(const QString& id, const QString& name, double available) {
    return QJsonObject{{u"tourist_id"_s, id},
                       {u"tourist_name"_s, name},
                       {u"tourist_type"_s, u"adult"_s},
                       {u"available_amount"_s, available}};
}

// Wraps eligibility and packages in a payload with a fixed order id and number; the key check in
// dialogKeepsItsKeyAcrossRetries expects that order id inside the idempotency key.
RefundPayload payloadOf(const QJsonObject& eligibilityJson, QList<RefundPackage> packages = {}) {
    RefundPayload payload;
    payload.orderId = u"7d444840-9dc0-41c1-98f4-2c1e6b2a3f10"_s;
    payload.orderNo = u"XY20260101001"_s;
    payload.eligibility = eligibilityJson;
    payload.packages = std::move(packages);
    return payload;
}

// Activates a widget the way assistive tools do: the toggle action when the widget offers one, as
// checkable buttons do, otherwise the press action, so the widget's own handling runs without
// mouse coordinates.
void press(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    const QStringList names = actions->actionNames();
    if (names.contains(QAccessibleActionInterface::toggleAction()))
        actions->doAction(QAccessibleActionInterface::toggleAction());
    else
        actions->doAction(QAccessibleActionInterface::pressAction());
}

}  // namespace

// QTest runs the private slots in declaration order and runs each slot once per row of its
// matching _data slot.
class TestOrderRefundRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemCaps_data();
    void itemCaps();
    void packagesFromOrderDetail();
    void refusals_data();
    void refusals();
    void packageSubmissionKeepsOrderAndNamesPackages();
    void dialogFillsAndLowersTouristAmounts();
    void dialogWithoutConfirmedReceiptOffersOnlyWholeOrder();
    void dialogRefusesWhilePendingReview();
    void dialogKeepsItsKeyAcrossRetries();
};

// Columns are the item's own cap, the order's available amount, the amount already given to other
// items and the expected cap, all in hundredths. The rows show the cap is the smaller of own and
// available minus others, floored at zero: 100000 - 80000 = 20000 beats 60000, 100000 - 120000
// gives 0, and 100001 - 100000 leaves 1.
void TestOrderRefundRules::itemCaps_data() {
    QTest::addColumn<qint64>("own");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<qint64>("others");
    QTest::addColumn<qint64>("cap");
    QTest::newRow("own below what is left") << 80000LL << 100000LL << 0LL << 80000LL;
    QTest::newRow("others leave less") << 60000LL << 100000LL << 80000LL << 20000LL;
    QTest::newRow("others took everything") << 60000LL << 100000LL << 100000LL << 0LL;
    QTest::newRow("others above available") << 60000LL << 100000LL << 120000LL << 0LL;
    QTest::newRow("negative own") << -500LL << 100000LL << 0LL << 0LL;
    QTest::newRow("nothing available") << 60000LL << 0LL << 0LL << 0LL;
    QTest::newRow("one fen left") << 60000LL << 100001LL << 100000LL << 1LL;
}

void TestOrderRefundRules::itemCaps() {
    QFETCH(qint64, own);
    QFETCH(qint64, available);
    QFETCH(qint64, others);
    QFETCH(qint64, cap);
    QCOMPARE(itemCap(own, available, others), cap);
}

void TestOrderRefundRules::packagesFromOrderDetail() {
    // The order's own list is empty, so the items' lists count; one of them arrives as text.
    const QJsonArray second{
        QJsonObject{{u"package_name"_s, u"摄影套餐"_s}, {u"price"_s, 99.5}, {u"count"_s, 2}},
        QJsonObject{{u"title"_s, u"免费接送"_s}, {u"amount"_s, 0}},
        QJsonObject{{u"remark"_s, u"没有名字"_s}, {u"amount"_s, 10}}};
    // The first item's package is read through package_id, service_content and total_amount:
    // 30.004 rounds to 3000, and a selected_count of 0 still counts as quantity 1.
    const QJsonObject detail{
        {u"selected_fee_packages"_s, QJsonArray()},
        {u"items"_s,
         QJsonArray{QJsonObject{{u"selected_fee_packages"_s,
                                 QJsonArray{QJsonObject{{u"package_id"_s, u"p1"_s},
                                                        {u"name"_s, u"保险升级"_s},
                                                        {u"service_content"_s, u"意外险"_s},
                                                        {u"total_amount"_s, 30.004},
                                                        {u"selected_count"_s, 0}}}}},
                    QJsonObject{{u"selected_fee_packages"_s,
                                 QString::fromUtf8(QJsonDocument(second).toJson())}},
                    QJsonObject{{u"selected_fee_packages"_s,
                                 QJsonArray{QJsonObject{{u"id"_s, u"p1"_s},
                                                        {u"name"_s, u"重复编号"_s},
                                                        {u"amount"_s, 5}}}}}}}};
    // Five entries give three packages: the pickup with amount 0 and the nameless entry with only
    // a remark are not among them, and the later entry whose id repeats p1 is kept as p1-2.
    const QList<RefundPackage> packages = refundPackages(detail);
    QCOMPARE(packages.size(), 3);
    QCOMPARE(packages.at(0).id, u"p1"_s);
    QCOMPARE(packages.at(0).content, u"意外险"_s);
    QCOMPARE(packages.at(0).quantity, 1);
    QCOMPARE(packages.at(0).amount, 3000);
    QCOMPARE(packages.at(1).name, u"摄影套餐"_s);
    QCOMPARE(packages.at(1).id, u"摄影套餐-2"_s);  // named after its position in the list
    QCOMPARE(packages.at(1).quantity, 2);
    // Price times count: 99.5 × 2 = 199 yuan, 19900 in hundredths.
    QCOMPARE(packages.at(1).amount, 19900);
    QCOMPARE(packages.at(2).id, u"p1-2"_s);
}

// Scopes are stored as int and cast back in refusals(); owns and amounts are the selected items'
// caps and typed amounts in hundredths, and an empty refusal means the entry passes.
void TestOrderRefundRules::refusals_data() {
    QTest::addColumn<int>("scope");
    QTest::addColumn<QList<qint64>>("owns");
    QTest::addColumn<QList<qint64>>("amounts");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<qint64>("pending");
    QTest::addColumn<QString>("refusal");
    const int tourists = int(RefundScope::Tourists);
    const int packages = int(RefundScope::Packages);
    const int whole = int(RefundScope::WholeOrder);
    using L = QList<qint64>;
    // The reason is checked before anything else, so a blank reason is reported even though no
    // tourist is chosen.
    QTest::newRow("blank reason first")
        << tourists << L{} << L{} << u"  "_s << 100000LL << 0LL << u"请输入退款原因"_s;
    // With pending review and nothing available, even a whole-order entry is refused.
    QTest::newRow("pending review without available")
        << whole << L{} << L{} << u"行程取消"_s << 0LL << 5000LL
        << u"存在待财务确认的收款，确认后才可退款"_s;
    QTest::newRow("no tourist") << tourists << L{} << L{} << u"行程取消"_s << 100000LL << 0LL
                                << u"请至少选择一名游客"_s;
    QTest::newRow("no package") << packages << L{} << L{} << u"行程取消"_s << 100000LL << 0LL
                                << u"请至少选择一个自选包项目"_s;
    QTest::newRow("negative amount") << tourists << L{80000} << L{-1} << u"行程取消"_s << 100000LL
                                     << 0LL << u"退款金额不能小于 0"_s;
    QTest::newRow("tourist above own")
        << tourists << L{80000} << L{80001} << u"行程取消"_s << 100000LL << 0LL
        << u"游客退款金额不能超过该游客可退金额，且合计不能超过已收款"_s;
    // Each amount is within its own cap (20001 ≤ 60000), but together 80000 + 20001 = 100001
    // exceeds the 100000 available.
    QTest::newRow("tourists together above available")
        << tourists << L{80000, 60000} << L{80000, 20001} << u"行程取消"_s << 100000LL << 0LL
        << u"游客退款金额不能超过该游客可退金额，且合计不能超过已收款"_s;
    QTest::newRow("package above own")
        << packages << L{3000} << L{3001} << u"行程取消"_s << 100000LL << 0LL
        << u"自选包退款金额不能超过该项目可退金额，且合计不能超过已收款"_s;
    // A zero total is refused with the limit in yuan: 100000 hundredths shows as ¥1000.00.
    QTest::newRow("tourist total zero") << tourists << L{80000} << L{0} << u"行程取消"_s << 100000LL
                                        << 0LL << u"请填写退款金额，最多 ¥1000.00（已收款可退）"_s;
    // 80000 + 20000 reaches the available amount exactly, which is allowed.
    QTest::newRow("tourists within caps") << tourists << L{80000, 60000} << L{80000, 20000}
                                          << u"行程取消"_s << 100000LL << 0LL << QString();
    // A whole-order entry needs no selected items.
    QTest::newRow("whole order") << whole << L{} << L{} << u"行程取消"_s << 100000LL << 0LL
                                 << QString();
}

void TestOrderRefundRules::refusals() {
    QFETCH(int, scope);
    QFETCH(QList<qint64>, owns);
    QFETCH(QList<qint64>, amounts);
    QFETCH(QString, reason);
    QFETCH(qint64, available);
    QFETCH(qint64, pending);
    QFETCH(QString, refusal);
    // Paid is set equal to available, so the rows vary only available and pending.
    RefundEligibility eligibility;
    eligibility.available = available;
    eligibility.paid = available;
    eligibility.pendingReview = pending;
    RefundEntry entry;
    entry.scope = RefundScope(scope);
    entry.reason = reason;
    // Items get ids item-0, item-1 and so on; each row gives owns and amounts of equal length.
    for (qsizetype i = 0; i < owns.size(); ++i)
        entry.selected.append({u"item-%1"_s.arg(i), owns.at(i), amounts.at(i)});
    QCOMPARE(refundRefusal(entry, eligibility), refusal);
}

void TestOrderRefundRules::packageSubmissionKeepsOrderAndNamesPackages() {
    const QList<RefundPackage> packages{{u"a"_s, u"摄影套餐"_s, {}, 1, 20000},
                                        {u"b"_s, u"保险升级"_s, {}, 1, 3000}};
    const RefundPayload payload = payloadOf(eligibility(1000, 1000, 0), packages);
    RefundEntry entry;
    entry.scope = RefundScope::Packages;
    // The selection lists b before a, the reverse of the package list, and the reason must name
    // them in selection order.
    entry.selected = {{u"b"_s, 3000, 3000}, {u"a"_s, 20000, 10050}};
    // Blanks around the reason are expected to be trimmed in the submission.
    entry.reason = u" 客户取消 "_s;
    entry.method = u"alipay"_s;
    entry.date = u"2026-12-16"_s;
    const QJsonObject submission = refundSubmission(payload, entry, packages, u"key-1"_s);
    // A package refund is sent as an order-scope refund with disposition financial_only, and the
    // package names are folded into the reason.
    QCOMPARE(submission.value(u"refundScope"_s).toString(), u"order"_s);
    QCOMPARE(submission.value(u"orderDisposition"_s).toString(), u"financial_only"_s);
    QCOMPARE(submission.value(u"reason"_s).toString(),
             u"自选包退款：保险升级、摄影套餐；客户取消"_s);
    // The selected amounts count, not the package prices: 3000 + 10050 = 13050 hundredths, sent as
    // 130.5 yuan.
    QCOMPARE(submission.value(u"amount"_s).toDouble(), 130.5);
    QCOMPARE(submission.value(u"idempotencyKey"_s).toString(), u"key-1"_s);
    QVERIFY(!submission.contains(u"touristItems"_s));
    // The built object must pass the same check that isRefundSubmission applies to submissions.
    QVERIFY(isRefundSubmission(submission));
}

void TestOrderRefundRules::dialogFillsAndLowersTouristAmounts() {
    const QJsonArray tourists{tourist(u"t-a"_s, u"张三"_s, 800), tourist(u"t-b"_s, u"李四"_s, 600)};
    OrderRefundDialog dialog(payloadOf(eligibility(1000, 1000, 0, tourists)), u"2026-12-16"_s,
                             false);
    QCOMPARE(dialog.scope(), RefundScope::Tourists);
    QVERIFY(dialog.entry().selected.isEmpty());  // two eligible: none chosen for the user
    press(dialog.itemCheck(u"t-a"_s));
    // Checking t-a fills its whole own cap, 800 yuan as 80000.
    QCOMPARE(dialog.entry().selected.at(0).amount, 80000);
    press(dialog.itemCheck(u"t-b"_s));
    // t-b's own cap is 60000, but only 100000 - 80000 = 20000 remains, so its amount is lowered to
    // that.
    QCOMPARE(dialog.entry().selected.at(1).amount, 20000);
    // The summary shows the sum 80000 + 20000 as ¥1000.00, and t-b's cap label shows the lowered
    // 200.
    QCOMPARE(dialog.summaryLabel(3)->text(), u"本次退款：¥1000.00"_s);
    QCOMPARE(dialog.itemCapLabel(u"t-b"_s)->text(), u"可退 ¥200.00"_s);

    QSignalSpy submitted(&dialog, &OrderRefundDialog::submitted);
    dialog.reasonInput()->setPlainText(u"行程取消"_s);
    press(dialog.submitButton());
    // QTRY_COMPARE keeps processing events while it waits, so a signal emitted after queued work
    // is still counted.
    QTRY_COMPARE(submitted.size(), 1);
    const QJsonObject submission = submitted.at(0).at(0).toJsonObject();
    QCOMPARE(submission.value(u"refundScope"_s).toString(), u"tourist"_s);
    // No method was chosen, so wechat is the dialog's default.
    QCOMPARE(submission.value(u"refundMethod"_s).toString(), u"wechat"_s);
    // The refund date is the one passed to the dialog's constructor.
    QCOMPARE(submission.value(u"refundDate"_s).toString(), u"2026-12-16"_s);
    const QJsonArray items = submission.value(u"touristItems"_s).toArray();
    QCOMPARE(items.size(), 2);
    // The second tourist is sent at its lowered amount, 20000 hundredths as 200.0 yuan.
    QCOMPARE(items.at(1).toObject().value(u"amount"_s).toDouble(), 200.0);
}

void TestOrderRefundRules::dialogWithoutConfirmedReceiptOffersOnlyWholeOrder() {
    // With nothing available, the whole order is the only scope offered, and no tourist scope
    // button exists.
    OrderRefundDialog dialog(payloadOf(eligibility(0, 0, 0)), u"2026-12-16"_s, false);
    QCOMPARE(dialog.offeredScopes(), QList<RefundScope>{RefundScope::WholeOrder});
    QVERIFY(!dialog.scopeButton(RefundScope::Tourists));
    QCOMPARE(dialog.noticeLabel()->text(),
             u"当前订单无已确认收款，只能发起退单，退款金额为 ¥0.00。"_s);
    QSignalSpy submitted(&dialog, &OrderRefundDialog::submitted);
    dialog.reasonInput()->setPlainText(u"客户退团"_s);
    press(dialog.submitButton());
    QTRY_COMPARE(submitted.size(), 1);
    const QJsonObject submission = submitted.at(0).at(0).toJsonObject();
    // A whole-order refund with nothing paid is sent as a full cancellation of 0.
    QCOMPARE(submission.value(u"amount"_s).toDouble(), 0.0);
    QCOMPARE(submission.value(u"orderDisposition"_s).toString(), u"full_cancel"_s);
}

void TestOrderRefundRules::dialogRefusesWhilePendingReview() {
    // 300 yuan awaits review and nothing is available. Pressing submit emits refused with the same
    // text refundRefusal gives, and nothing is submitted.
    OrderRefundDialog dialog(payloadOf(eligibility(0, 0, 300)), u"2026-12-16"_s, true);
    QSignalSpy refused(&dialog, &OrderRefundDialog::refused);
    QSignalSpy submitted(&dialog, &OrderRefundDialog::submitted);
    dialog.reasonInput()->setPlainText(u"客户退团"_s);
    press(dialog.submitButton());
    QTRY_COMPARE(refused.size(), 1);
    QCOMPARE(submitted.size(), 0);
    QCOMPARE(refused.at(0).at(0).toString(), u"存在待财务确认的收款，确认后才可退款"_s);
}

void TestOrderRefundRules::dialogKeepsItsKeyAcrossRetries() {
    const QJsonArray tourists{tourist(u"t-a"_s, u"张三"_s, 300)};
    OrderRefundDialog dialog(payloadOf(eligibility(300, 300, 0, tourists)), u"2026-12-16"_s, false);
    // The only eligible tourist is chosen and filled.
    QCOMPARE(dialog.entry().selected.size(), 1);
    QVERIFY(dialog.itemCheck(u"t-a"_s)->isChecked());
    QSignalSpy submitted(&dialog, &OrderRefundDialog::submitted);
    dialog.reasonInput()->setPlainText(u"行程取消"_s);
    press(dialog.submitButton());
    QTRY_COMPARE(submitted.size(), 1);
    // The second press resubmits from the same dialog, as a retry does.
    press(dialog.submitButton());
    QTRY_COMPARE(submitted.size(), 2);
    const QString first =
        submitted.at(0).at(0).toJsonObject().value(u"idempotencyKey"_s).toString();
    // The key starts with a fixed prefix and the order id; the rest is not checked, only that it
    // stays the same on the second submission.
    QVERIFY(first.startsWith(u"desktop-tourist-refund:7d444840-9dc0-41c1-98f4-2c1e6b2a3f10:"_s));
    QCOMPARE(submitted.at(1).at(0).toJsonObject().value(u"idempotencyKey"_s).toString(), first);
}

// QTEST_MAIN creates the application object the dialog widgets need, and the moc include supplies
// the Q_OBJECT code for the class declared in this .cpp.
QTEST_MAIN(TestOrderRefundRules)
#include "tst_order_refund_rules.moc"
