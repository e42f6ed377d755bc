// The payment setup's rules and forms on their own: which status actions a receiving account
// offers, what its form sends when creating and editing, the reason prompt's limit; the merchant
// form's field matrix, its checks in order, what it sends, the partner switch, its idempotency key,
// and the amounts of other currencies.
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/finance/setup/merchant_sensitive_access_window.h"
#include "client/finance/setup/payment_integration_form.h"
#include "client/finance/setup/payment_integration_rules.h"
#include "client/finance/setup/payment_labels.h"
#include "client/finance/setup/receiving_account.h"
#include "client/finance/setup/setup_prompts.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/ui/toast.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::finance::setup;

namespace {

// Saves a picture of a widget when XIANYUE_SNAPSHOTS names a folder.
void snapshot(QWidget* view, const QString& name) {
    const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS");
    if (folder.isEmpty() || !view)
        return;
    QTest::qWait(100);
    view->grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
}

void press(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QJsonObject createValues() {
    return {{u"account_alias"_s, u"企业基本户"_s},
            {u"bank_name"_s, u"招商银行"_s},
            {u"account_holder"_s, u"杭州某旅行社"_s},
            {u"account_no"_s, u"6214000011112222"_s},
            {u"opening_balance"_s, 1000.456},
            {u"opening_balance_date"_s, u"2026-12-01"_s},
            {u"remark"_s, u"主账户"_s}};
}

IntegrationDraft wechatDirect() {
    IntegrationDraft draft;
    draft.merchantId = u"1650008821"_s;
    draft.appId = u"wx8f0021ab"_s;
    draft.serial = u"5A1B"_s;
    draft.credentials = {{u"api_v3_key"_s, u"k"_s},
                         {u"merchant_private_key_pem"_s, u"p"_s},
                         {u"merchant_certificate_pem"_s, u"c"_s}};
    return draft;
}

QStringList keysOf(const QList<IntegrationField>& fields) {
    QStringList keys;
    for (const IntegrationField& field : fields)
        keys.append(field.key + u'|' + field.label + (field.required ? u"*"_s : QString()));
    return keys;
}

}  // namespace

class PaymentSetupRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowOffersTheStatusActionsThatApply_data();
    void rowOffersTheStatusActionsThatApply();
    void createFormChecksInOrder_data();
    void createFormChecksInOrder();
    void editingSendsNeitherNumberNorOpeningBalance();
    void moneyIsGroupedWithoutSign();
    void reasonPromptRefuses201Characters();
    void fieldMatrix_data();
    void fieldMatrix();
    void checksInOrder_data();
    void checksInOrder();
    void bodySendsOnlyWhatWasTyped();
    void draftCrossesTheWindowRelayWhole();
    void partnerModeClearsCredentialsAndHidesThem();
    void keyIsKeptOnResubmissionAndRenewedOnChange();
    void amountsShowTheirCurrency_data();
    void amountsShowTheirCurrency();
    void sensitiveAccessWindowChecksAndDropsThePassword();
};

void PaymentSetupRulesTest::rowOffersTheStatusActionsThatApply_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("manage");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("active") << u"active"_s << true
                            << QStringList{u"balance"_s, u"edit"_s, u"suspend"_s, u"archive"_s};
    QTest::newRow("suspended") << u"suspended"_s << true
                               << QStringList{u"balance"_s, u"edit"_s, u"activate"_s, u"archive"_s};
    QTest::newRow("archived") << u"archived"_s << true
                              << QStringList{u"balance"_s, u"edit"_s, u"activate"_s};
    QTest::newRow("without the manage right") << u"active"_s << false << QStringList{u"balance"_s};
}

void PaymentSetupRulesTest::rowOffersTheStatusActionsThatApply() {
    QFETCH(QString, status);
    QFETCH(bool, manage);
    QFETCH(QStringList, actions);
    ReceivingAccount account;
    account.status = status;
    QCOMPARE(accountRowActions(account, manage), actions);
}

void PaymentSetupRulesTest::createFormChecksInOrder_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no name") << u"account_alias"_s << QJsonValue(u" "_s)
                             << u"请完整填写账户基本信息"_s;
    QTest::newRow("no holder") << u"account_holder"_s << QJsonValue(QString())
                               << u"请完整填写账户基本信息"_s;
    QTest::newRow("name of 81") << u"account_alias"_s << QJsonValue(QString(81, u'名'))
                                << u"账户名称不能超过 80 个字符"_s;
    QTest::newRow("no number") << u"account_no"_s << QJsonValue(QString()) << u"请填写收款账号"_s;
    QTest::newRow("negative opening")
        << u"opening_balance"_s << QJsonValue(-0.01) << u"请填写正确的期初余额与日期"_s;
    QTest::newRow("no date") << u"opening_balance_date"_s << QJsonValue(u"2026-13-01"_s)
                             << u"请填写正确的期初余额与日期"_s;
    QTest::newRow("valid") << u"remark"_s << QJsonValue(u"备注"_s) << QString();
}

void PaymentSetupRulesTest::createFormChecksInOrder() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, refusal);
    QJsonObject values = createValues();
    values.insert(key, value);
    const AccountSaveRequest request = accountCreateRequest(values);
    QCOMPARE(request.refusal.value_or(QString()), refusal);
    if (refusal.isEmpty()) {
        QCOMPARE(request.body.value(u"account_no"_s).toString(), u"6214000011112222"_s);
        QCOMPARE(request.body.value(u"opening_balance"_s).toDouble(), 1000.46);
    }
}

void PaymentSetupRulesTest::editingSendsNeitherNumberNorOpeningBalance() {
    const AccountSaveRequest request = accountUpdateRequest(createValues());
    QVERIFY(!request.refusal);
    const QStringList keys = request.body.keys();
    QCOMPARE(keys, (QStringList{u"account_alias"_s, u"account_holder"_s, u"bank_name"_s,
                                u"reason"_s, u"remark"_s}));
    QCOMPARE(request.body.value(u"reason"_s).toString(), u"桌面端维护收款账户资料"_s);
}

void PaymentSetupRulesTest::moneyIsGroupedWithoutSign() {
    QCOMPARE(accountMoneyText(1234567.5), u"1,234,567.50"_s);
    QCOMPARE(accountMoneyText(-120), u"-120.00"_s);
    QCOMPARE(accountMoneyText(std::nullopt), u"-"_s);
}

void PaymentSetupRulesTest::reasonPromptRefuses201Characters() {
    QWidget anchor;
    anchor.resize(800, 600);
    anchor.show();
    auto* prompt = new StatusReasonPrompt(&anchor, u"停用"_s);
    prompt->open();
    QSignalSpy finished(prompt, &ui::ModalOverlay::finished);
    prompt->reasonEdit()->setPlainText(QString(201, u'因'));
    press(prompt->confirmButton());
    QTRY_COMPARE(prompt->errorText(), u"原因不能超过 200 个字符"_s);
    snapshot(&anchor, u"receiving-account-reason-refused"_s);
    QCOMPARE(finished.count(), 0);
    prompt->reasonEdit()->setPlainText(QString(200, u'因'));
    press(prompt->confirmButton());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
}

void PaymentSetupRulesTest::fieldMatrix_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("wechat direct, new")
        << u"wechatpay"_s << u"direct"_s << false
        << QStringList{u"merchant_id|微信商户号*"_s,
                       u"app_id|微信 AppID*"_s,
                       u"merchant_certificate_serial|微信商户证书序列号*"_s,
                       u"api_v3_key|API v3 密钥"_s,
                       u"merchant_private_key_pem|商户私钥"_s,
                       u"merchant_certificate_pem|商户证书"_s};
    QTest::newRow("wechat direct, edit")
        << u"wechatpay"_s << u"direct"_s << true
        << QStringList{u"merchant_id|微信商户号"_s,
                       u"app_id|微信 AppID"_s,
                       u"merchant_certificate_serial|微信商户证书序列号"_s,
                       u"api_v3_key|API v3 密钥"_s,
                       u"merchant_private_key_pem|商户私钥"_s,
                       u"merchant_certificate_pem|商户证书"_s};
    QTest::newRow("wechat partner, new")
        << u"wechatpay"_s << u"partner"_s << false
        << QStringList{u"merchant_id|特约商户号*"_s, u"app_id|特约商户 AppID（选填）"_s};
    QTest::newRow("alipay, new") << u"alipay"_s << u"direct"_s << false
                                 << QStringList{
                                        u"merchant_id|商户身份*"_s, u"app_id|支付宝应用 ID*"_s,
                                        u"app_private_key_pem|支付宝应用私钥"_s,
                                        u"alipay_public_key_or_certificate|支付宝公钥或证书"_s};
    QTest::newRow("jialian, new") << u"jialianpay"_s << u"direct"_s << false
                                  << QStringList{
                                         u"merchant_id|嘉联商户号*"_s, u"terminal_no|嘉联终端号"_s,
                                         u"api_key|嘉联接口密钥"_s,
                                         u"sign_public_certificate_pem|嘉联签名公钥或证书"_s,
                                         u"sign_private_key_pem|嘉联签名私钥"_s};
}

void PaymentSetupRulesTest::fieldMatrix() {
    QFETCH(QString, platform);
    QFETCH(QString, mode);
    QFETCH(bool, editing);
    QFETCH(QStringList, fields);
    const QList<IntegrationField> matrix = integrationFields(platform, mode, editing);
    QCOMPARE(keysOf(matrix), fields);
    for (const IntegrationField& field : matrix) {
        if (field.role == FieldRole::Credential || field.role == FieldRole::Serial)
            QVERIFY2(field.secret, qPrintable(field.key));
    }
}

void PaymentSetupRulesTest::checksInOrder_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no name") << false << u"name"_s << u"请选择支付方式并填写接入名称"_s;
    QTest::newRow("new without identity") << false << u"identity"_s << u"请填写商户身份"_s;
    QTest::newRow("new partner without identity")
        << false << u"partner-identity"_s << u"请填写特约商户号"_s;
    QTest::newRow("new partner with a key")
        << false << u"partner-key"_s << u"服务商特约商户模式不需要上传证书或密钥"_s;
    QTest::newRow("new without app id") << false << u"app"_s << u"请填写应用标识"_s;
    QTest::newRow("new without serial") << false << u"serial"_s << u"请填写微信商户证书序列号"_s;
    QTest::newRow("new without the whole set")
        << false << u"set"_s << u"请完整填写微信支付的 API v3 密钥、商户私钥和商户证书"_s;
    QTest::newRow("new complete") << false << u"none"_s << QString();
    QTest::newRow("edit with nothing typed") << true << u"nothing"_s << QString();
    QTest::newRow("edit with a serial only")
        << true << u"serial-only"_s << u"变更微信商户证书序列号时，请同时提交完整的微信凭据轮换"_s;
    QTest::newRow("edit partner with a serial")
        << true << u"partner-serial"_s << u"服务商特约商户模式不需要上传证书或密钥"_s;
    QTest::newRow("edit alipay with one key")
        << true << u"alipay-one"_s << u"请完整填写支付宝应用私钥和支付宝公钥或证书"_s;
    QTest::newRow("edit jialian with public certificate only")
        << true << u"jialian-public"_s << u"请至少填写嘉联接口密钥或签名私钥"_s;
}

void PaymentSetupRulesTest::checksInOrder() {
    QFETCH(bool, editing);
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    IntegrationDraft draft = wechatDirect();
    if (change == u"name")
        draft.displayName.clear();
    else if (change == u"identity")
        draft.merchantId.clear();
    else if (change == u"partner-identity") {
        draft.mode = u"partner"_s;
        draft.merchantId.clear();
    } else if (change == u"partner-key") {
        draft.mode = u"partner"_s;
        draft.serial.clear();
        draft.credentials = {{u"api_v3_key"_s, u"k"_s}};
    } else if (change == u"app")
        draft.appId.clear();
    else if (change == u"serial")
        draft.serial.clear();
    else if (change == u"set")
        draft.credentials.remove(u"merchant_certificate_pem"_s);
    else if (change == u"nothing") {
        draft = IntegrationDraft{};
    } else if (change == u"serial-only") {
        draft = IntegrationDraft{};
        draft.serial = u"NEW"_s;
    } else if (change == u"partner-serial") {
        draft = IntegrationDraft{};
        draft.mode = u"partner"_s;
        draft.serial = u"NEW"_s;
    } else if (change == u"alipay-one") {
        draft = IntegrationDraft{};
        draft.platform = u"alipay"_s;
        draft.credentials = {{u"app_private_key_pem"_s, u"p"_s}};
    } else if (change == u"jialian-public") {
        draft = IntegrationDraft{};
        draft.platform = u"jialianpay"_s;
        draft.credentials = {{u"sign_public_certificate_pem"_s, u"c"_s}};
    }
    QCOMPARE(integrationRefusal(draft, editing).value_or(QString()), refusal);
}

void PaymentSetupRulesTest::bodySendsOnlyWhatWasTyped() {
    IntegrationDraft edited;
    edited.displayName = u"总部微信收款"_s;
    QJsonObject body = integrationBody(edited);
    // Masked identifiers are placeholders: nothing typed, nothing sent.
    QVERIFY(!body.contains(u"merchant_id"_s));
    QVERIFY(!body.contains(u"app_id"_s));
    QVERIFY(!body.contains(u"credentials"_s));
    QCOMPARE(body.value(u"enable_new_orders"_s), QJsonValue(false));
    IntegrationDraft partner = wechatDirect();
    partner.mode = u"partner"_s;
    body = integrationBody(partner);
    QVERIFY(!body.contains(u"credentials"_s));
    QVERIFY(!body.contains(u"merchant_certificate_serial"_s));
    body = integrationBody(wechatDirect());
    QCOMPARE(body.value(u"credentials"_s).toObject().size(), 3);
}

// The module-action relay keeps only flat values; a credential in a nested object was dropped on
// the way and the main window refused the save as incomplete.
void PaymentSetupRulesTest::draftCrossesTheWindowRelayWhole() {
    const IntegrationDraft sent = wechatDirect();
    const IntegrationDraft received =
        draftFromValues(modules::copyActionValues(draftToValues(sent)));
    QCOMPARE(received.credentials, sent.credentials);
    QCOMPARE(received.merchantId, sent.merchantId);
    QCOMPARE(received.serial, sent.serial);
    QCOMPARE(received.enableNewOrders, sent.enableNewOrders);
}

void PaymentSetupRulesTest::partnerModeClearsCredentialsAndHidesThem() {
    PlatformCapability wechat{u"wechatpay"_s, u"微信支付"_s, {u"direct"_s, u"partner"_s}, true, {}};
    PaymentIntegrationForm form({wechat}, std::nullopt);
    form.resize(800, 900);
    form.show();
    form.input(u"api_v3_key"_s)->setText(u"typed-key"_s);
    form.input(u"merchant_certificate_serial"_s)->setText(u"typed-serial"_s);
    form.setPemFilePicker([](QWidget*, const QString&) {
        return std::optional(PemFile{u"key.pem"_s, "-----BEGIN PRIVATE KEY-----"});
    });
    press(form.fileButton(u"merchant_private_key_pem"_s));
    QTRY_COMPARE(form.fileSummary(u"merchant_private_key_pem"_s)->text(),
                 pemSummary(u"key.pem"_s, 27));
    QCOMPARE(form.draft().credentials.size(), 2);
    snapshot(&form, u"payment-integration-form-direct"_s);
    form.modeSelect()->setCurrentIndex(form.modeSelect()->findData(u"partner"_s));
    QVERIFY(form.credentialSection()->isHidden());
    QVERIFY(form.partnerNote()->isVisible());
    snapshot(&form, u"payment-integration-form-partner"_s);
    QVERIFY(form.draft().credentials.isEmpty());
    QVERIFY(form.draft().serial.isEmpty());
    QCOMPARE(form.fieldLabel(u"merchant_id"_s)->text(), u"特约商户号 *"_s);
    form.modeSelect()->setCurrentIndex(form.modeSelect()->findData(u"direct"_s));
    QVERIFY(form.input(u"api_v3_key"_s)->text().isEmpty());
    QCOMPARE(form.input(u"api_v3_key"_s)->echoMode(), QLineEdit::Password);
}

void PaymentSetupRulesTest::keyIsKeptOnResubmissionAndRenewedOnChange() {
    PlatformCapability alipay{u"alipay"_s, u"支付宝"_s, {u"direct"_s}, true, {}};
    PaymentIntegrationForm form({alipay}, std::nullopt);
    form.platformSelect()->setCurrentIndex(form.platformSelect()->findData(u"alipay"_s));
    QCOMPARE(form.nameEdit()->text(), u"支付宝"_s);
    QStringList keys;
    connect(&form, &PaymentIntegrationForm::submitted, this,
            [&keys](const IntegrationDraft&, const QString& key) { keys.append(key); });
    form.input(u"merchant_id"_s)->setText(u"2088001"_s);
    form.input(u"app_id"_s)->setText(u"2021000"_s);
    form.setPemFilePicker([](QWidget*, const QString& title) {
        return std::optional(PemFile{title + u".pem"_s, "PEM"});
    });
    press(form.fileButton(u"app_private_key_pem"_s));
    press(form.fileButton(u"alipay_public_key_or_certificate"_s));
    QTRY_COMPARE(form.draft().credentials.size(), 2);
    form.submit();
    form.submit();
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys.at(0), keys.at(1));
    QVERIFY(keys.at(0).startsWith(u"payment-configuration-channel-application-"_s));
    form.nameEdit()->setText(u"支付宝门店"_s);
    form.submit();
    QCOMPARE(keys.size(), 3);
    QVERIFY(keys.at(2) != keys.at(1));
}

void PaymentSetupRulesTest::amountsShowTheirCurrency_data() {
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("text");
    QTest::newRow("cny") << qint64(12345) << u"cny"_s << u"¥123.45"_s;
    QTest::newRow("hkd") << qint64(12345) << u"hkd"_s << u"HK$123.45"_s;
    QTest::newRow("usd") << qint64(5) << u"usd"_s << u"US$0.05"_s;
    QTest::newRow("eur keeps its code") << qint64(12345) << u"eur"_s << u"EUR 123.45"_s;
}

void PaymentSetupRulesTest::amountsShowTheirCurrency() {
    QFETCH(qint64, fen);
    QFETCH(QString, currency);
    QFETCH(QString, text);
    QCOMPARE(transactionAmountText(fen, currency), text);
}

void PaymentSetupRulesTest::sensitiveAccessWindowChecksAndDropsThePassword() {
    QTemporaryDir folder;
    core::LocalStorage storage(folder.filePath(u"storage.json"_s));
    // A window without the host's events: nothing can reach the main window.
    core::WindowContext context(u"dialog-merchant-sensitive-access-1"_s,
                                core::ApiConfig::fromSettings(u"http://127.0.0.1:9"_s, QString()),
                                nullptr, &storage);
    MerchantSensitiveAccessWindowView missing(context, QJsonObject{});
    QVERIFY(!missing.passwordEdit());

    MerchantSensitiveAccessWindowView view(context, QJsonObject{{u"applicationID"_s, u"app-1"_s},
                                                                {u"purpose"_s, u"file_preview"_s},
                                                                {u"fileID"_s, u"file-1"_s}});
    view.resize(600, 460);
    view.show();
    QCOMPARE(view.passwordEdit()->echoMode(), QLineEdit::Password);
    view.passwordEdit()->setText(u"Xianyue@2026"_s);
    press(view.confirmButton());
    QTRY_VERIFY(ui::ToastStack::of(&view)->messages().contains(u"请填写登录密码和访问原因"_s));
    view.reasonEdit()->setPlainText(u"核对营业执照"_s);
    snapshot(&view, u"merchant-sensitive-access"_s);
    press(view.confirmButton());
    QTRY_VERIFY(ui::ToastStack::of(&view)->messages().contains(
        u"无法提交二次确认，请检查桌面端连接后重试"_s));
    QVERIFY(view.passwordEdit()->text().isEmpty());
}

QTEST_MAIN(PaymentSetupRulesTest)
#include "tst_payment_setup_rules.moc"
