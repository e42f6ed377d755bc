// The finance dialogs in windows of their own, in the program as it runs: the finance centre in
// the main window answers their calls over the relay. A record's detail fetches the full record
// and prints its voucher; an order correction reaches the order; a ledger record registered in a
// window reaches the ledger.

#include "client/finance/finance_store.h"
#include "client/finance/views/finance_center_view.h"
#include "client/finance/views/finance_detail_dialog.h"
#include "client/finance/views/finance_dialog_window.h"
#include "client/finance/views/finance_install.h"
#include "client/finance/views/finance_order_correction.h"
#include "client/finance/views/finance_record_create.h"
#include "client/finance/views/payroll_panel.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/form_builder.h"
#include "tests/app/shell/host_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::finance;
using host_fixture::viewIn;
using host_fixture::windowLabelStartingWith;

namespace {

// Saves a picture of a window when XIANYUE_SNAPSHOTS names a folder.
void snapshot(QWidget* view, const QString& name) {
    // The variable is read on each call. With it unset or empty, or with no view, nothing is
    // saved, so ordinary runs write no files.
    const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS");
    if (folder.isEmpty() || !view)
        return;
    // Gives the event loop 100 ms to lay out and paint before the grab. Without it, the picture
    // may show a half-drawn window.
    QTest::qWait(100);
    // Grabs the whole top-level window, not just the view, and saves it as folder/name.png.
    view->window()->grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
}

// Presses through the accessibility action interface rather than `click()`, so each use also
// checks that the control offers a press action to assistive tools. A failing `QVERIFY` here
// returns only from this helper; the calling test keeps running.
void press(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

}  // namespace

class FinanceWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void detailFetchesTheRecordAndPrintsItsVoucher();
    void correctionReachesTheOrder();
    void recordRegisteredInAWindowReachesTheLedger();
    void salaryFromItsWindowIsSavedByThePanel();
    void cleanupTestCase() { m_program.closeWindows(); }

private:
    // Looks the view up afresh on each call. It is null until the finance route is shown in the
    // main window.
    FinanceCenterView* centre() const {
        return m_program.mainWindow->findChild<FinanceCenterView*>();
    }
    // Polls the host's windows for up to 15 s. The assignment inside the lambda keeps the label
    // last found. On timeout it returns an empty string, which each caller checks with `QVERIFY`.
    QString openedWindow(const QString& prefix) {
        QString label;
        QTest::qWaitFor(
            [&] { return !(label = windowLabelStartingWith(*m_program.host, prefix)).isEmpty(); },
            15000);
        return label;
    }

    // One running program is shared by all slots, and they run in declared order. Records created
    // by one test are still there for the later ones.
    host_fixture::RunningProgram m_program;
};

void FinanceWindowsTest::initTestCase() {
    finance::views::installFinance();
    // The finance views are registered before the program starts under the "finance" name.
    QVERIFY(m_program.start(u"finance"_s));
    // The centre answers the windows only while it is shown in the main window.
    m_program.root->router().push(u"/finance/reconciliation"_s);
    // Waits up to 20 s for the centre and its rows. The later tests take `rows().first()`, which
    // needs at least one row.
    QTRY_VERIFY_WITH_TIMEOUT(centre() && !centre()->rows().isEmpty(), 20000);
    // Sets a fixed size so that snapshots taken in different runs match.
    m_program.mainWindow->resize(1480, 900);
    snapshot(centre(), u"finance-reconciliation-main-window"_s);
}

void FinanceWindowsTest::detailFetchesTheRecordAndPrintsItsVoucher() {
    const FinanceRow row = centre()->rows().first();
    // Asks for the detail in a window of its own. Its label is then found by the
    // "dialog-finance-detail-" prefix.
    openFinanceDetail(m_program.mainWindow, m_program.context(), row);
    const QString label = openedWindow(u"dialog-finance-detail-"_s);
    QVERIFY(!label.isEmpty());
    FinanceDetailDialog* detail = nullptr;
    // The assignment inside the macro keeps the dialog pointer once the host has made the view.
    QTRY_VERIFY_WITH_TIMEOUT((detail = viewIn<FinanceDetailDialog>(*m_program.host, label)), 10000);
    // Printing is checked only after the full record has arrived from the centre over the relay.
    QTRY_VERIFY_WITH_TIMEOUT(detail->recordLoaded(), 20000);
    QVERIFY(detail->printButton()->isEnabled());
    // Joins all findings into one string and compares it with an empty one. A failure then prints
    // every finding at once.
    QCOMPARE(ui::accessibilityFindings(detail).join(u"\n"_s), QString());
    snapshot(detail, u"finance-detail"_s);

    QTemporaryDir files;
    QStringList printed;
    // Replaces the print dialog with a runner that accepts at once and sends the printer to a PDF
    // in the temporary folder. The files are named voucher-0.pdf, voucher-1.pdf and so on, from
    // the count so far.
    detail->setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printed.append(files.filePath(u"voucher-%1.pdf"_s.arg(printed.size())));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed.last());
        return true;
    });
    // The first print goes through the accessible press and is awaited for up to 5 s. The second,
    // after the paper change, uses `click()` and is checked at once.
    press(detail->printButton());
    QTRY_COMPARE_WITH_TIMEOUT(printed.size(), 1, 5000);
    // Index 1 of the paper choice is A5, as the next line confirms.
    detail->paperSelect()->setCurrentIndex(1);
    QCOMPARE(detail->paper(), VoucherPaper::A5);
    detail->printButton()->click();
    QCOMPARE(printed.size(), 2);
    // A voucher PDF must be over 1000 bytes. The file name goes into the failure message.
    for (const QString& file : printed)
        QVERIFY2(QFileInfo(file).size() > 1000, qPrintable(file));
    if (const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS"); !folder.isEmpty()) {
        // The A4 sheet at 4 dots per millimetre, to look at.
        QImage page(297 * 4, 210 * 4, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        const auto record =
            testing::finish(m_program.context().store<FinanceStore>().financialRecord(row.id));
        QVERIFY(record.value);
        paintVoucherSheet(painter, buildVoucherSheet(*record.value, QDateTime::currentDateTime()),
                          voucherLayout(VoucherPaper::A4), 4);
        painter.end();
        page.save(QString::fromLocal8Bit(folder) + u"/finance-voucher-a4.png"_s);
    }

    press(detail->closeButton());
    // Closing must remove the window from the host within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(label), 10000);
}

void FinanceWindowsTest::correctionReachesTheOrder() {
    FinanceRow row = centre()->rows().first();
    // The correction is aimed at the order behind the row, so the row must carry a business id.
    QVERIFY(!row.businessID.isEmpty());
    openFinanceCorrection(m_program.mainWindow, m_program.context(), row, {});
    const QString label = openedWindow(u"dialog-finance-order-correction-"_s);
    QVERIFY(!label.isEmpty());
    FinanceOrderCorrectionDialog* correction = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (correction = viewIn<FinanceOrderCorrectionDialog>(*m_program.host, label)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(correction->isLoaded(), 20000);
    QCOMPARE(ui::accessibilityFindings(correction).join(u"\n"_s), QString());
    snapshot(correction, u"finance-order-correction"_s);
    // Saving closes the window. The remark is then read back from the order to show that the
    // change arrived.
    correction->form()->setValue(u"remark"_s, u"财务窗口修正备注"_s);
    correction->form()->setValue(u"correction_reason"_s, u"销售录入备注有误"_s);
    press(correction->saveButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(label), 20000);
    const auto order = testing::finish(
        m_program.context().store<FinanceStore>().reconciliationOrder(row.businessID));
    QVERIFY(order.value);
    QCOMPARE(order.value->value(u"remark"_s).toString(), u"财务窗口修正备注"_s);
}

void FinanceWindowsTest::recordRegisteredInAWindowReachesTheLedger() {
    openFinanceCreate(m_program.mainWindow, m_program.context(), {});
    const QString label = openedWindow(u"dialog-finance-create-"_s);
    QVERIFY(!label.isEmpty());
    FinanceRecordCreateForm* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = viewIn<FinanceRecordCreateForm>(*m_program.host, label)),
                             10000);
    // The stores come from the main window too.
    QTest::qWait(300);
    // The category text is used again as the search keyword below, so the new record can be found
    // by it.
    form->form()->setValue(u"type"_s, u"expense"_s);
    form->form()->setValue(u"category"_s, u"窗口登记支出"_s);
    form->form()->setValue(u"amount"_s, 321.5);
    form->form()->setValue(u"summary"_s, u"打印纸采购"_s);
    // The store choice is filled only when the form shows that editor.
    if (form->form()->editor(u"storeID"_s))
        form->form()->setValue(u"storeID"_s, form->form()->fields().at(1).options.first().value);
    press(form->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(label), 20000);
    // The search expects exactly one record with that keyword, holding the amount 321.5 and the
    // type "expense" that were entered.
    const QueryList query{{u"keyword"_s, u"窗口登记支出"_s}};
    const auto rows =
        testing::finish(m_program.context().store<FinanceStore>().loadFinancialRecords(query));
    QVERIFY(rows.value);
    QCOMPARE(rows.value->rows.size(), 1);
    QCOMPARE(rows.value->rows.first().amount, 321.5);
    QCOMPARE(rows.value->rows.first().type, u"expense"_s);
}

void FinanceWindowsTest::salaryFromItsWindowIsSavedByThePanel() {
    // Switches the main window to the payroll panel.
    m_program.root->router().push(u"/finance/salaries"_s);
    PayrollManagementPanel* panel = nullptr;
    // Waits for the panel with records already loaded. These tell which employees have a salary
    // this month.
    QTRY_VERIFY_WITH_TIMEOUT((panel = m_program.mainWindow->findChild<PayrollManagementPanel*>()) &&
                                 !panel->records().isEmpty(),
                             20000);
    // An employee without a salary this month, so the service takes the new record.
    const auto options =
        testing::finish(m_program.context().store<FinanceStore>().salaryScopeOptions());
    QVERIFY(options.value);
    QStringList taken;
    for (const SalaryRecord& record : panel->records())
        taken.append(record.employeeId);
    QString employeeId;
    // Keeps the last offered employee who has no record yet. An empty result means every employee
    // is taken, and the test stops.
    for (const QJsonValue& employee : options.value->value(u"employees"_s).toArray()) {
        if (!taken.contains(employee[u"value"_s].toString()))
            employeeId = employee[u"value"_s].toString();
    }
    QVERIFY(!employeeId.isEmpty());
    // With no record given, the panel opens a form for a new salary.
    panel->openForm(std::nullopt);
    const QString label = openedWindow(u"dialog-action-"_s);
    QVERIFY(!label.isEmpty());
    modules::ModuleActionWindowView* window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (window = viewIn<modules::ModuleActionWindowView>(*m_program.host, label)) &&
            window->dialog(),
        10000);
    // The salary window allows up to 30 s for its submit.
    QCOMPARE(window->submitTimeLimit(), std::chrono::milliseconds(30'000));
    ui::FormBuilder* form = window->dialog()->form();
    form->setValue(u"employee_id"_s, employeeId);
    form->setValue(u"base_salary"_s, 6000.0);
    form->setValue(u"remark"_s, u"窗口新增薪资"_s);
    press(window->dialog()->primaryButton());
    QTRY_VERIFY_WITH_TIMEOUT(!m_program.host->windows().window(label), 20000);
    // After the save the panel's list must show a record carrying the remark that was entered,
    // within 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(panel->records().cbegin(), panel->records().cend(),
                    [](const SalaryRecord& record) { return record.remark == u"窗口新增薪资"_s; }),
        20000);
}

QTEST_MAIN(FinanceWindowsTest)
#include "tst_finance_windows.moc"
