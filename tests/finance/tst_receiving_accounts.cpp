// Receiving accounts in the running program as the demo administrator: an account created in
// its own window, suspended with a reason, its balance.
#include "tests/app/shell/host_fixture.h"

#include "client/finance/setup/payment_setup_install.h"
#include "client/finance/setup/receiving_account.h"
#include "client/finance/setup/receiving_account_view.h"
#include "client/finance/setup/setup_prompts.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/data_table.h"
#include "client/ui/form_builder.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/table_model.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::finance::setup;
using host_fixture::viewIn;
using host_fixture::windowLabelStartingWith;

namespace {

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

class ReceivingAccountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void accountCreatedInItsWindowIsSuspendedAndShowsItsBalance();
    void cleanupTestCase() { m_program.closeWindows(); }

private:
    ReceivingAccountManagementView* page() const {
        return m_program.mainWindow->findChild<ReceivingAccountManagementView*>();
    }
    int rowOf(const QString& alias) const {
        const QList<ReceivingAccount>& accounts = page()->accounts();
        for (int i = 0; i < accounts.size(); ++i) {
            if (accounts.at(i).alias == alias)
                return i;
        }
        return -1;
    }

    host_fixture::RunningProgram m_program;
};

void ReceivingAccountsTest::initTestCase() {
    installPaymentSetup();
    QVERIFY(m_program.start(u"admin"_s));
    m_program.mainWindow->resize(1480, 900);
    m_program.root->router().push(u"/finance/receiving-accounts"_s);
    QTRY_VERIFY_WITH_TIMEOUT(page() && !page()->accounts().isEmpty(), 20000);
}

void ReceivingAccountsTest::accountCreatedInItsWindowIsSuspendedAndShowsItsBalance() {
    ReceivingAccountManagementView* view = page();
    QVERIFY(view->createButton()->isVisible());
    QCOMPARE(ui::accessibilityFindings(view).join(u"\n"_s), QString());
    snapshot(view, u"receiving-accounts"_s);

    press(view->createButton());
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(*m_program.host, u"dialog-action-"_s)).isEmpty(), 15000);
    modules::ModuleActionWindowView* window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = viewIn<modules::ModuleActionWindowView>(*m_program.host, label)) &&
            window->dialog(),
        10000);
    // Windows are kept inside the work area (the offscreen screen is small).
    const QSize area = window->window()->screen()->availableGeometry().size();
    QCOMPARE(window->window()->size(), QSize(720, 720).boundedTo(area));
    QCOMPARE(window->submitTimeLimit(), std::chrono::milliseconds(30'000));
    // The number sits in a password input.
    auto* number = qobject_cast<QLineEdit*>(window->dialog()->form()->editor(u"account_no"_s));
    QVERIFY(number);
    QCOMPARE(number->echoMode(), QLineEdit::Password);
    ui::FormBuilder* form = window->dialog()->form();
    form->setValue(u"account_alias"_s, u"测试收款户"_s);
    form->setValue(u"bank_name"_s, u"测试银行"_s);
    form->setValue(u"account_holder"_s, u"测试主体"_s);
    form->setValue(u"account_no"_s, u"6222000033334444"_s);
    form->setValue(u"opening_balance"_s, 2500.0);
    snapshot(window, u"receiving-account-form"_s);
    press(window->dialog()->primaryButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(label), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"测试收款户"_s) >= 0, 15000);
    const ReceivingAccount created = view->accounts().at(rowOf(u"测试收款户"_s));
    QCOMPARE(created.maskedNumber, u"**** **** 4444"_s);
    QCOMPARE(created.status, u"active"_s);
    QCOMPARE(accountMoneyText(created.bookBalance), u"2,500.00"_s);

    // Suspend with a reason through the prompt.
    view->changeStatus(created, AccountStatusAction::Suspend);
    StatusReasonPrompt* prompt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((prompt = view->window()->findChild<StatusReasonPrompt*>()), 5000);
    QCOMPARE(prompt->accessibleName(), u"停用收款账户"_s);
    prompt->reasonEdit()->setPlainText(u"账户冻结核查"_s);
    snapshot(view, u"receiving-account-reason"_s);
    press(prompt->confirmButton());
    QTRY_COMPARE_WITH_TIMEOUT(view->accounts().at(qMax(0, rowOf(u"测试收款户"_s))).status,
                              u"suspended"_s, 15000);
    const int row = rowOf(u"测试收款户"_s);
    QTRY_COMPARE_WITH_TIMEOUT(view->frame()->model()->index(row, 6).data().toString(), u"已停用"_s,
                              5000);

    // The balance box.
    view->showBalance(view->accounts().at(row));
    NoticeBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = view->window()->findChild<NoticeBox*>()), 10000);
    QCOMPARE(box->accessibleName(), u"测试收款户 · 余额概览"_s);
    QCOMPARE(
        box->textLabel()->text(),
        u"账面余额：2,500.00 元\n已确认收入：0.00 元\n已确认支出：0.00 元\n待处理流水：0 条"_s);
    snapshot(view, u"receiving-account-balance"_s);
    press(box->closeButton());
    QTRY_VERIFY_WITH_TIMEOUT(!view->window()->findChild<NoticeBox*>(), 5000);
}

QTEST_MAIN(ReceivingAccountsTest)
#include "tst_receiving_accounts.moc"
