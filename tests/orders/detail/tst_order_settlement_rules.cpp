// When finalizing is allowed, which version a request expects, and how the detail masks and
// names what the service sends.

#include "client/orders/detail/order_detail_format.h"
#include "client/orders/detail/settlement_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::orders::detail;

namespace {

// Passes the code for both of the first two fields and leaves the fourth empty, so rows differ
// only in code, status and the required and waivable flags.
PrecheckItem item(const QString& code, const QString& status, bool required, bool waivable) {
    return PrecheckItem{code, code, status, {}, required, waivable};
}

}  // namespace

class TestOrderSettlementRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the items, the codes that get an exception and whether finalizing is
    // expected. Item a passed, so b decides the first two rows: it failed and is required, which
    // refuses until an exception names it. A failed item that is not waivable stays refused even
    // with an exception, and the base cost code is refused although its waivable flag is set.
    void finalizing_data() {
        QTest::addColumn<QList<PrecheckItem>>("items");
        QTest::addColumn<QStringList>("excepted");
        QTest::addColumn<bool>("allowed");
        const QList<PrecheckItem> failedWaivable = {item(u"a"_s, u"passed"_s, true, false),
                                                    item(u"b"_s, u"failed"_s, true, true)};
        QTest::newRow("required failed without exception")
            << failedWaivable << QStringList{} << false;
        QTest::newRow("exception added") << failedWaivable << QStringList{u"b"_s} << true;
        QTest::newRow("not required")
            << QList<PrecheckItem>{item(u"c"_s, u"warning"_s, false, false)} << QStringList{}
            << true;
        QTest::newRow("failed, not waivable")
            << QList<PrecheckItem>{item(u"d"_s, u"failed"_s, true, false)} << QStringList{u"d"_s}
            << false;
        QTest::newRow("base cost can never be waived")
            << QList<PrecheckItem>{item(u"product_base_cost_fresh"_s, u"failed"_s, true, true)}
            << QStringList{u"product_base_cost_fresh"_s} << false;
    }

    void finalizing() {
        QFETCH(QList<PrecheckItem>, items);
        QFETCH(QStringList, excepted);
        QFETCH(bool, allowed);
        // Every excepted code gets the same reason text; only which codes carry one varies between
        // rows.
        Exceptions exceptions;
        for (const QString& code : excepted) {
            exceptions.insert(code, u"说明"_s);
        }
        // canFinalize is false in every row, yet some rows expect true, so the outcome comes from
        // the items and exceptions, not from this field.
        const PrecheckResult result{.canFinalize = false, .amounts = {}, .items = items};
        QCOMPARE(mayFinalize(true, result, exceptions), allowed);
        // Whatever the items, a false first argument or a missing precheck result is refused.
        QVERIFY(!mayFinalize(false, result, exceptions));
        QVERIFY(!mayFinalize(true, std::nullopt, exceptions));
        // Only exceptions of waivable items are sent.
        for (const QJsonValue& sent : exceptionList(result, exceptions)) {
            // This holds in the base cost row too, where that code was given an exception.
            QVERIFY(sent[u"code"_s].toString() != u"product_base_cost_fresh");
        }
    }

    // Empty history gives 0 and a lone settled entry its version 4. With both a settled and a
    // precheck_failed entry the precheck's 7 is expected, and a revised entry alone counts for
    // nothing, so its 9 is not taken.
    void expectedVersion_data() {
        QTest::addColumn<QList<QJsonObject>>("history");
        QTest::addColumn<qint64>("expected");
        const QJsonObject settled{{u"status"_s, u"settled"_s}, {u"version"_s, 4}};
        const QJsonObject prechecked{{u"status"_s, u"precheck_failed"_s}, {u"version"_s, 7}};
        QTest::newRow("none") << QList<QJsonObject>{} << qint64(0);
        QTest::newRow("settled only") << QList<QJsonObject>{settled} << qint64(4);
        QTest::newRow("precheck wins") << QList<QJsonObject>{settled, prechecked} << qint64(7);
        QTest::newRow("revised ignored")
            << QList<QJsonObject>{{{u"status"_s, u"revised"_s}, {u"version"_s, 9}}} << qint64(0);
    }

    void expectedVersion() {
        QFETCH(QList<QJsonObject>, history);
        QFETCH(qint64, expected);
        // Qualified because this test slot has the same name as the function under test.
        QCOMPARE(xianyue::orders::detail::expectedVersion(history), expected);
    }

    // A line counts as base cost by either its allocation scope or its cost category; a revenue
    // line_type does not. The name prefers category_name behind a fixed label, then
    // cost_name_snapshot as it stands, then a placeholder; the source joins the product name with
    // the run number as "V3", with a fixed text for an empty line.
    void baseCostLines() {
        QVERIFY(isBaseCostLine({{u"allocation_scope"_s, u"product"_s}}));
        QVERIFY(isBaseCostLine({{u"cost_category"_s, u"product_base_cost"_s}}));
        QVERIFY(!isBaseCostLine({{u"line_type"_s, u"revenue"_s}}));
        QCOMPARE(baseCostLineName({{u"category_name"_s, u"导游费"_s}}), u"线路基础成本 · 导游费"_s);
        QCOMPARE(baseCostLineName({{u"cost_name_snapshot"_s, u"线路基础成本A"_s}}),
                 u"线路基础成本A"_s);
        QCOMPARE(baseCostLineName({}), u"未命名成本项"_s);
        QCOMPARE(baseCostLineSource({{u"product_name"_s, u"黄山"_s}, {u"run_no"_s, 3}}),
                 u"黄山 · 分摊版本 V3"_s);
        QCOMPARE(baseCostLineSource({}), u"按线路有效订单数均摊"_s);
    }

    void masking_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // 18- and 15-character identity numbers keep the first six and last four with eight stars
        // between, so the 15-character one grows to 18; 16 characters are left as they are.
        QTest::newRow("id 18 with x")
            << u"id"_s << u"11010119900307123x"_s << u"110101********123x"_s;
        QTest::newRow("id 15") << u"id"_s << u"110101900307123"_s << u"110101********7123"_s;
        QTest::newRow("id 16 unchanged")
            << u"id"_s << u"1101019003071234"_s << u"1101019003071234"_s;
        // Only an 11-digit number starting with 1 is masked, to three digits, four stars and the
        // last four.
        QTest::newRow("mobile") << u"mobile"_s << u"13800138000"_s << u"138****8000"_s;
        QTest::newRow("not a mobile") << u"mobile"_s << u"23800138000"_s << u"23800138000"_s;
        // Account numbers keep the first and last four around two starred groups, spaced in fours;
        // seven digits are too short to mask.
        QTest::newRow("account") << u"account"_s << u"6222020200112233"_s
                                 << u"6222 **** **** 2233"_s;
        QTest::newRow("short account") << u"account"_s << u"1234567"_s << u"1234567"_s;
    }

    void masking() {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // Any kind other than id or mobile falls to account masking.
        const QString masked = kind == u"id"       ? maskIdentityNumber(value)
                               : kind == u"mobile" ? maskMobile(value)
                                                   : maskAccountNumber(value);
        QCOMPARE(masked, shown);
    }

    void accounts() {
        // The account arrives as a string holding JSON object text; alias, bank and masked number
        // are joined with " · ".
        QCOMPARE(
            accountText(
                QJsonValue(
                    u"{\"alias\":\"基本户\",\"bank\":\"工行\",\"account_no\":\"6222020200112233\"}"_s),
                {}),
            u"基本户 · 工行 · 6222 **** **** 2233"_s);
        // An object with no usable fields falls back to the given id; with neither, a fixed text
        // is shown.
        QCOMPARE(accountText(QJsonObject{}, u"acc-1"_s), u"acc-1"_s);
        QCOMPARE(accountText(QJsonValue(), {}), u"未关联实际账户"_s);
    }

    void vocabularies() {
        // The code is given in mixed case and still finds its label.
        QCOMPARE(vocabularyLabel(Vocabulary::OrderStatus, u"Partially_Paid"_s), u"部分收款"_s);
        // A status the order list knows is never shown as its raw code.
        QCOMPARE(vocabularyLabel(Vocabulary::OrderStatus, u"group_fee_paid"_s), u"已付全款"_s);
        // An unknown payment method is shown as its code, while an empty refund status becomes
        // "-".
        QCOMPARE(vocabularyLabel(Vocabulary::PaymentMethod, u"unknown_way"_s), u"unknown_way"_s);
        QCOMPARE(vocabularyLabel(Vocabulary::CalculationMethod, u"tiered"_s), u"阶梯规则"_s);
        QCOMPARE(vocabularyLabel(Vocabulary::RefundStatus, QString()), u"-"_s);
        // The T, milliseconds and Z are dropped and the clock time is kept without a zone shift.
        QCOMPARE(shownDateTime(u"2026-05-18T10:11:12.000Z"_s), u"2026-05-18 10:11:12"_s);
        // A text amount gets the currency sign, a thousands separator and two decimals.
        QCOMPARE(shownMoney(QJsonValue(u"1234.5"_s)), u"￥1,234.50"_s);
        QCOMPARE(shownMoney(QJsonValue()), u"-"_s);
        // The items field is a string holding a JSON array; the packages of both items are
        // gathered, one from each.
        QCOMPARE(
            selectedPackages(
                {{u"items"_s,
                  u"[{\"selected_fee_packages\":[{\"name\":\"a\"}]},{\"selected_fee_packages\":[{\"name\":\"b\"}]}]"_s}})
                .size(),
            2);
    }
};

QTEST_GUILESS_MAIN(TestOrderSettlementRules)
#include "tst_order_settlement_rules.moc"
