// The goods rules without a service: the exact amount parser, the checklist's price rule, the
// price column, category matching and resolution, the goods form's save sequence against a
// scripted gateway, and the goods supplier checks and account edits.
#include "client/goods/goods_categories.h"
#include "client/goods/goods_rules.h"
#include "client/goods/goods_supplier_rules.h"
#include "client/goods/views/goods_form_panel.h"
#include "client/goods/views/goods_publication_checklist.h"
#include "client/goods/views/goods_sku_selector.h"
#include "client/ui/select_inputs.h"
#include "tests/goods/fake_goods_gateway.h"

#include <QAccessible>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::goods;

namespace {

// A single draft cash goods in category c1 with one SKU priced 39.00 and barcode 690001.
// saveSequence checks that the update body carries that category and barcode.
QJsonObject draftGoods() {
    return {{u"goods_id"_s, u"g1"_s},
            {u"name"_s, u"旅行收纳袋"_s},
            {u"status"_s, u"draft"_s},
            {u"sale_mode"_s, u"cash"_s},
            {u"category_id"_s, u"c1"_s},
            {u"skus"_s, QJsonArray{QJsonObject{{u"sku_id"_s, u"s1"_s},
                                               {u"sale_price"_s, u"39.00"_s},
                                               {u"barcode"_s, u"690001"_s}}}}};
}

// Presses through the accessibility action interface, as a screen reader would. A failed QVERIFY
// returns only from this helper.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

}  // namespace

class GoodsRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void amountParser_data();
    void amountParser();
    void priceRule_data();
    void priceRule();
    void priceText_data();
    void priceText();
    void categoryMatching_data();
    void categoryMatching();
    void categoryResolutionCreatesOnlyUnknownNames();
    void saveSequence_data();
    void saveSequence();
    void scanOutcomes_data();
    void scanOutcomes();
    void supplierChecksInOrder_data();
    void supplierChecksInOrder();
    void accountEdits();
    void retryAdoptsAccountsAlreadySaved();
};

// Amounts are read exactly into fen. 12.3 becomes 1230 and 7 becomes 700. Input needs digits on
// both sides of any point, at most two decimals, and no sign or letters. 90071992547409.92 is
// 9007199254740992 fen, which is 2^53, and is refused.
void GoodsRulesTest::amountParser_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("fen");  // -1: refused
    QTest::newRow("one decimal") << u"12.3"_s << qint64(1230);
    QTest::newRow("two decimals") << u"12.34"_s << qint64(1234);
    QTest::newRow("whole") << u"7"_s << qint64(700);
    QTest::newRow("zero") << u"0"_s << qint64(0);
    QTest::newRow("three decimals") << u"12.345"_s << qint64(-1);
    QTest::newRow("negative") << u"-1"_s << qint64(-1);
    QTest::newRow("no integer part") << u".5"_s << qint64(-1);
    QTest::newRow("no decimals after the point") << u"1."_s << qint64(-1);
    QTest::newRow("beyond 2^53 fen") << u"90071992547409.92"_s << qint64(-1);
    QTest::newRow("letters") << u"12a"_s << qint64(-1);
}

// A negative fen in the row means the text must not parse. Otherwise the parse must equal that
// exact value.
void GoodsRulesTest::amountParser() {
    QFETCH(QString, text);
    QFETCH(qint64, fen);
    const std::optional<core::Fen> parsed = parseGoodsAmount(text);
    if (fen < 0)
        QVERIFY2(!parsed, qPrintable(text));
    else
        QCOMPARE(parsed, std::optional<core::Fen>(fen));
}

void GoodsRulesTest::priceRule_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("minCash");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<bool>("passes");
    QTest::newRow("cash") << u"cash"_s << u"39.00"_s << u""_s << qint64(0) << true;
    QTest::newRow("cash with 5 points") << u"cash"_s << u"39.00"_s << u"0"_s << qint64(5) << false;
    QTest::newRow("cash with minimum cash") << u"cash"_s << u"39"_s << u"1"_s << qint64(0) << false;
    QTest::newRow("points") << u"points"_s << u""_s << u"0"_s << qint64(200) << true;
    QTest::newRow("points without points") << u"points"_s << u""_s << u"0"_s << qint64(0) << false;
    QTest::newRow("hybrid") << u"hybrid"_s << u"0"_s << u"10"_s << qint64(200) << true;
    QTest::newRow("hybrid without cash") << u"hybrid"_s << u"0"_s << u""_s << qint64(200) << false;
    QTest::newRow("hybrid without points")
        << u"hybrid"_s << u"0"_s << u"10"_s << qint64(0) << false;
    QTest::newRow("unreadable price") << u"cash"_s << u"12.345"_s << u"0"_s << qint64(0) << false;
}

void GoodsRulesTest::priceRule() {
    QFETCH(QString, mode);
    QFETCH(QString, price);
    QFETCH(QString, minCash);
    QFETCH(qint64, points);
    QFETCH(bool, passes);
    // The rule is applied to mode, price, minimum cash and points in that order.
    QCOMPARE(priceRulePasses({mode, price, minCash, points}), passes);
    // The checklist shows the same verdict on its price item.
    GoodsPublicationChecklist checklist;
    // The checklist is fed a name and the same price rule input, with its other three parts left
    // empty. Tag 1 is its price item.
    checklist.setInput({u"名称"_s, {mode, price, minCash, points}, {}, {}, {}});
    QCOMPARE(checklist.tagTexts().value(1),
             u"销售价格与积分规则 · "_s + (passes ? u"已完成"_s : u"待完善"_s));
}

void GoodsRulesTest::priceText_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("sku");
    QTest::addColumn<QString>("text");
    QTest::newRow("hybrid") << u"hybrid"_s
                            << QJsonObject{{u"min_cash_amount"_s, u"10"_s},
                                           {u"points_price"_s, 200}}
                            << u"¥10.00 + 200 积分"_s;
    QTest::newRow("points") << u"points"_s << QJsonObject{{u"points_price"_s, 150}}
                            << u"150 积分"_s;
    QTest::newRow("cash") << u"cash"_s << QJsonObject{{u"sale_price"_s, u"1234.5"_s}}
                          << u"¥1234.50"_s;
    QTest::newRow("cash price not a number")
        << u"cash"_s << QJsonObject{{u"sale_price"_s, u"abc"_s}} << u"¥0.00"_s;
    QTest::newRow("no SKU") << u"cash"_s << QJsonObject() << u"—"_s;
}

void GoodsRulesTest::priceText() {
    QFETCH(QString, mode);
    QFETCH(QJsonObject, sku);
    QFETCH(QString, text);
    // The "no SKU" row leaves out the skus key entirely rather than giving an empty array.
    QJsonObject goods{{u"sale_mode"_s, mode}};
    if (!sku.isEmpty())
        goods.insert(u"skus"_s, QJsonArray{sku});
    QCOMPARE(goods::priceText(goods), text);
}

// A category matches by its id, or by its name after trimming and ignoring letter case, so "
// travel KIT " finds c1. Blank or unknown text matches nothing.
void GoodsRulesTest::categoryMatching_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("id");
    QTest::newRow("id") << u"c2"_s << u"c2"_s;
    QTest::newRow("name") << u"地方特产"_s << u"c2"_s;
    QTest::newRow("name in other letter case") << u"  travel KIT "_s << u"c1"_s;
    QTest::newRow("unknown") << u"文创"_s << QString();
    QTest::newRow("blank") << u"  "_s << QString();
}

void GoodsRulesTest::categoryMatching() {
    QFETCH(QString, typed);
    QFETCH(QString, id);
    const QList<Category> categories = {{u"c1"_s, u"Travel Kit"_s}, {u"c2"_s, u"地方特产"_s}};
    const std::optional<Category> found = matchCategory(categories, typed);
    QCOMPARE(found ? found->id : QString(), id);
}

void GoodsRulesTest::categoryResolutionCreatesOnlyUnknownNames() {
    testing::FakeGoodsGateway gateway;
    // create-category answers with c3. Every other action answers with a page listing c1 and c3
    // with a total of 2.
    gateway.answer = [](const QString& action, const QJsonObject&) -> QJsonValue {
        if (action == u"create-category")
            return QJsonObject{{u"category_id"_s, u"c3"_s}, {u"name"_s, u"文创"_s}};
        return QJsonObject{
            {u"data"_s,
             QJsonArray{QJsonObject{{u"category_id"_s, u"c1"_s}, {u"name"_s, u"Travel Kit"_s}},
                        QJsonObject{{u"category_id"_s, u"c3"_s}, {u"name"_s, u"文创"_s}}}},
            {u"total"_s, 2}};
    };
    // A known name, even in other case, resolves to c1 without a single gateway call.
    const QList<Category> known = {{u"c1"_s, u"Travel Kit"_s}};
    auto task = resolveCategoryId(gateway, known, u"travel kit"_s);
    CategoryResolution same = QCoro::waitFor(task);
    QCOMPARE(same.id, u"c1"_s);
    QVERIFY(gateway.calls.isEmpty());

    // An unknown name is trimmed, created, and then the category list is reloaded. With one known
    // category the new one is sent with sort 2, and the reloaded list of two is returned.
    auto creating = resolveCategoryId(gateway, known, u" 文创 "_s);
    CategoryResolution created = QCoro::waitFor(creating);
    QCOMPARE(created.id, u"c3"_s);
    QVERIFY(created.created);
    QCOMPARE(gateway.actions(), (QStringList{u"create-category"_s, u"list-categories"_s}));
    const QJsonObject body = gateway.calls.first().payload.value(u"body"_s).toObject();
    QCOMPARE(body.value(u"name"_s).toString(), u"文创"_s);
    QCOMPARE(body.value(u"sort"_s).toInt(), 2);
    QCOMPARE(created.categories.size(), 2);
}

// Moving the status to active asks for one confirmation. When it is confirmed, the goods, then its
// status, are updated. When it is refused, nothing is written after the initial read. Keeping
// draft asks nothing and only updates the goods.
void GoodsRulesTest::saveSequence_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QList<int>>("answers");  // 1 confirmed, 0 refused
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("asked");
    QTest::newRow("put on sale") << u"active"_s << QList<int>{1}
                                 << QStringList{u"get-goods"_s, u"update-goods"_s,
                                                u"update-goods-status"_s}
                                 << 1;
    QTest::newRow("cancelled") << u"active"_s << QList<int>{0} << QStringList{u"get-goods"_s} << 1;
    QTest::newRow("status unchanged")
        << u"draft"_s << QList<int>{} << QStringList{u"get-goods"_s, u"update-goods"_s} << 0;
}

void GoodsRulesTest::saveSequence() {
    QFETCH(QString, status);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, calls);
    QFETCH(int, asked);
    testing::FakeGoodsGateway gateway;
    // Each scripted answer becomes the next confirmation reply. An empty list leaves the fake to
    // confirm every question.
    for (const int answer : answers)
        gateway.confirmations.append(answer == 1);
    gateway.answer = [](const QString& action, const QJsonObject&) -> QJsonValue {
        return action == u"get-goods" ? QJsonValue(draftGoods()) : QJsonValue(QJsonObject());
    };
    GoodsPanelInput input;
    input.mode = u"goods-form"_s;
    input.id = u"g1"_s;
    input.categories = {{u"c1"_s, u"旅行用品"_s}};
    // Loading reads g1 through get-goods, so the first recorded call is always get-goods, even
    // when the save is refused.
    GoodsFormPanel form(gateway, input);
    QSignalSpy saved(&form, &GoodsFormPanel::saved);
    QSignalSpy loaded(&form, &GoodsFormPanel::loaded);
    form.load();
    QTRY_COMPARE(loaded.size(), 1);
    QCOMPARE(form.statusInput()->value(), u"draft"_s);
    form.statusInput()->setValue(status);
    // A screen reader's press clicks a moment later; the scripted gateway answers at once.
    QSignalSpy clicked(form.saveButton(), &QPushButton::clicked);
    press(form.saveButton());
    QTRY_COMPARE(clicked.size(), 1);
    // Calls are compared only after the save has finished, so a late status update cannot be
    // missed.
    QTRY_VERIFY(!form.isSaving());
    QTRY_COMPARE(gateway.actions(), calls);
    QCOMPARE(gateway.confirmationsAsked, asked);
    // saved is emitted only when update-goods went out, which means more than the single read was
    // recorded.
    QCOMPARE(saved.size(), calls.size() > 1 ? 1 : 0);
    if (calls.size() > 1) {
        // The update body keeps the loaded category c1 and carries the barcode under its "sku"
        // object. It has no default_supplier_id key, because the scripted goods has none.
        const QJsonObject body = gateway.calls.at(1).payload.value(u"body"_s).toObject();
        QCOMPARE(body.value(u"category_id"_s).toString(), u"c1"_s);
        QCOMPARE(body.value(u"sku"_s).toObject().value(u"barcode"_s).toString(), u"690001"_s);
        QVERIFY(!body.contains(u"default_supplier_id"_s));
    }
    // The third call is the status change, and its body sets status to active.
    if (calls.size() > 2) {
        QCOMPARE(gateway.calls.at(2).payload.value(u"body"_s).toObject().value(u"status"_s),
                 QJsonValue(u"active"_s));
    }
}

// The good match is an active SKU of active goods, with stock tracked and 3 available. A duplicate
// or absent match is refused, and so are inactive goods or tracked stock at 0 when only available
// SKUs are wanted. Untracked stock at 0 passes, and so does any SKU when availability is not
// required.
void GoodsRulesTest::scanOutcomes_data() {
    QTest::addColumn<QJsonArray>("matches");
    QTest::addColumn<bool>("availableOnly");
    QTest::addColumn<QString>("message");
    const QJsonObject good{{u"sku_id"_s, u"s1"_s},
                           {u"status"_s, u"active"_s},
                           {u"goods_status"_s, u"active"_s},
                           {u"track_stock"_s, true},
                           {u"available"_s, 3}};
    QJsonObject inactive = good;
    inactive.insert(u"goods_status"_s, u"inactive"_s);
    QJsonObject soldOut = good;
    soldOut.insert(u"available"_s, 0);
    QJsonObject untracked = soldOut;
    untracked.insert(u"track_stock"_s, false);
    QTest::newRow("two hits") << QJsonArray{good, good} << true
                              << u"条码重复，请使用商品名称或系统 SKU 人工选择"_s;
    QTest::newRow("none") << QJsonArray{} << true << u"未找到该条码或 SKU，请人工搜索核对"_s;
    QTest::newRow("goods off sale")
        << QJsonArray{inactive} << true << u"该商品未上架、已停用或当前门店缺货，请人工核对"_s;
    QTest::newRow("tracked with 0 available")
        << QJsonArray{soldOut} << true << u"该商品未上架、已停用或当前门店缺货，请人工核对"_s;
    QTest::newRow("sold out but any SKU wanted") << QJsonArray{soldOut} << false << QString();
    QTest::newRow("untracked") << QJsonArray{untracked} << true << QString();
    QTest::newRow("one good hit") << QJsonArray{good} << true << QString();
}

void GoodsRulesTest::scanOutcomes() {
    QFETCH(QJsonArray, matches);
    QFETCH(bool, availableOnly);
    QFETCH(QString, message);
    QList<QJsonObject> records;
    for (const QJsonValue& match : matches)
        records.append(match.toObject());
    const ScanOutcome outcome = scanOutcome(records, availableOnly);
    QCOMPARE(outcome.message, message);
    // A SKU is chosen exactly when there is no message.
    QCOMPARE(outcome.chosen.isEmpty(), !message.isEmpty());
}

// Each row breaks one thing in an otherwise valid form and names the refusal it must produce. An
// empty change must pass.
void GoodsRulesTest::supplierChecksInOrder_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << u"name"_s << u"请输入商品供应商名称"_s;
    QTest::newRow("no default") << u"no-default"_s << u"请为商品供应商指定一个默认收款账户"_s;
    QTest::newRow("no holder") << u"holder"_s << u"请完整填写收款账户的别名、开户名称和开户行"_s;
    QTest::newRow("short number") << u"short"_s << u"银行账号需为 8–32 位数字"_s;
    QTest::newRow("letters in number") << u"letters"_s << u"银行账号需为 8–32 位数字"_s;
    QTest::newRow("same number twice") << u"twice"_s << u"同一商品供应商不能重复填写银行账号"_s;
    QTest::newRow("accounts switched off") << u"off"_s << u"当前环境未启用商品供应商收款账户"_s;
    QTest::newRow("may not edit") << u"rights"_s << u"暂无编辑商品供应商权限"_s;
    QTest::newRow("fine") << QString() << QString();
}

// The baseline form has two complete accounts. addAccount makes the first one default. The first
// number is written with spaces and a hyphen, and its digits differ from the second's.
void GoodsRulesTest::supplierChecksInOrder() {
    QFETCH(QString, change);
    QFETCH(QString, message);
    SupplierForm form;
    form.supplierId = u"s1"_s;
    form.name = u"杭州行旅用品有限公司"_s;
    addAccount(form.accounts);
    addAccount(form.accounts);
    for (BankAccount& account : form.accounts) {
        account.holder = u"杭州行旅"_s;
        account.bank = u"中国工商银行"_s;
    }
    form.accounts[0].newNumber = u"6222 0000-1111 2222"_s;
    form.accounts[1].newNumber = u"6222000011113333"_s;
    bool enabled = true;
    SupplierRights rights{true, true};
    if (change == u"name")
        form.name = u"  "_s;
    else if (change == u"no-default")
        form.accounts[0].isDefault = false;
    else if (change == u"holder")
        form.accounts[1].holder.clear();
    else if (change == u"short")
        form.accounts[1].newNumber = u"1234567"_s;
    else if (change == u"letters")
        form.accounts[1].newNumber = u"62220000abc11113333"_s;
    else if (change == u"twice")
        form.accounts[1].newNumber = u"6222-0000-1111-2222"_s;
    else if (change == u"off")
        enabled = false;
    else if (change == u"rights")
        rights.mayUpdate = false;
    // checkSupplier returns nothing when the form passes, and value_or turns that into the empty
    // message.
    const std::optional<QString> refused = checkSupplier(form, enabled, rights);
    QCOMPARE(refused.value_or(QString()), message);
    if (!refused) {
        // Only the digits travel.
        QCOMPARE(newAccountBody(form.accounts[0]).value(u"account_no"_s).toString(),
                 u"6222000011112222"_s);
    }
}

// The first account added is default and is aliased 账户1, and later ones are not default. After the
// second of three is made default and then removed, the two that are left have the first as
// default and the second not.
void GoodsRulesTest::accountEdits() {
    QList<BankAccount> accounts;
    addAccount(accounts);
    QVERIFY(accounts[0].isDefault);
    QCOMPARE(accounts[0].alias, u"账户1"_s);
    addAccount(accounts);
    addAccount(accounts);
    QVERIFY(!accounts[2].isDefault);
    makeDefault(accounts, 1);
    removeAccount(accounts, 1);
    QCOMPARE(accounts.size(), 2);
    QVERIFY(accounts[0].isDefault);
    QVERIFY(!accounts[1].isDefault);
    // Typed numbers keep digits, spaces and hyphens and drop letters, so "62a2 2-0b" becomes "622
    // 2-0".
    QCOMPARE(accountNumberInput(u"62a2 2-0b"_s), u"622 2-0"_s);
    // A saved account keeps its number: nothing but the masked form comes back out.
    const BankAccount saved = accountFrom(
        {{u"account_id"_s, u"a1"_s}, {u"account_no_last4"_s, u"8899"_s}, {u"version"_s, 3}});
    QCOMPARE(saved.maskedNumber, u"****8899"_s);
    // The update body for a saved account sends its version, 3, but no account_no.
    QVERIFY(!accountUpdateBody(saved).contains(u"account_no"_s));
    QCOMPARE(accountUpdateBody(saved).value(u"version"_s).toInt(), 3);
}

// The stored record agrees with the first account on alias, holder, bank and last four digits
// (****2222). The first account takes the stored id a9, drops its typed number and stays default,
// while the second remains new.
void GoodsRulesTest::retryAdoptsAccountsAlreadySaved() {
    BankAccount first;
    first.alias = u"基本户"_s;
    first.holder = u"行旅"_s;
    first.bank = u"工行"_s;
    first.newNumber = u"6222000011112222"_s;
    first.isDefault = true;
    BankAccount second = first;
    second.alias = u"一般户"_s;
    second.newNumber = u"6222000011113333"_s;
    second.isDefault = false;
    BankAccount stored = accountFrom({{u"account_id"_s, u"a9"_s},
                                      {u"account_alias"_s, u"基本户"_s},
                                      {u"account_holder"_s, u"行旅"_s},
                                      {u"bank_name"_s, u"工行"_s},
                                      {u"masked_account_no"_s, u"****2222"_s},
                                      {u"status"_s, u"active"_s}});
    const QList<BankAccount> adopted = adoptSavedAccounts({first, second}, {stored});
    QCOMPARE(adopted[0].accountId, u"a9"_s);
    QVERIFY(adopted[0].newNumber.isEmpty());
    QVERIFY(adopted[0].isDefault);
    QVERIFY(adopted[1].isNew());
}

QTEST_MAIN(GoodsRulesTest)
#include "tst_goods_rules.moc"
