// Payment configuration: the merchant form's field matrix, its checks in order, the partner
// switch, its idempotency key, the labels of amounts in other currencies, and in the running
// program as the demo administrator: a merchant added with key files and switched on for new
// orders in its own window, its callback address copied; no typed secret reaches a log, the
// service's files or the form after saving.
#include "tests/app/shell/host_fixture.h"

#include "client/finance/setup/payment_configuration_view.h"
#include "client/finance/setup/payment_integration_form.h"
#include "client/finance/setup/payment_integration_rules.h"
#include "client/finance/setup/payment_labels.h"
#include "client/finance/setup/payment_setup_install.h"
#include "client/finance/setup/payment_windows.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/confirm_box.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/switch_input.h"
#include "client/ui/value_tabs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::finance::setup;
using host_fixture::viewIn;
using host_fixture::windowLabelStartingWith;

namespace {

const QString kCanary = u"CANARY-7f3a-secret"_s;
QStringList g_messages;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_messages.append(message);
}

void snapshot(QWidget* view, const QString& name) {
    const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS");
    if (folder.isEmpty() || !view)
        return;
    QTest::qWait(100);
    view->window()->grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
}

void press(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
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

class PaymentConfigurationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fieldMatrix_data();
    void fieldMatrix();
    void checksInOrder_data();
    void checksInOrder();
    void bodySendsOnlyWhatWasTyped();
    void partnerModeClearsCredentialsAndHidesThem();
    void keyIsKeptOnResubmissionAndRenewedOnChange();
    void amountsShowTheirCurrency_data();
    void amountsShowTheirCurrency();
    void merchantAddedInItsWindowIsSwitchedOnAndItsCallbackCopied();
    void cleanupTestCase();

private:
    PaymentConfigurationView* page() const {
        return m_program.mainWindow->findChild<PaymentConfigurationView*>();
    }
    host_fixture::RunningProgram m_program;
};

void PaymentConfigurationTest::initTestCase() {
    installPaymentSetup();
    QVERIFY(m_program.start(u"admin"_s));
    m_program.mainWindow->resize(1480, 900);
    m_program.root->router().push(u"/finance/payment-configurations"_s);
    QTRY_VERIFY_WITH_TIMEOUT(page() && !page()->applications().isEmpty(), 20000);
}

void PaymentConfigurationTest::cleanupTestCase() {
    qInstallMessageHandler(nullptr);
    m_program.closeWindows();
}

void PaymentConfigurationTest::fieldMatrix_data() {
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

void PaymentConfigurationTest::fieldMatrix() {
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

void PaymentConfigurationTest::checksInOrder_data() {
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

void PaymentConfigurationTest::checksInOrder() {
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

void PaymentConfigurationTest::bodySendsOnlyWhatWasTyped() {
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

void PaymentConfigurationTest::partnerModeClearsCredentialsAndHidesThem() {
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
    QCOMPARE(form.fileSummary(u"merchant_private_key_pem"_s)->text(), pemSummary(u"key.pem"_s, 27));
    QCOMPARE(form.draft().credentials.size(), 2);
    form.modeSelect()->setCurrentIndex(form.modeSelect()->findData(u"partner"_s));
    QVERIFY(form.credentialSection()->isHidden());
    QVERIFY(form.partnerNote()->isVisible());
    QVERIFY(form.draft().credentials.isEmpty());
    QVERIFY(form.draft().serial.isEmpty());
    QCOMPARE(form.fieldLabel(u"merchant_id"_s)->text(), u"特约商户号 *"_s);
    form.modeSelect()->setCurrentIndex(form.modeSelect()->findData(u"direct"_s));
    QVERIFY(form.input(u"api_v3_key"_s)->text().isEmpty());
    QCOMPARE(form.input(u"api_v3_key"_s)->echoMode(), QLineEdit::Password);
}

void PaymentConfigurationTest::keyIsKeptOnResubmissionAndRenewedOnChange() {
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

void PaymentConfigurationTest::amountsShowTheirCurrency_data() {
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("text");
    QTest::newRow("cny") << qint64(12345) << u"cny"_s << u"¥123.45"_s;
    QTest::newRow("hkd") << qint64(12345) << u"hkd"_s << u"HK$123.45"_s;
    QTest::newRow("usd") << qint64(5) << u"usd"_s << u"US$0.05"_s;
    QTest::newRow("eur keeps its code") << qint64(12345) << u"eur"_s << u"EUR 123.45"_s;
}

void PaymentConfigurationTest::amountsShowTheirCurrency() {
    QFETCH(qint64, fen);
    QFETCH(QString, currency);
    QFETCH(QString, text);
    QCOMPARE(transactionAmountText(fen, currency), text);
}

void PaymentConfigurationTest::merchantAddedInItsWindowIsSwitchedOnAndItsCallbackCopied() {
    PaymentConfigurationView* view = page();
    QCOMPARE(view->tabValues(), (QStringList{u"channels"_s, u"transactions"_s, u"callbacks"_s}));
    QCOMPARE(ui::accessibilityFindings(view).join(u"\n"_s), QString());
    snapshot(view, u"payment-configuration-channels"_s);
    g_messages.clear();
    qInstallMessageHandler(&recordMessage);

    view->openIntegration(std::nullopt);
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(*m_program.host, u"dialog-payment-integration-"_s))
             .isEmpty(),
        15000);
    PaymentIntegrationWindowView* window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = viewIn<PaymentIntegrationWindowView>(*m_program.host, label)) && window->form(),
        10000);
    // Windows are kept inside the work area (the offscreen screen is small).
    const QSize area = window->window()->screen()->availableGeometry().size();
    QCOMPARE(window->window()->size(), QSize(920, 900).boundedTo(area));
    PaymentIntegrationForm* form = window->form();
    form->nameEdit()->setText(u"门店微信收款"_s);
    form->input(u"merchant_id"_s)->setText(u"1650009999"_s);
    form->input(u"app_id"_s)->setText(u"wx00aa11bb22"_s);
    form->input(u"merchant_certificate_serial"_s)->setText(kCanary + u"-serial"_s);
    form->input(u"api_v3_key"_s)->setText(kCanary + u"-v3"_s);
    form->setPemFilePicker([](QWidget*, const QString& title) {
        return std::optional(PemFile{title + u".pem"_s, (kCanary + u"-" + title).toUtf8()});
    });
    press(form->fileButton(u"merchant_private_key_pem"_s));
    press(form->fileButton(u"merchant_certificate_pem"_s));
    QVERIFY(!form->fileSummary(u"merchant_private_key_pem"_s)->text().contains(kCanary));
    QVERIFY(form->activationSwitch()->isEnabled());
    press(form->activationSwitch());
    QVERIFY(form->activationSwitch()->isChecked());
    QCOMPARE(ui::accessibilityFindings(window).join(u"\n"_s), QString());
    snapshot(window, u"payment-integration-window"_s);
    press(form->saveButton());
    ui::ConfirmBox* confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = window->window()->findChild<ui::ConfirmBox*>()), 5000);
    QCOMPARE(confirm->confirmButton()->text(), u"确认启用"_s);
    snapshot(window, u"payment-integration-confirm"_s);
    press(confirm->confirmButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(label), 20000);
    ChannelApplication added;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const ChannelApplication& a : view->applications()) {
                if (a.displayName == u"门店微信收款"_s)
                    added = a;
            }
            return !added.id.isEmpty();
        }(),
        15000);
    QVERIFY(added.newOrderEnabled);
    QVERIFY(added.credentialConfigured);
    QCOMPARE(added.merchantIdentityMasked, u"1650****9999"_s);

    // No canary in any message written, nor in the service's files at rest.
    for (const QString& message : std::as_const(g_messages))
        QVERIFY2(!message.contains(kCanary), qPrintable(message));
    QDirIterator files(m_program.data.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(kCanary.toUtf8()), qPrintable(file.fileName()));
    }

    view->openCallbackAddress(added);
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(*m_program.host, u"dialog-payment-callback-url-"_s))
             .isEmpty(),
        15000);
    PaymentCallbackURLWindowView* callback = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (callback = viewIn<PaymentCallbackURLWindowView>(*m_program.host, label)) &&
            callback->content() && !callback->content()->address().isEmpty(),
        15000);
    QVERIFY(callback->content()->address().contains(added.id));
    QCOMPARE(callback->content()->statusLabel()->text(), u"状态：已启用"_s);
    snapshot(callback, u"payment-callback-url"_s);
    press(callback->content()->copyButton());
    QCOMPARE(QGuiApplication::clipboard()->text(), callback->content()->address());
    callback->window()->close();

    view->showTab(u"transactions"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!view->transactions().isEmpty(), 15000);
    snapshot(view, u"payment-configuration-transactions"_s);
    view->showTab(u"callbacks"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!view->callbackEvents().isEmpty(), 15000);
    snapshot(view, u"payment-configuration-callbacks"_s);
}

QTEST_MAIN(PaymentConfigurationTest)
#include "tst_payment_configuration.moc"
