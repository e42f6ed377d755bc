// The finance centre against the local service with its demo ledgers, as the demo finance user:
// every page lists service rows, a receipt is confirmed, a batch with one failing row goes on and
// counts the rest, the export guards its cells.
#include "tests/app/shell/shell_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include "client/core/common/dates.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/finance/finance_gateway.h"
#include "client/finance/finance_store.h"
#include "client/finance/views/finance_business_action.h"
#include "client/finance/views/finance_center_view.h"
#include "client/finance/views/finance_record_create.h"
#include "client/finance/views/payroll_panel.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/form_builder.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/upload_control.h"
#include "client/ui/value_tabs.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::finance;

// Each private slot is a QtTest case run in declaration order against one service and one
// logged-in window, so changes from earlier cases stay in the demo ledgers for later ones. For
// example, a receipt confirmed in receiptIsConfirmed no longer appears in the reconciliation list
// that batchGoesOnPastAFailure reads.
class FinancePagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pageLists_data();
    void pageLists();
    void receiptIsConfirmed();
    void batchGoesOnPastAFailure();
    void payableIsPaidWithAScannedVoucher();
    void invoicesAreIssuedWithoutASecondApproval();
    void refundByTheOriginalRouteNeedsNoVoucher();
    void recordIsRegisteredInTheChosenStore();
    void payrollListsTheMonthAndExports();
    void actionsRefuseIncompleteRequests_data();
    void actionsRefuseIncompleteRequests();
    void relayTakesOnlyObjectPayloads();

private:
    // Reads back every toast posted on the view's toast stack; cases use it to look for exact
    // success texts or for any failure text.
    QStringList toasts(QWidget* view) { return ui::ToastStack::of(view)->messages(); }
    // Saves a PNG of the widget only when the XIANYUE_SNAPSHOTS environment variable names a
    // folder; otherwise it does nothing, so normal runs never show windows.
    void snapshot(QWidget& view, const QString& name);

    // Holds the service's data folder; QTemporaryDir removes it when the test object goes, so each
    // run starts from the demo data in a new folder.
    QTemporaryDir m_data;
    // Declared before m_window, so it is destroyed after the window, and the window is torn down
    // while the service still exists.
    std::unique_ptr<service::LocalService> m_service;
    std::unique_ptr<shell_fixture::Window> m_window;
};

// Brings up the service, builds the window on the base address that the started service reports,
// and logs in as the finance user. A failed QVERIFY here stops the whole run, because every case
// needs this session.
void FinancePagesTest::initTestCase() {
    m_service =
        std::make_unique<service::LocalService>(service::ServiceOptions{.dataDir = m_data.path()});
    // The window is built only after start succeeds, because apiBase is read from the running
    // service.
    QVERIFY(m_service->start(0));
    m_window = std::make_unique<shell_fixture::Window>(m_service->apiBase());
    // testing::finish runs the task to its end and returns finished, failed and message, which the
    // checks below read.
    const auto login = testing::finish(m_window->session().login(u"finance"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
}

void FinancePagesTest::snapshot(QWidget& view, const QString& name) {
    if (const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS"); !folder.isEmpty()) {
        // A fixed 1368×900 size makes images from different runs line up.
        view.resize(1368, 900);
        view.show();
        // The short wait lets layout and paint events run so that grab captures the finished view
        // instead of a blank one.
        QTest::qWait(50);
        view.grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
    }
}

// Each row pairs a finance page key with the label its first statistic card must show.
void FinancePagesTest::pageLists_data() {
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<QString>("firstCard");
    QTest::newRow("records") << u"finance-records"_s << u"已确认收入"_s;
    QTest::newRow("payment plans") << u"finance-payment-plans"_s << u"计划回款"_s;
    QTest::newRow("payables") << u"finance-payables"_s << u"本页应付总额"_s;
    QTest::newRow("reconciliation") << u"finance-reconciliation"_s << u"筛选记录总数"_s;
    QTest::newRow("invoices") << u"finance-invoices"_s << u"本页已开票"_s;
}

// Opens each page and waits up to 15 s for service rows to arrive, then checks the first card's
// label, that the table model holds rows, and that no toast reports a failure.
void FinancePagesTest::pageLists() {
    QFETCH(QString, pageKey);
    QFETCH(QString, firstCard);
    FinanceCenterView view(m_window->context, pageKey, {});
    QTRY_VERIFY_WITH_TIMEOUT(!view.rows().isEmpty(), 15000);
    QCOMPARE(view.frame()->statisticCards().first()->label(), firstCard);
    QVERIFY(view.frame()->model()->rowCount() > 0);
    snapshot(view, pageKey);
    // filter keeps every toast that contains the failure word anywhere in its text, so any failure
    // toast fails the row.
    QVERIFY(toasts(&view).filter(u"失败"_s).isEmpty());
}

// Confirms the first reconciliation receipt the way a table click would. It then waits for the
// success toast, checks that the refreshed list no longer holds that id, and checks that the store
// reports the record as confirmed.
void FinancePagesTest::receiptIsConfirmed() {
    FinanceCenterView view(m_window->context, u"finance-reconciliation"_s, {});
    QTRY_VERIFY_WITH_TIMEOUT(!view.rows().isEmpty(), 15000);
    // Copied by value because the refresh after confirming replaces view.rows(), and the id is
    // still needed afterwards.
    const FinanceRow first = view.rows().first();
    QCOMPARE(first.reconciliationStatus, u"pending_finance"_s);
    // Emitting the table's signal directly with action key and row index 0 takes the same path as
    // a button press in the first row.
    Q_EMIT view.frame()->table()->rowActionTriggered(u"confirm-income"_s, 0);
    QTRY_VERIFY_WITH_TIMEOUT(toasts(&view).contains(u"收款已确认，订单与财务记录已从后端刷新"_s),
                             10000);
    QTRY_VERIFY(std::none_of(view.rows().cbegin(), view.rows().cend(),
                             [&first](const FinanceRow& row) { return row.id == first.id; }));
    const auto record =
        testing::finish(m_window->context.store<FinanceStore>().financialRecord(first.id));
    QVERIFY(record.finished && !record.failed);
    QCOMPARE(record.value->value(u"status"_s).toString(), u"confirmed"_s);
}

// Selects three receipts, voids the second behind the view's back, and runs the batch confirm. The
// batch must confirm the other two, report the failed one by name, and clear the selection.
void FinancePagesTest::batchGoesOnPastAFailure() {
    FinanceCenterView view(m_window->context, u"finance-reconciliation"_s, {});
    // At least three rows are needed. One receipt was already confirmed and removed by
    // receiptIsConfirmed, so this count is taken from the remaining rows.
    QTRY_VERIFY_WITH_TIMEOUT(view.rows().size() >= 3, 15000);
    const QList<FinanceRow> chosen = view.rows().mid(0, 3);
    for (const FinanceRow& row : chosen)
        view.frame()->controller()->setSelected(row.id, true);
    // Someone voids the second receipt meanwhile: its confirmation fails.
    const auto voided = testing::finish(
        m_window->context.store<FinanceStore>().voidFinancialRecord(chosen.at(1).id, u"测试"_s));
    QVERIFY(voided.finished && !voided.failed);
    // Only the toasts are checked, so the task's own outcome is not read.
    testing::finish(view.confirmSelectedReceipts());
    QTRY_VERIFY_WITH_TIMEOUT(toasts(&view).contains(u"已批量确认 2 笔收款"_s), 10000);
    // The failing row is expected to be named by its order number, or by its id when it has no
    // order number.
    const QString failedName =
        chosen.at(1).orderNo.isEmpty() ? chosen.at(1).id : chosen.at(1).orderNo;
    const QStringList shown = toasts(&view);
    // The failure toast must begin with that name and a full-width colon. If none matches, the
    // assertion message lists every toast joined by " | ".
    QVERIFY2(std::any_of(shown.cbegin(), shown.cend(),
                         [&failedName](const QString& text) {
                             return text.startsWith(failedName + u"："_s);
                         }),
             qPrintable(shown.join(u" | "_s)));
    // The selection is cleared even though one row failed, so a second batch would not send the
    // two confirmed rows again.
    QVERIFY(view.frame()->controller()->selectedIds().isEmpty());
}

namespace {

// Encodes an 8×8 white image as PNG into memory through a QBuffer, so the upload receives real PNG
// bytes that match the image/png type it is offered with.
QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Pays the first pending payable bill. A first submit without a voucher must be refused. A second
// submit with an uploaded PNG must complete with the same idempotency key, after which the bill
// appears under the paid filter.
void FinancePagesTest::payableIsPaidWithAScannedVoucher() {
    FinanceStore& store = m_window->context.store<FinanceStore>();
    const auto bills = testing::finish(store.loadPayableBills({{u"status"_s, u"pending"_s}}));
    QVERIFY(bills.finished && !bills.failed && !bills.value->rows.isEmpty());
    const FinanceRow bill = bills.value->rows.first();
    FinanceBusinessActionForm form(m_window->context, BusinessAction::PayablePayment, bill);
    QSignalSpy completed(&form, &FinanceBusinessActionForm::completed);
    // The payee is filled in asynchronously from the bill's counterparty, so the test waits for it
    // before the form is used.
    QTRY_VERIFY_WITH_TIMEOUT(!form.form()->value(u"payeeAgentID"_s).toString().isEmpty(), 10000);
    snapshot(form, u"finance-payable-payment"_s);
    const QString key = form.idempotencyKey();
    // The key is made of a fixed prefix, the bill id and a colon, and a further part follows the
    // colon.
    QVERIFY(key.startsWith(u"desktop-payable-payment:"_s + bill.id + u':'));
    // By bank transfer the payee of the row's counterparty and its default account come preset.
    QTRY_VERIFY_WITH_TIMEOUT(!form.form()->value(u"payeeAccountID"_s).toString().isEmpty(), 10000);
    // Switching to cash after the bank details are preset still leaves the voucher required, as
    // the refusal toast below shows.
    form.form()->setValue(u"paymentMethod"_s, u"cash"_s);
    // Without a voucher nothing is sent; the key stays for the retry.
    testing::finish(form.submit());
    QVERIFY(ui::ToastStack::of(&form)->messages().contains(u"请上传付款凭证"_s));
    // No completed signal means the refused submit sent nothing to the service.
    QCOMPARE(completed.count(), 0);
    // offerFile returns whether the upload control accepted the name, MIME type and bytes.
    QVERIFY(form.upload()->offerFile(ui::ChosenFile{u"回单.png"_s, u"image/png"_s, pngBytes()}));
    // A longer 15 s allowance because this submit carries the uploaded voucher.
    testing::finish(form.submit(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 15000);
    // The refused first attempt and the successful retry share one key, so the service can treat
    // them as one payment request.
    QCOMPARE(form.idempotencyKey(), key);
    const auto paid = testing::finish(store.loadPayableBills({{u"status"_s, u"paid"_s}}));
    QVERIFY(std::any_of(paid.value->rows.cbegin(), paid.value->rows.cend(),
                        [&bill](const FinanceRow& row) { return row.id == bill.id; }));
}

// Issues every invoice application listed under the pending filter, one form each, and requires
// each form to complete on its first submit. Afterwards the pending filter must return nothing.
void FinancePagesTest::invoicesAreIssuedWithoutASecondApproval() {
    FinanceStore& store = m_window->context.store<FinanceStore>();
    const auto invoices =
        testing::finish(store.loadInvoiceApplications({{u"status"_s, u"pending"_s}}));
    QVERIFY(invoices.finished && !invoices.failed);
    QStringList raws;
    // Under the pending filter the service returns both raw pending and already approved
    // applications, because invoiceRow shows approved as pending.
    for (const FinanceRow& row : invoices.value->rows) {
        raws.append(row.rawStatus);
        FinanceBusinessActionForm form(m_window->context, BusinessAction::InvoiceIssue, row);
        QSignalSpy completed(&form, &FinanceBusinessActionForm::completed);
        // left(6) takes the first six characters of the id, or the whole id when it is shorter.
        form.form()->setValue(u"invoiceNo"_s, u"INV-"_s + row.id.left(6));
        testing::finish(form.submit());
        // An approved application that asked for another approval step would not emit completed
        // here, and the toasts are printed to show why.
        QVERIFY2(completed.count() == 1,
                 qPrintable(ui::ToastStack::of(&form)->messages().join(u" | "_s)));
    }
    // The demo holds one application of each kind: still pending, and already approved.
    QVERIFY(raws.contains(u"pending"_s));
    QVERIFY(raws.contains(u"approved"_s));
    const auto issued =
        testing::finish(store.loadInvoiceApplications({{u"status"_s, u"pending"_s}}));
    // After issuing, nothing may remain pending, including the applications that were only
    // approved.
    QVERIFY(issued.value->rows.isEmpty());
}

// Opens the refunds tab and confirms its first refund by the original payment route. With that
// method, the voucher upload and the receipt number field must be hidden, and the submit must
// still complete.
void FinancePagesTest::refundByTheOriginalRouteNeedsNoVoucher() {
    FinanceCenterView view(m_window->context, u"finance-reconciliation"_s, {});
    view.reconciliationTabs()->setCurrentValue(u"refunds"_s);
    // The type check waits out the receipt rows that were shown before the tab switch, so the form
    // is built from a refund row and not a stale income row.
    QTRY_VERIFY_WITH_TIMEOUT(!view.rows().isEmpty() && view.rows().first().type == u"expense"_s,
                             15000);
    FinanceBusinessActionForm form(m_window->context, BusinessAction::RefundConfirm,
                                   view.rows().first());
    QSignalSpy completed(&form, &FinanceBusinessActionForm::completed);
    form.form()->setValue(u"paymentMethod"_s, u"original_route"_s);
    // isVisibleTo is relative to the form, so the check works even though the form was never
    // shown.
    QVERIFY(!form.upload()->isVisibleTo(&form));
    QVERIFY(!form.form()->isFieldVisible(u"receiptNo"_s));
    testing::finish(form.submit());
    QVERIFY2(completed.count() == 1,
             qPrintable(ui::ToastStack::of(&form)->messages().join(u" | "_s)));
}

// Registers a manual expense. A first submit on the empty form must be refused. When there are
// several stores, the form must also refuse until a store is chosen. The saved record must carry
// the chosen store's name and keep the original idempotency key.
void FinancePagesTest::recordIsRegisteredInTheChosenStore() {
    FinanceRecordCreateForm form(m_window->context);
    QSignalSpy completed(&form, &FinanceRecordCreateForm::completed);
    const QString key = form.idempotencyKey();
    QVERIFY(key.startsWith(u"desktop-financial-record:"_s));
    testing::finish(form.submit());
    QVERIFY(ui::ToastStack::of(&form)->messages().contains(u"请填写类型、分类、金额和账目摘要"_s));
    // The form loads its store list asynchronously; the pause gives it time before fields are
    // filled.
    QTest::qWait(500);  // the stores arrive
    form.form()->setValue(u"category"_s, u"办公费用"_s);
    form.form()->setValue(u"amount"_s, 88.8);
    // The summary starts with "=", and the keyword search below omits it yet must still find
    // exactly this one record.
    form.form()->setValue(u"summary"_s, u"=打印纸"_s);
    form.form()->setValue(u"type"_s, u"expense"_s);
    // Each store is a pair: first is the id written into storeID, and second is the name compared
    // with the saved row.
    const auto stores = testing::finish(m_window->context.store<FinanceStore>().currentStores());
    QVERIFY(stores.finished && !stores.failed && !stores.value->isEmpty());
    // With a single store no choice is needed, so the refusal is checked only when there are two
    // or more. Picking the last store shows that the chosen store is used, not the first one in
    // the list.
    if (stores.value->size() > 1) {
        testing::finish(form.submit());
        QVERIFY(ui::ToastStack::of(&form)->messages().contains(u"请选择门店"_s));
        form.form()->setValue(u"storeID"_s, stores.value->last().first);
    }
    snapshot(form, u"finance-record-create"_s);
    testing::finish(form.submit());
    // Exactly one completion: the two refused submits before this one emitted nothing.
    QCOMPARE(completed.count(), 1);
    QCOMPARE(form.idempotencyKey(), key);
    FinanceStore& store = m_window->context.store<FinanceStore>();
    const auto page = testing::finish(store.loadFinancialRecords({{u"keyword"_s, u"打印纸"_s}}));
    QVERIFY(page.finished && !page.failed);
    QCOMPARE(page.value->rows.size(), 1);
    QCOMPARE(page.value->rows.first().storeName, stores.value->last().second);
    QCOMPARE(page.value->rows.first().type, u"expense"_s);
}

// The payroll panel must list only the current Shanghai month by default. In an earlier month,
// rows that come from a payroll run must offer only the detail action. The month's export must be
// UTF-8 with a byte-order mark and a net-pay column header.
void FinancePagesTest::payrollListsTheMonthAndExports() {
    PayrollManagementPanel panel(m_window->context);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.records().isEmpty(), 15000);
    snapshot(panel, u"finance-salaries"_s);
    const QString month = core::todayInShanghai().toString(u"yyyy-MM"_s);
    for (const SalaryRecord& record : panel.records())
        QCOMPARE(record.month, month);
    // Last month's run records are read-only: no edit, pay or delete.
    const QString lastMonth = core::todayInShanghai().addMonths(-1).toString(u"yyyy-MM"_s);
    panel.frame()->filterBar()->setValue(u"salary_month"_s, lastMonth);
    // The test emits valueChanged itself after setting the filter, so the panel reloads for the
    // earlier month.
    Q_EMIT panel.frame()->filterBar()->valueChanged(u"salary_month"_s, lastMonth);
    // Requiring a month other than the current one waits out the rows that were loaded before the
    // filter changed.
    QTRY_VERIFY_WITH_TIMEOUT(!panel.records().isEmpty() && panel.records().first().month != month,
                             15000);
    const QList<ui::TableRow>& rows = panel.frame()->model()->rows();
    // Model rows and panel records are read by the same index, so each table row is checked
    // against the record it shows.
    for (int i = 0; i < rows.size(); ++i) {
        if (panel.records().at(i).fromRun())
            QCOMPARE(rows.at(i).actionKeys, QStringList{u"detail"_s});
    }
    const auto exported = testing::finish(
        m_window->context.store<FinanceStore>().exportSalaries({{u"salary_month"_s, month}}));
    QVERIFY(exported.finished && !exported.failed);
    // EF BB BF is the UTF-8 byte-order mark.
    QVERIFY(exported.value->startsWith("\xEF\xBB\xBF"));
    QVERIFY(QString::fromUtf8(*exported.value).contains(u"实发工资"_s));
}

// Each row gives an action name, its JSON payload and the exact refusal text. The cases cover an
// unknown action, a whitespace-only agent id, missing identifiers, and an upload with no scene, no
// data or data that is not base64.
void FinancePagesTest::actionsRefuseIncompleteRequests_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("unknown action")
        << u"delete-everything"_s << QByteArray("{}") << u"财务操作失败"_s;
    QTest::newRow("agent accounts without agent")
        << u"list-ground-agent-bank-accounts"_s << QByteArray(R"({"agentID":"  "})")
        << u"缺少供应商标识"_s;
    QTest::newRow("goods supplier accounts without supplier")
        << u"list-goods-supplier-bank-accounts"_s << QByteArray("{}") << u"缺少商品供应商标识"_s;
    QTest::newRow("scan without file")
        << u"get-controlled-file-scan-status"_s << QByteArray("{}") << u"缺少凭证文件标识"_s;
    QTest::newRow("upload without scene")
        << u"upload-controlled-file"_s
        << QByteArray(
               R"({"file":{"fileName":"a.png","fileType":"image/png","fileDataBase64":"iVBO"}})")
        << u"缺少上传场景"_s;
    QTest::newRow("upload without data")
        << u"upload-controlled-file"_s
        << QByteArray(
               R"({"scene":"finance_payable_payment","file":{"fileName":"a.png","fileType":"image/png"}})")
        << u"付款凭证数据不完整"_s;
    QTest::newRow("upload with broken data")
        << u"upload-controlled-file"_s
        << QByteArray(
               R"({"scene":"finance_payable_payment","file":{"fileName":"a.png","fileType":"image/png","fileDataBase64":"@@not base64@@"}})")
        << u"付款凭证数据无效"_s;
    QTest::newRow("registration without key")
        << u"create-financial-record"_s << QByteArray(R"({"draft":{"amount":1}})")
        << u"缺少登记请求标识"_s;
    QTest::newRow("payment without bill") << u"create-payable-bill-payment"_s
                                          << QByteArray(R"({"payment":{}})") << u"缺少应付单标识"_s;
    QTest::newRow("refund without record")
        << u"confirm-financial-refund"_s << QByteArray("{}") << u"缺少退款记录标识"_s;
    QTest::newRow("void without application")
        << u"void-invoice-application"_s << QByteArray(R"({"voidRequest":{"reason":"x"}})")
        << u"缺少开票申请标识"_s;
}

// Sends each incomplete request straight to runFinanceAction without any form. The outcome must be
// finished and failed, and its message must equal the expected refusal exactly.
void FinancePagesTest::actionsRefuseIncompleteRequests() {
    QFETCH(QString, action);
    QFETCH(QByteArray, payload);
    QFETCH(QString, refusal);
    // runFinanceAction takes the context through a QPointer, which becomes null if the context is
    // destroyed while the action runs.
    QPointer<core::WindowContext> context(&m_window->context);
    const auto outcome = testing::finish(
        runFinanceAction(context, action, QJsonDocument::fromJson(payload).object()));
    QVERIFY(outcome.finished);
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.message, refusal);
}

// The finance relay route must accept a well-formed request whose payload is an object and whose
// replyTo matches. It must refuse the same request when the payload is an array, and refuse an
// unknown action even when the payload is an object again.
void FinancePagesTest::relayTakesOnlyObjectPayloads() {
    const core::RelayRoute route = financeActionRelayRoute();
    QJsonObject request{{u"action"_s, u"get-financial-record"_s},
                        {u"requestID"_s, u"finance-action-1-abcdef"_s},
                        {u"replyTo"_s, u"dialog-finance-detail-1"_s},
                        {u"payload"_s, QJsonObject{{u"recordID"_s, u"FR-1"_s}}}};
    QVERIFY(core::MainWindowRelays::checkRequest(route, request, u"dialog-finance-detail-1"_s));
    // insert replaces the existing payload key, so only the payload's JSON type differs from the
    // accepted request.
    request.insert(u"payload"_s, QJsonArray{u"FR-1"_s});
    QVERIFY(!core::MainWindowRelays::checkRequest(route, request, u"dialog-finance-detail-1"_s));
    // The payload is restored to an object first, so the last refusal can only come from the
    // unknown action.
    request.insert(u"payload"_s, QJsonObject());
    request.insert(u"action"_s, u"drop-ledger"_s);
    QVERIFY(!core::MainWindowRelays::checkRequest(route, request, u"dialog-finance-detail-1"_s));
}

// QTEST_MAIN creates a QApplication, which the widget views in these cases need.
QTEST_MAIN(FinancePagesTest)
#include "tst_finance_pages.moc"
