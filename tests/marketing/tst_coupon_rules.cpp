// The coupon page's rules without the service: the batch form's checks in their order and the
// body it sends, the type switch, which list call each tab, sub-tab and status filter makes, the
// labels and texts of rows, package lines, revocation endpoints and the benefit records.

#include "client/marketing/benefit_record.h"
#include "client/marketing/coupon_forms.h"
#include "client/marketing/coupon_list_query.h"
#include "client/marketing/coupon_operations.h"
#include "client/marketing/coupon_rows.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::marketing;

namespace {

// Exercises the coupon page's client rules with no service running, using Qt Test data-driven
// slots. Each `_data` slot adds rows, and its paired slot QFETCHes those columns, changes a
// known-good starting point and compares the result with the expected text or value. validBatch is
// a fixed-amount batch that passes checkBatchForm, so each row breaks one or two fields and
// compares whichever message comes back first. Raw records pass through couponRow, the same
// normalisation the lists use, before the label, description, revocation and form helpers read
// them.
BatchForm validBatch() {
    BatchForm form;
    form.name = u"暑期满减"_s;
    form.type = u"fixed"_s;
    form.discount = 100;
    form.threshold = 1000;
    form.quantity = 10;
    form.startDate = u"2026-07-01"_s;
    form.endDate = u"2026-08-31"_s;
    return form;
}

// Returns the value of the first pair with this key. For a key that was never sent it returns the
// "<absent>" sentinel, so a key sent empty (such as "date=") is not mistaken for a missing key.
QString queryValue(const core::QueryItems& items, const QString& key) {
    for (const auto& [name, value] : items) {
        if (name == key)
            return value.toString();
    }
    return u"<absent>"_s;
}

}  // namespace

// QTest runs the private slots in declaration order, and runs a slot that has a `_data` twin once
// per row added there.
class CouponRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void batchChecksInOrder_data();
    void batchChecksInOrder();
    void batchBodySendsRoutesOnceAndNoCountOnEdit();
    void typeSwitch_data();
    void typeSwitch();
    void editOpensWithScope_data();
    void editOpensWithScope();
    void windowValuesUseTheTypesOwnFields();
    void listCalls_data();
    void listCalls();
    void rowTexts_data();
    void rowTexts();
    void descriptionHidesIdentifiers();
    void packageLinesAndChecks();
    void revocation_data();
    void revocation();
    void distributionKeysPerOpening();
    void benefitRecordStatus_data();
    void benefitRecordStatus();
};

// change names a tweak that batchChecksInOrder applies to validBatch. creating tells
// checkBatchForm whether the form is a new batch or an edit. An empty message means no problem is
// expected, so the "valid" row proves validBatch itself passes when creating.
void CouponRulesTest::batchChecksInOrder_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("creating");
    QTest::addColumn<QString>("message");
    QTest::newRow("valid") << QString() << true << QString();
    QTest::newRow("blank name") << u"name"_s << true << u"请补齐优惠券名称、库存和有效期"_s;
    // Negative stock is treated as missing even when editing. Zero stock is rejected only when
    // creating, as the two quantity0 rows show.
    QTest::newRow("negative quantity")
        << u"quantity-1"_s << false << u"请补齐优惠券名称、库存和有效期"_s;
    QTest::newRow("no end date") << u"end"_s << true << u"请补齐优惠券名称、库存和有效期"_s;
    QTest::newRow("creating none") << u"quantity0"_s << true << u"创建数量至少为 1"_s;
    QTest::newRow("editing keeps zero") << u"quantity0"_s << false << QString();
    // A rate must lie strictly between 0 and 1, so 1 is rejected and 0.85 passes.
    QTest::newRow("rate 1") << u"rate1"_s << true
                            << u"折扣率需大于 0 且小于 1，例如 0.85 表示 8.5 折"_s;
    QTest::newRow("rate 0.85") << u"rate0.85"_s << true << QString();
    // The zero-amount message depends on the type: the fixed type (validBatch's) asks for the
    // reduction amount, and direct asks for the direct amount.
    QTest::newRow("reduction of 0") << u"discount0"_s << true << u"请输入有效的减免金额"_s;
    QTest::newRow("direct of 0") << u"direct0"_s << true << u"请输入有效的直减金额"_s;
    QTest::newRow("reduction threshold 0")
        << u"threshold0"_s << true << u"满减券请填写订单满额条件"_s;
    // A direct batch may have a zero threshold, while a fixed batch with threshold 0 is rejected.
    QTest::newRow("direct threshold 0") << u"directThreshold0"_s << true << QString();
    QTest::newRow("start after end") << u"dates"_s << true << u"开始日期不能晚于结束日期"_s;
    // Specified scope whose route entries are all blank or empty leaves no usable route, and that
    // is rejected.
    QTest::newRow("routes chosen, none left")
        << u"noRoutes"_s << true << u"请选择至少一条适用线路"_s;
    // Only the first failing check speaks.
    QTest::newRow("rate 1 and dates")
        << u"rate1+dates"_s << true << u"折扣率需大于 0 且小于 1，例如 0.85 表示 8.5 折"_s;
}

void CouponRulesTest::batchChecksInOrder() {
    QFETCH(QString, change);
    QFETCH(bool, creating);
    QFETCH(QString, message);
    // Tweaks match by equality, prefix or suffix, so one name such as "rate1+dates" can apply two
    // changes.
    BatchForm form = validBatch();
    if (change == u"name")
        form.name = u"   "_s;
    if (change == u"quantity-1")
        form.quantity = -1;
    if (change == u"end")
        form.endDate.clear();
    if (change == u"quantity0")
        form.quantity = 0;
    if (change.startsWith(u"rate")) {
        form.type = u"percentage"_s;
        // "rate1" and "rate1+dates" both start with rate1 and get a rate of 1. "rate0.85" gets
        // 0.85.
        form.discount = change.startsWith(u"rate1") ? 1 : 0.85;
    }
    if (change == u"discount0")
        form.discount = 0;
    if (change == u"direct0") {
        form.type = u"direct"_s;
        form.discount = 0;
    }
    if (change == u"threshold0")
        form.threshold = 0;
    if (change == u"directThreshold0") {
        form.type = u"direct"_s;
        form.threshold = 0;
    }
    // Matches both "dates" and "rate1+dates". A start of 2026-09-01 falls after validBatch's end
    // of 2026-08-31.
    if (change.endsWith(u"dates"))
        form.startDate = u"2026-09-01"_s;
    if (change == u"noRoutes") {
        form.scope = u"specified"_s;
        form.routes = {u"  "_s, QString()};
    }
    // An absent optional means the form passed, and it is compared as an empty message.
    const std::optional<QString> problem = checkBatchForm(form, creating);
    QCOMPARE(problem.value_or(QString()), message);
}

void CouponRulesTest::batchBodySendsRoutesOnceAndNoCountOnEdit() {
    BatchForm form = validBatch();
    form.scope = u"specified"_s;
    // Of these four entries, two differ only by surrounding spaces and one is empty. They must
    // reach the body as exactly two ids, in first-seen order.
    form.routes = {u"route-a"_s, u" route-a "_s, u"route-b"_s, QString()};
    QVERIFY(!checkBatchForm(form, true));
    const QJsonObject created = batchBody(form, true);
    const QJsonArray expected{u"route-a"_s, u"route-b"_s};
    // The same deduplicated list is expected under both applicable_products and applicable_routes.
    QCOMPARE(created[u"applicable_products"_s].toArray(), expected);
    QCOMPARE(created[u"applicable_routes"_s].toArray(), expected);
    // Inside rules, the scope is sent as its display text rather than the code "specified".
    QCOMPARE(created[u"rules"_s][u"scope"_s].toString(), u"指定线路"_s);
    QCOMPARE(created[u"total_count"_s].toDouble(), 10.0);
    // An edit body leaves out total_count entirely, while the create body above carries the form's
    // quantity of 10.
    const QJsonObject edited = batchBody(form, false);
    QVERIFY(!edited.contains(u"total_count"_s));

    // With scope all, the routes still held in the form are not sent.
    form.scope = u"all"_s;
    const QJsonObject all = batchBody(form, true);
    QVERIFY(all[u"applicable_products"_s].toArray().isEmpty());
    QCOMPARE(all[u"rules"_s][u"scope"_s].toString(), u"全部线路"_s);
}

// Every row starts with a discount of 30 under type from. Switching into or out of percentage
// clears the value to 0, while fixed to direct keeps 30.
void CouponRulesTest::typeSwitch_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("discount");
    QTest::newRow("reduction to rate resets") << u"fixed"_s << u"percentage"_s << 0.0;
    QTest::newRow("rate to direct resets") << u"percentage"_s << u"direct"_s << 0.0;
    QTest::newRow("reduction to direct keeps") << u"fixed"_s << u"direct"_s << 30.0;
}

void CouponRulesTest::typeSwitch() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, discount);
    BatchForm form;
    form.type = from;
    form.discount = 30;
    changeBatchType(form, to);
    QCOMPARE(form.type, to);
    QCOMPARE(form.discount, discount);
}

// An edited batch's scope is read from its rules. Route ids, or any named scope other than the
// all-routes text, give specified. The all-routes text, the ALL code, or no rules at all give all.
void CouponRulesTest::editOpensWithScope_data() {
    QTest::addColumn<QJsonObject>("batch");
    QTest::addColumn<QString>("scope");
    QTest::newRow("routes in rules")
        << QJsonObject{{u"rules"_s, QJsonObject{{u"route_ids"_s, QJsonArray{u"r1"_s}}}}}
        << u"specified"_s;
    QTest::newRow("named scope") << QJsonObject{{u"rules"_s,
                                                 QJsonObject{{u"scope"_s, u"华东线路"_s}}}}
                                 << u"specified"_s;
    QTest::newRow("all in words") << QJsonObject{{u"rules"_s,
                                                  QJsonObject{{u"scope"_s, u"全部线路"_s}}}}
                                  << u"all"_s;
    QTest::newRow("all in code") << QJsonObject{{u"rules"_s, QJsonObject{{u"scope"_s, u"ALL"_s}}}}
                                 << u"all"_s;
    QTest::newRow("nothing") << QJsonObject() << u"all"_s;
}

void CouponRulesTest::editOpensWithScope() {
    QFETCH(QJsonObject, batch);
    QFETCH(QString, scope);
    // Every row gets the same type, so the rows differ only in their rules.
    batch.insert(u"type"_s, u"fixed"_s);
    // The record is built for the batches list, so batchFormFromRow reads it as a batch row.
    const QJsonObject row = couponRow(batch, lists::kBatches);
    QCOMPARE(batchFormFromRow(row).scope, scope);
}

// The dialog reports amounts in per-type fields. Only the selected type's fields count, so the
// fixed values 100 and 500 are ignored. "0.85" is parsed from text, and the unparsable percentage
// threshold "abc" becomes 0.
void CouponRulesTest::windowValuesUseTheTypesOwnFields() {
    const QJsonObject values{{u"name"_s, u"折扣"_s},
                             {u"type"_s, u"percentage"_s},
                             {u"fixed_discount_value"_s, 100},
                             {u"fixed_min_order_amount"_s, 500},
                             {u"percentage_discount_value"_s, u"0.85"_s},
                             {u"percentage_min_order_amount"_s, u"abc"_s},
                             {u"stock"_s, 5},
                             {u"start_date"_s, u"2026-01-01"_s},
                             {u"end_date"_s, u"2026-02-01"_s},
                             {u"scope_mode"_s, u"specified"_s},
                             {u"applicable_product_ids"_s, QJsonArray{u" p1 "_s, u""_s}}};
    BatchForm form = batchFormFromWindowValues(values);
    QCOMPARE(form.discount, 0.85);
    QCOMPARE(form.threshold, 0.0);
    // No status in the values yields active.
    QCOMPARE(form.status, u"active"_s);
    // Route ids are trimmed and blank ones are dropped, leaving only "p1".
    QCOMPARE(form.routes, QStringList{u"p1"_s});
    // With rate 0.85, stock 5, ordered dates and one route, the form passes the create checks.
    QVERIFY(!checkBatchForm(form, true));
    // A rate is shown in tenths of the full price: 0.85 gives 8.5, and 0.8 gives 8 with no
    // trailing ".0".
    QCOMPARE(discountRateText(form.discount), u"8.5 折"_s);
    QCOMPARE(discountRateText(0.8), u"8 折"_s);
}

// Each row fixes tab, sub-tab and status filter, and lists key=value pairs the call must carry. A
// bare "key=" means the key is sent with an empty value. "__none__" is sent when the chosen filter
// contradicts the sub-tab's own status.
void CouponRulesTest::listCalls_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("subTab");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");  // key=value pairs that must be sent
    // The 可发放 filter becomes the code active, and the batch list also asks for display_search.
    QTest::newRow("batches") << u"coupons"_s << u"batch"_s << u"可发放"_s << u"coupon-batches"_s
                             << QStringList{u"status=active"_s, u"display_search=true"_s};
    // The pending-coupon sub-tab pins status to claimed when the filter is all, and sends date
    // empty.
    QTest::newRow("pending coupons, all statuses")
        << u"coupons"_s << u"pending_coupon"_s << u"all"_s << u"coupons"_s
        << QStringList{u"status=claimed"_s, u"date="_s};
    QTest::newRow("pending coupons, used filter")
        << u"coupons"_s << u"pending_coupon"_s << u"已使用"_s << u"coupons"_s
        << QStringList{u"status=__none__"_s};
    // Used coupons and both gift record sub-tabs all go to the records page, told apart by action
    // and record_type.
    QTest::newRow("used coupons") << u"coupons"_s << u"used_coupon"_s << u"all"_s
                                  << u"coupon-records/page"_s
                                  << QStringList{u"action=use"_s, u"record_type=coupon"_s};
    QTest::newRow("gift catalogue") << u"gifts"_s << u"catalog"_s << u"可领取"_s
                                    << u"coupon-gifts"_s << QStringList{u"status=active"_s};
    QTest::newRow("gifts waiting")
        << u"gifts"_s << u"pending_gift"_s << u"待领取"_s << u"coupon-records/page"_s
        << QStringList{u"action=issue"_s, u"record_type=gift"_s, u"status=pending"_s};
    QTest::newRow("gifts waiting, other status")
        << u"gifts"_s << u"pending_gift"_s << u"已核销"_s << u"coupon-records/page"_s
        << QStringList{u"status=__none__"_s};
    QTest::newRow("gifts handed over")
        << u"gifts"_s << u"redeemed_gift"_s << u"all"_s << u"coupon-records/page"_s
        << QStringList{u"action=use"_s, u"record_type=gift"_s};
    // The package tab sends content_type empty.
    QTest::newRow("packages") << u"packages"_s << u"batch"_s << u"all"_s << u"coupon-packages"_s
                              << QStringList{u"content_type="_s};
    // With filter all, the issue records tab sends record_type and status empty rather than
    // leaving them out.
    QTest::newRow("issue records")
        << u"issue-records"_s << u"batch"_s << u"all"_s << u"coupon-records/page"_s
        << QStringList{u"action=issue"_s, u"record_type="_s, u"status="_s};
    // The usage tab ignores the gift sub-tab it was given and maps 已核销 to redeemed.
    QTest::newRow("usage records")
        << u"usage-records"_s << u"catalog"_s << u"已核销"_s << u"coupon-records/page"_s
        << QStringList{u"action=use"_s, u"status=redeemed"_s};
}

void CouponRulesTest::listCalls() {
    QFETCH(QString, tab);
    QFETCH(QString, subTab);
    QFETCH(QString, status);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    CouponListState state;
    state.tab = tab;
    // A coupon sub-tab (ending in "coupon", or "batch") goes to couponSubTab, and a gift sub-tab
    // goes to giftSubTab. The other field is set to batch or catalog.
    state.couponSubTab = subTab.endsWith(u"coupon") || subTab == u"batch" ? subTab : u"batch"_s;
    state.giftSubTab = subTab.endsWith(u"gift") || subTab == u"catalog" ? subTab : u"catalog"_s;
    state.status = status;
    // Non-default paging checks that page and pageSize reach page and per_page on every path.
    state.page = 2;
    state.pageSize = 50;
    const CouponListCall call = couponListCall(state);
    QCOMPARE(call.path, path);
    QCOMPARE(queryValue(call.query, u"page"_s), u"2"_s);
    QCOMPARE(queryValue(call.query, u"per_page"_s), u"50"_s);
    // section(u'=', 1) keeps everything after the first "=", so "date=" expects an empty string,
    // not "<absent>".
    for (const QString& pair : expected) {
        const QString key = pair.section(u'=', 0, 0);
        QCOMPARE(queryValue(call.query, key), pair.section(u'=', 1));
    }
}

// Columns give a raw record, the list it is normalised for, and the type, status and quantity
// texts the row must show.
void CouponRulesTest::rowTexts_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("quantity");
    // A batch's quantity is total minus claimed: 12000 − 500 = 11500, shown with a thousands
    // comma. With no status, the batch reads as 可发放.
    QTest::newRow("batch") << QJsonObject{{u"type"_s, u"percentage"_s},
                                          {u"total_count"_s, 12000},
                                          {u"claimed_count"_s, 500}}
                           << u"coupons"_s << u"折扣券"_s << u"可发放"_s << u"11,500"_s;
    QTest::newRow("gift") << QJsonObject{{u"type"_s, u"physical"_s}, {u"stock_count"_s, 3}}
                          << u"gifts"_s << u"实物礼品"_s << u"可领取"_s << u"3"_s;
    // A package's quantity is its number of items, here one empty object. inactive reads as 已停用.
    QTest::newRow("package off") << QJsonObject{{u"status"_s, u"inactive"_s},
                                                {u"items"_s, QJsonArray{QJsonObject()}}}
                                 << u"packages"_s << u"券包"_s << u"已停用"_s << u"1"_s;
    // The record type matches regardless of case. A missing status defaults by list: issue rows
    // read 待领取 and usage rows read 已使用.
    QTest::newRow("gift issue without status")
        << QJsonObject{{u"record_type"_s, u"GIFT"_s}, {u"quantity"_s, 2}} << u"issue-records"_s
        << u"礼品"_s << u"待领取"_s << u"2"_s;
    // A record with no quantity shows 0.
    QTest::newRow("coupon usage without status")
        << QJsonObject{{u"record_type"_s, u"coupon"_s}} << u"usage-records"_s << u"优惠券"_s
        << u"已使用"_s << u"0"_s;
    // Unknown type and status codes are shown as their own text.
    QTest::newRow("unknown codes show themselves")
        << QJsonObject{{u"coupon_type"_s, u"mystery"_s}, {u"status"_s, u"frozen"_s}}
        << u"pending-coupons"_s << u"mystery"_s << u"frozen"_s << u"0"_s;
}

void CouponRulesTest::rowTexts() {
    QFETCH(QJsonObject, record);
    QFETCH(QString, list);
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QString, quantity);
    const QJsonObject row = couponRow(record, list);
    QCOMPARE(rowTypeLabel(row), type);
    QCOMPARE(statusLabel(row), status);
    QCOMPARE(quantityText(row), quantity);
}

// A description holding an identifier-shaped token is replaced by a scope line built from the
// rules; applicable_products is present here, so it reads as specified routes.
void CouponRulesTest::descriptionHidesIdentifiers() {
    const QJsonObject batch{
        {u"rules"_s,
         QJsonObject{{u"description"_s, u"来自 3f2c1a9e-1b2c-4d5e-8f90-123456789abc 的规则"_s},
                     {u"applicable_products"_s, QJsonArray{u"p"_s}}}}};
    QCOMPARE(rowDescription(couponRow(batch, lists::kBatches)), u"适用范围：指定线路"_s);
    const QJsonObject plain{{u"rules"_s, QJsonObject{{u"description"_s, u"门店专享"_s}}}};
    // A description with no such token is shown as it is.
    QCOMPARE(rowDescription(couponRow(plain, lists::kBatches)), u"门店专享"_s);
    // dateTimeText rewrites an ISO timestamp inside a longer string, dropping the T and the
    // offset. Text with no timestamp is left unchanged.
    QCOMPARE(dateTimeText(u"2026-01-05T16:00:00+08:00 至 2026-01-06"_s),
             u"2026-01-05 16:00:00 至 2026-01-06"_s);
    QCOMPARE(dateTimeText(u"不是时间"_s), u"不是时间"_s);
    // Amounts get the yuan sign and a thousands separator, and keep their single decimal.
    QCOMPARE(amountText(1234.5), u"¥1,234.5"_s);
}

void CouponRulesTest::packageLinesAndChecks() {
    PackageForm form;
    form.name = u"组合包"_s;
    form.startDate = u"2026-01-01"_s;
    form.endDate = u"2026-02-01"_s;
    // With a name and dates but no items, the form fails the overall fill-in check.
    QCOMPARE(checkPackageForm(form).value_or(QString()), u"请补齐券包名称、有效期和券包内容"_s);
    addPackageItem(form);
    addPackageItem(form);
    // Each added line gets a distinct key and a sort equal to its position, so the second line has
    // sort 2.
    QVERIFY(form.items[0].key != form.items[1].key);
    QCOMPARE(form.items[1].sort, 2);
    // Lines without an item id fail the content check.
    QCOMPARE(checkPackageForm(form).value_or(QString()), u"请完整填写券包内容"_s);
    // Lines may mix batch and gift items; once both have ids, the form passes.
    form.items[0].itemId = u"batch-1"_s;
    form.items[1].itemId = u"gift-1"_s;
    form.items[1].type = u"gift"_s;
    QVERIFY(!checkPackageForm(form));
    const QJsonObject body = packageBody(form);
    // With no issue limit set, max_issue_count must be present as JSON null. A missing key would
    // read as undefined, which isNull rejects.
    QVERIFY(body[u"max_issue_count"_s].isNull());
    QCOMPARE(body[u"items"_s][1][u"item_type"_s].toString(), u"gift"_s);
}

// Each record is normalised as an issue record. offered is whether revocation is available, and
// path is the endpoint it posts to. The path is built even when revocation is not offered.
void CouponRulesTest::revocation_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("path");
    // Package issues are revoked by record id under coupon-packages/issues, and follow the
    // record's can_cancel flag.
    QTest::newRow("package issue") << QJsonObject{{u"record_id"_s, u"r1"_s},
                                                  {u"record_type"_s, u"package"_s},
                                                  {u"status"_s, u"claimed"_s},
                                                  {u"can_cancel"_s, true}}
                                   << true << u"coupon-packages/issues/r1/cancel"_s;
    QTest::newRow("package issue that cannot be cancelled")
        << QJsonObject{{u"record_id"_s, u"r2"_s},
                       {u"record_type"_s, u"package"_s},
                       {u"can_cancel"_s, false}}
        << false << u"coupon-packages/issues/r2/cancel"_s;
    // Coupon issues are revoked by coupon_id, not record id, and only while the coupon is not
    // already cancelled.
    QTest::newRow("coupon issue") << QJsonObject{{u"record_id"_s, u"r3"_s},
                                                 {u"record_type"_s, u"coupon"_s},
                                                 {u"coupon_id"_s, u"c3"_s},
                                                 {u"status"_s, u"claimed"_s}}
                                  << true << u"coupons/c3/cancel"_s;
    QTest::newRow("cancelled coupon") << QJsonObject{{u"record_id"_s, u"r4"_s},
                                                     {u"record_type"_s, u"coupon"_s},
                                                     {u"coupon_id"_s, u"c4"_s},
                                                     {u"status"_s, u"cancelled"_s}}
                                      << false << u"coupons/c4/cancel"_s;
    // Gift issues are never revocable and have no endpoint.
    QTest::newRow("gift issue") << QJsonObject{{u"record_id"_s, u"r5"_s},
                                               {u"record_type"_s, u"gift"_s}}
                                << false << QString();
}

void CouponRulesTest::revocation() {
    QFETCH(QJsonObject, record);
    QFETCH(bool, offered);
    QFETCH(QString, path);
    const QJsonObject row = couponRow(record, lists::kIssueRecords);
    QCOMPARE(canRevoke(row), offered);
    QCOMPARE(revokePath(row), path);
}

void CouponRulesTest::distributionKeysPerOpening() {
    // Each call mints a new key under the "gift-distribution:<id>:" prefix, so two openings of the
    // same gift get different keys.
    const QString first = distributionKey(u"gift"_s, u"g1"_s);
    const QString second = distributionKey(u"gift"_s, u"g1"_s);
    QVERIFY(first.startsWith(u"gift-distribution:g1:"));
    QVERIFY(first != second);
    const QJsonObject row =
        couponRow(QJsonObject{{u"gift_id"_s, u"g1"_s}, {u"stock_count"_s, 4}}, lists::kGifts);
    const modules::ActionDialogPayload payload =
        distributionWindowPayload(row, u"gift"_s, false, first);
    QCOMPARE(payload.idempotencyKey, first);
    // The record has no name, so the subtitle shows "-", and stock_count 4 appears as the quantity
    // available.
    QCOMPARE(payload.subtitle, u"正在发放「-」，可发放 4 份。"_s);
    // Without the all-customers right only 指定客户 is offered.
    QCOMPARE(payload.fields[2].options.size(), 1);
    QCOMPARE(payload.fields[2].options[0].value, u"specified"_s);
}

// Columns give a raw record, the list it came from, the expected status text, and whether it
// counts as a gift that can still be redeemed.
void CouponRulesTest::benefitRecordStatus_data() {
    QTest::addColumn<QJsonObject>("raw");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("redeemable");
    // Only a gift issue whose status defaults to waiting is redeemable. Cancelled, redeemed,
    // coupon and usage rows are not.
    QTest::newRow("gift waiting") << QJsonObject{{u"record_type"_s, u"gift"_s}}
                                  << u"issue-records"_s << u"待领取"_s << true;
    // The record type "Gift" matches regardless of case, and cancelled reads as 已撤销.
    QTest::newRow("cancelled gift")
        << QJsonObject{{u"record_type"_s, u"Gift"_s}, {u"status"_s, u"cancelled"_s}}
        << u"issue-records"_s << u"已撤销"_s << false;
    QTest::newRow("redeemed gift issue")
        << QJsonObject{{u"record_type"_s, u"gift"_s}, {u"status"_s, u"redeemed"_s}}
        << u"issue-records"_s << u"已领取"_s << false;
    QTest::newRow("expired coupon")
        << QJsonObject{{u"record_type"_s, u"coupon"_s}, {u"status"_s, u"expired"_s}}
        << u"issue-records"_s << u"已过期"_s << false;
    QTest::newRow("coupon waiting") << QJsonObject{{u"record_type"_s, u"coupon"_s}}
                                    << u"issue-records"_s << u"待使用"_s << false;
    // A gift usage row with no status defaults to 已领取 rather than waiting.
    QTest::newRow("gift usage") << QJsonObject{{u"record_type"_s, u"gift"_s}} << u"usage-records"_s
                                << u"已领取"_s << false;
}

void CouponRulesTest::benefitRecordStatus() {
    QFETCH(QJsonObject, raw);
    QFETCH(QString, list);
    QFETCH(QString, status);
    QFETCH(bool, redeemable);
    // Every row gets the same record id. The customer id passed to normalizeBenefitRecord must
    // appear on the result.
    raw.insert(u"record_id"_s, u"rec"_s);
    const QJsonObject record = normalizeBenefitRecord(raw, list, u"customer-9"_s);
    QCOMPARE(record[u"status"_s].toString(), status);
    QCOMPARE(isRedeemableGift(record), redeemable);
    QCOMPARE(record[u"customer_id"_s].toString(), u"customer-9"_s);
}

QTEST_GUILESS_MAIN(CouponRulesTest)
#include "tst_coupon_rules.moc"
