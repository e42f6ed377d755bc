// Payment configuration in the running program as the demo administrator: a merchant added with
// key files and switched on for new orders in its own window, its callback address copied; no
// typed secret reaches a log or the service's files.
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

}  // namespace

class PaymentConfigurationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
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
    // Kept inside the work area, less the frame, on the small offscreen screen.
    QVERIFY(window->window()->width() >= qMin(920, area.width() - 16));
    QVERIFY(window->window()->height() >= qMin(900, area.height() - 16));
    PaymentIntegrationForm* form = window->form();
    form->nameEdit()->setText(u"门店微信收款"_s);
    form->input(u"merchant_id"_s)->setText(u"1650009999"_s);
    form->input(u"app_id"_s)->setText(u"wx00aa11bb22"_s);
    form->input(u"merchant_certificate_serial"_s)->setText(kCanary + u"-serial"_s);
    form->input(u"api_v3_key"_s)->setText(kCanary + u"-v3"_s);
    form->setPemFilePicker([](QWidget*, const QString& title) {
        return std::optional(PemFile{title + u".pem"_s, (kCanary + u"-"_s + title).toUtf8()});
    });
    press(form->fileButton(u"merchant_private_key_pem"_s));
    press(form->fileButton(u"merchant_certificate_pem"_s));
    QTRY_COMPARE(form->draft().credentials.size(), 3);
    QVERIFY(!form->fileSummary(u"merchant_private_key_pem"_s)->text().contains(kCanary));
    QVERIFY(form->activationSwitch()->isEnabled());
    press(form->activationSwitch());
    QTRY_VERIFY(form->activationSwitch()->isChecked());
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
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), callback->content()->address());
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
