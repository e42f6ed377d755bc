// The customer register's dialogs driven through their controls' accessible actions: the batch
// operations with their guards, permissions, counts and the pool move's five-at-a-time limit;
// the quick follow-up; the CSV import of UTF-8 and GB18030 files; and the generic form's
// identity-number derivation and customer picker.

#include "client/core/common/dates.h"
#include "client/core/session/session_record.h"
#include "client/customers/customer_batch_dialog.h"
#include "client/customers/customer_create.h"
#include "client/customers/customer_follow_up_dialog.h"
#include "client/customers/customer_import_dialog.h"
#include "client/customers/customer_install.h"
#include "client/customers/customer_pickers.h"
#include "client/customers/customer_store.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/form_builder.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"
#include "customer_windows.h"
#include "scripted_http_server.h"
#include "tests/ui/accessibility_verify.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

namespace {

// What a screen reader's "press" or "toggle" does.
void act(QWidget* control, const QString& action) {
    // The action must be offered by the control, and a failure lists the actions it does offer.
    // QVERIFY leaves this helper only, so callers carry on after a failed check.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    QVERIFY2(accessible->actionInterface()->actionNames().contains(action),
             qPrintable(accessible->actionInterface()->actionNames().join(u',')));
    accessible->actionInterface()->doAction(action);
}

void press(QWidget* control) {
    act(control, QAccessibleActionInterface::pressAction());
}

// This builds a successful answer in the service's envelope: HTTP 200, code 0 and the payload
// under data.
ScriptedResponse ok(const QJsonValue& data) {
    return ScriptedResponse::json(
        200, QJsonDocument(QJsonObject{{u"code"_s, 0}, {u"data"_s, data}}).toJson());
}

// This builds a 422 answer whose message is what the dialogs are expected to show as a toast.
ScriptedResponse refused(const QString& message) {
    return ScriptedResponse::json(
        422, QJsonDocument(QJsonObject{{u"code"_s, 422}, {u"message"_s, message}}).toJson());
}

// These are the messages currently held by the window's toast stack.
QStringList toasts(QWidget* window) {
    return ui::ToastStack::of(window)->messages();
}

// The newest toast (toasts stack downwards), or nothing.
QString lastToast(QWidget* window) {
    const QStringList shown = toasts(window);
    return shown.isEmpty() ? QString() : shown.last();
}

// A window's client against a scripted service, with a user holding `codes`.
struct ScriptedWindow {
    // The server starts before its apiBase is read. The session, with the given permission codes,
    // is written to storage in the temporary folder before the WindowContext is built over that
    // storage.
    explicit ScriptedWindow(const QStringList& codes) {
        server.start();
        storage = std::make_unique<core::LocalStorage>(folder.filePath(u"storage.json"_s));
        core::CurrentUser user;
        user.user_id = u"u-me"_s;
        user.name = u"林望舒"_s;
        user.permission_codes = codes;
        core::writePersistedSession(*storage, u"token"_s, user);
        context = std::make_unique<core::WindowContext>(
            u"main"_s, core::ApiConfig::fromSettings(server.apiBase(), {}), nullptr, storage.get());
        window.resize(900, 700);
        window.show();
    }

    QTemporaryDir folder;
    ScriptedHttpServer server;
    std::unique_ptr<core::LocalStorage> storage;
    // The context holds a raw pointer to storage; being declared later, it is destroyed first.
    std::unique_ptr<core::WindowContext> context;
    QWidget window;
};

// Every test using this list expects the assign, delete and pool operations to be allowed.
const QStringList kAllBatchCodes = {u"customer.batch_delete"_s, u"customer.batch_assign"_s,
                                    u"customer.batch_update_store"_s, u"customer.create"_s};

}  // namespace

class CustomerDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void batchNeedsASelection();
    void batchOperationsFollowPermissions();
    void batchGuards();
    void batchAssignmentClampsTheCount();
    void batchRequestFailureShowsTheMessage();
    void poolMoveRunsAtMostFiveAtATime();
    void batchControlsAreNamed();

    void followUpSendsAndUpdatesTheRecord();
    void followUpNeedsContentAndPermission();

    void importsUtf8AndGb18030Files_data();
    void importsUtf8AndGb18030Files();
    void importChecksOwnerStoreAndFile();

    void actionFormDerivesFromIdentityNumber();
    void actionFormGetsTheCustomerPicker();

private:
    // Created by the first import row and reused by the second, so only one real service starts.
    std::unique_ptr<testing::RunningService> service_;
};

void CustomerDialogsTest::initTestCase() {
    // This runs once, before any dialog is opened.
    installCustomers();
}

void CustomerDialogsTest::batchNeedsASelection() {
    ScriptedWindow window(kAllBatchCodes);
    // A single blank id counts as no selection: no dialog opens and the select-customers-first
    // toast appears.
    QVERIFY(!openCustomerBatchOperationDialog(*window.context, &window.window, {u" "_s}, {}));
    QCOMPARE(toasts(&window.window), QStringList{u"请先选择客户"_s});
}

void CustomerDialogsTest::batchOperationsFollowPermissions() {
    ScriptedWindow window({u"customer.batch_assign"_s});
    // Duplicate ids collapse, so three entries become two customers, which the description text
    // also counts.
    CustomerBatchOperationDialog dialog(*window.context, {u"a"_s, u"b"_s, u"a"_s});
    QCOMPARE(dialog.customerIds().size(), 2);
    // With only the assign code, Assign is the only operation enabled.
    QVERIFY(!dialog.operationButton(BatchOperation::Delete)->isEnabled());
    QVERIFY(dialog.operationButton(BatchOperation::Assign)->isEnabled());
    QVERIFY(!dialog.operationButton(BatchOperation::Store)->isEnabled());
    QVERIFY(!dialog.operationButton(BatchOperation::Pool)->isEnabled());
    QCOMPARE(dialog.descriptionLabel()->text(), u"请选择要对 2 位客户执行的操作。"_s);
    QCOMPARE(dialog.confirmButton()->text(), u"开始处理"_s);
    // Confirm stays disabled until an operation is chosen.
    QVERIFY(!dialog.confirmButton()->isEnabled());
}

void CustomerDialogsTest::batchGuards() {
    ScriptedWindow window({u"customer.batch_assign"_s});
    // The dialog is parented to the window, so it is freed when the window is destroyed.
    auto* dialog = new CustomerBatchOperationDialog(*window.context, {u"a"_s}, &window.window);
    dialog->show();
    // Each guard is tried in turn: no operation, an operation without permission, and assign
    // without an owner. Each shows its own toast.
    dialog->confirm();
    QCOMPARE(lastToast(&window.window), u"请选择批量处理类型"_s);
    dialog->chooseOperation(BatchOperation::Delete);
    dialog->confirm();
    QCOMPARE(lastToast(&window.window), u"当前账号暂无执行该批量操作的权限"_s);
    act(dialog->operationButton(BatchOperation::Assign),
        QAccessibleActionInterface::toggleAction());
    QCOMPARE(dialog->operation(), BatchOperation::Assign);
    QCOMPARE(dialog->descriptionLabel()->text(),
             u"将为已选择的 1 位客户分配负责人，可同时指定归属门店。"_s);
    QCOMPARE(dialog->confirmButton()->text(), u"确认批量分配"_s);
    QVERIFY(!dialog->confirmButton()->isEnabled());
    dialog->confirm();
    QCOMPARE(lastToast(&window.window), u"请选择已开通账号且在职的员工"_s);
    // None of the guards reached the service.
    QVERIFY(window.server.requests().isEmpty());
}

void CustomerDialogsTest::batchAssignmentClampsTheCount() {
    ScriptedWindow window(kAllBatchCodes);
    // The service claims 7 customers were assigned while only 2 were selected. The toast must
    // report 2, so the count is capped at the selection size.
    window.server.enqueue(ok(QJsonObject{{u"assigned_count"_s, 7}}));
    auto* dialog =
        new CustomerBatchOperationDialog(*window.context, {u"a"_s, u"b"_s}, &window.window);
    dialog->show();
    QSignalSpy completed(dialog, &CustomerBatchOperationDialog::completed);
    act(dialog->operationButton(BatchOperation::Assign),
        QAccessibleActionInterface::toggleAction());
    // The current user is offered as an owner even before the owners are loaded.
    dialog->ownerInput()->setValues({u"u-me"_s});
    QVERIFY(dialog->confirmButton()->isEnabled());
    // The list revision must rise after success, which tells list views to reload.
    const quint64 revision = window.context->store<CustomerStore>().listRevision();
    press(dialog->confirmButton());
    QTRY_COMPARE(completed.size(), 1);
    QCOMPARE(lastToast(&window.window), u"已分配 2 位客户"_s);
    // With no store chosen, the body carries the owner both as owner_id and in owner_ids, and has
    // no store_id.
    const QJsonObject body =
        QJsonDocument::fromJson(window.server.requests().first().body).object();
    QCOMPARE(body.value(u"owner_id"_s).toString(), u"u-me"_s);
    QCOMPARE(body.value(u"owner_ids"_s).toArray(), QJsonArray{u"u-me"_s});
    QVERIFY(!body.contains(u"store_id"_s));
    QVERIFY(window.context->store<CustomerStore>().listRevision() > revision);
}

void CustomerDialogsTest::batchRequestFailureShowsTheMessage() {
    ScriptedWindow window(kAllBatchCodes);
    // Two answers are queued: a 422 with a message for the first confirm, then a bare 500 for the
    // second.
    window.server.enqueue(refused(u"部分客户已被锁定"_s));
    window.server.enqueue(ScriptedResponse::json(500, "{}"));
    auto* dialog = new CustomerBatchOperationDialog(*window.context, {u"a"_s}, &window.window);
    dialog->show();
    QSignalSpy completed(dialog, &CustomerBatchOperationDialog::completed);
    dialog->chooseOperation(BatchOperation::Delete);
    QCOMPARE(dialog->confirmButton()->text(), u"确认批量删除"_s);
    press(dialog->confirmButton());
    // The 422's own message becomes the toast.
    QTRY_COMPARE(lastToast(&window.window), u"部分客户已被锁定"_s);
    QTRY_VERIFY(!dialog->isRunning());
    // A second confirm after the failure sends a new request, which the 500 fails as well.
    press(dialog->confirmButton());
    QTRY_COMPARE(window.server.requests().size(), 2);
    QTRY_VERIFY(!dialog->isRunning());
    QVERIFY(toasts(&window.window).size() >= 2);
    // completed is never emitted when a batch fails.
    QCOMPARE(completed.size(), 0);
}

// 12 customers, 3 refused by the service: never more than five requests wait at once.
void CustomerDialogsTest::poolMoveRunsAtMostFiveAtATime() {
    ScriptedWindow window(kAllBatchCodes);
    QStringList ids;
    for (int i = 0; i < 12; ++i) {
        ids.append(u"c%1"_s.arg(i));
        // i % 4 == 1 holds for i = 1, 5 and 9, so 3 customers are refused and 9 accepted. hold()
        // keeps each answer back until releaseHeld().
        window.server.enqueue(
            (i % 4 == 1 ? refused(u"客户已在公海中"_s) : ok(QJsonObject{})).hold());
    }
    auto* dialog = new CustomerBatchOperationDialog(*window.context, ids, &window.window);
    dialog->show();
    QSignalSpy completed(dialog, &CustomerBatchOperationDialog::completed);
    dialog->chooseOperation(BatchOperation::Pool);
    QCOMPARE(dialog->descriptionLabel()->text(),
             u"将把已选择的 12 位客户转入公海，后续可由具备权限的员工认领。"_s);
    press(dialog->confirmButton());
    qsizetype answered = 0;
    // Requests arrive in rounds: 5 after the first release point, then 10, then 12. Each held
    // round is released only after checking that no extra request came.
    while (answered < ids.size()) {
        QTRY_COMPARE(window.server.requests().size(), std::min<qsizetype>(answered + 5, 12));
        QTest::qWait(150);  // no sixth request comes while five wait
        QCOMPARE(window.server.requests().size(), std::min<qsizetype>(answered + 5, 12));
        answered = window.server.requests().size();
        window.server.releaseHeld();
    }
    QTRY_COMPARE(completed.size(), 1);
    QCOMPARE(lastToast(&window.window), u"已转入公海 9 位客户，3 位操作失败"_s);
    QStringList paths;
    for (const testing::RecordedRequest& request : window.server.requests())
        paths.append(request.path());
    // The paths are sorted so that c0's request comes first whatever order they arrived in; a pool
    // move posts to each customer's abandon path.
    paths.sort();
    QCOMPARE(paths.size(), 12);
    QVERIFY(paths.first().endsWith(u"/customers/c0/abandon"_s));
}

void CustomerDialogsTest::batchControlsAreNamed() {
    ScriptedWindow window(kAllBatchCodes);
    auto* dialog = new CustomerBatchOperationDialog(*window.context, {u"a"_s}, &window.window);
    dialog->resize(560, 480);
    dialog->show();
    // The accessibility check runs on the empty choice and on each operation that shows extra
    // inputs.
    for (BatchOperation operation :
         {BatchOperation::None, BatchOperation::Assign, BatchOperation::Store}) {
        dialog->chooseOperation(operation);
        VERIFY_ACCESSIBLE(dialog);
    }
}

void CustomerDialogsTest::followUpSendsAndUpdatesTheRecord() {
    ScriptedWindow window({u"customer.follow_up"_s});
    CustomerStore& store = window.context->store<CustomerStore>();
    // The record starts with two follow-ups and a next_action in custom_fields, which the form
    // uses to prefill its content.
    CustomerRecord customer =
        normalizeCustomer({{u"customer_id"_s, u"c1"_s},
                           {u"customer_name"_s, u"王子涵"_s},
                           {u"follow_up_count"_s, 2},
                           {u"custom_fields"_s, QJsonObject{{u"next_action"_s, u"确认人数"_s}}}});
    store.save(customer);
    window.server.enqueue(ok(QJsonObject{{u"follow_up_id"_s, u"f1"_s},
                                         {u"content"_s, u"已成交意向：确认人数，下周签约"_s},
                                         {u"next_follow_date"_s, u"2030-01-02 09:30:00"_s},
                                         {u"created_at"_s, u"2026-03-15 10:00:00"_s}}));
    int saved = 0;
    CustomerFollowUpForm* form =
        openCustomerFollowUp(*window.context, &window.window, customer, [&saved] { ++saved; });
    QVERIFY(form);
    QCOMPARE(form->form()->value(u"content"_s).toString(), u"确认人数"_s);
    // The contact method defaults to phone before being changed.
    QCOMPARE(form->form()->value(u"method"_s).toString(), u"电话"_s);
    form->form()->setValue(u"method"_s, u"微信"_s);
    form->form()->setValue(u"result"_s, u"已成交意向"_s);
    form->form()->setValue(u"content"_s, u"确认人数，下周签约"_s);
    // Date and time are entered separately; the request joins them with ":00" seconds into one
    // next_follow_date.
    form->nextDateInput()->setValue(u"2030-01-02"_s);
    form->nextTimeInput()->setValue(u"09:30"_s);
    press(form->saveButton());
    QTRY_COMPARE(saved, 1);
    const testing::RecordedRequest& request = window.server.requests().first();
    QCOMPARE(request.path(), u"/api/customers/c1/follow-ups"_s);
    // The result is not sent as its own field: it prefixes the content with a full-width colon.
    // The method is sent as "type".
    QCOMPARE(QJsonDocument::fromJson(request.body).object(),
             (QJsonObject{{u"content"_s, u"已成交意向：确认人数，下周签约"_s},
                          {u"type"_s, u"微信"_s},
                          {u"next_follow_date"_s, u"2030-01-02 09:30:00"_s}}));
    // The store record is updated from the answer. The count goes from 2 to 3, the new follow-up
    // comes first, the last follow-up time comes from created_at, and the next action comes from
    // the next date.
    const CustomerRecord updated = *store.find(u"c1"_s);
    QCOMPARE(updated.followUpCount, 3);
    QCOMPARE(updated.followUps.first().toObject().value(u"follow_up_id"_s).toString(), u"f1"_s);
    QCOMPARE(updated.lastFollowUpAt, u"2026-03-15 10:00:00"_s);
    QCOMPARE(updated.nextAction, u"下次跟进：2030-01-02 09:30:00"_s);
    QCOMPARE(lastToast(&window.window), u"王子涵 的跟进记录已保存"_s);
}

void CustomerDialogsTest::followUpNeedsContentAndPermission() {
    ScriptedWindow refusedWindow({u"customer.view"_s});
    const CustomerRecord customer =
        normalizeCustomer({{u"customer_id"_s, u"c1"_s}, {u"customer_name"_s, u"王子涵"_s}});
    // Without the follow-up code, no form opens and a permission toast appears.
    QVERIFY(!openCustomerFollowUp(*refusedWindow.context, &refusedWindow.window, customer, {}));
    QCOMPARE(lastToast(&refusedWindow.window), u"当前账号暂无跟进客户权限"_s);

    ScriptedWindow window({u"customer.follow_up"_s});
    // This refusal is consumed only by the second save; the first save is stopped locally.
    window.server.enqueue(refused(u"客户已删除"_s));
    CustomerFollowUpForm* form =
        openCustomerFollowUp(*window.context, &window.window, customer, {});
    QVERIFY(form);
    QCOMPARE(CustomerFollowUpForm::titleFor(customer), u"王子涵 · 快速跟进"_s);
    // Saving with empty content shows a toast and sends nothing.
    press(form->saveButton());
    QTRY_COMPARE(lastToast(&window.window), u"请输入跟进内容"_s);
    QVERIFY(window.server.requests().isEmpty());
    form->form()->setValue(u"content"_s, u"  回访"_s);
    // The leading spaces are trimmed. With no result chosen, a default continue-following prefix
    // is added, and no next date means the field is left out.
    QCOMPARE(form->requestBody().value(u"content"_s).toString(), u"继续跟进：回访"_s);
    QVERIFY(!form->requestBody().contains(u"next_follow_date"_s));
    press(form->saveButton());
    // The service's refusal message is shown as the toast.
    QTRY_COMPARE(lastToast(&window.window), u"客户已删除"_s);
}

void CustomerDialogsTest::importsUtf8AndGb18030Files_data() {
    QTest::addColumn<QString>("encoding");
    QTest::newRow("UTF-8 with BOM") << u"UTF-8"_s;
    QTest::newRow("GB18030") << u"GB18030"_s;
}

void CustomerDialogsTest::importsUtf8AndGb18030Files() {
    QFETCH(QString, encoding);
    // The real service is started once and kept for both encodings.
    if (!service_) {
        service_ = std::make_unique<testing::RunningService>();
        QVERIFY(service_->started());
    }
    CustomerWindows windows(service_->apiBase());
    QVERIFY(windows.login(u"admin"_s));
    core::WindowContext& main = windows.main();
    CustomerStore& store = main.store<CustomerStore>();
    QVERIFY(!testing::finish(store.loadOwners()).failed);
    QVERIFY(!testing::finish(store.loadReferences()).failed);
    // The seed must provide at least five owners and exactly five stores.
    QVERIFY(store.owners().size() >= 5);
    QCOMPARE(store.stores().size(), 5);

    // The suffix keeps each row's imports apart. The keyword search at the end then counts only
    // this row's names, 2 of the 3 lines.
    const QString suffix = encoding == u"UTF-8"_s ? u"甲"_s : u"乙"_s;
    // The third line's phone has five digits and is skipped. The second line carries a 15-digit
    // identity number and is imported, which gives 2 imported, 1 skipped and 0 failed.
    const QString csv =
        u"客户姓名,手机号,身份证号,标签\r\n"
        "导入%1一,13800001001,,高意向\r\n"
        "导入%1二,13800001002,110105491231002,\r\n"
        "导入%1三,12345,,\r\n"_s.arg(suffix);
    QByteArray bytes;
    if (encoding == u"UTF-8"_s) {
        // The three bytes are the UTF-8 byte order mark, put before the encoded text.
        bytes = "\xEF\xBB\xBF" + csv.toUtf8();
    } else {
        QStringEncoder encoder("GB18030");
        bytes = encoder.encode(csv);
    }
    // The upper-case .CSV extension must be accepted as well.
    const QString path = windows.dir.filePath(u"客户.CSV"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QWidget page;
    page.resize(900, 700);
    page.show();
    int imported = 0;
    CustomerImportForm* form = openCustomerImport(main, &page, [&imported] { ++imported; });
    QVERIFY(form);
    // The store input opens on the first loaded store.
    QCOMPARE(form->storeInput()->value(), store.stores().first().value);
    form->ownerInput()->setValue(store.owners().first().id);
    // The chooser is replaced, so pressing the button returns the file without a dialog.
    form->setFileChooser([path](QWidget*) { return path; });
    const quint64 revision = store.listRevision();
    // Choosing the file starts the import directly; imported counts the finish callback.
    press(form->chooseButton());
    QTRY_COMPARE(imported, 1);
    QCOMPARE(lastToast(&page), u"客户导入完成：成功 2 位，跳过 1 位，失败 0 位"_s);
    QVERIFY(store.listRevision() > revision);
    CustomerListQuery query;
    query.filters.keyword = u"导入"_s + suffix;
    // Today's date in Shanghai is passed to the page query.
    const auto found = testing::finish(store.queryPage(query, core::todayInShanghai()));
    QCOMPARE(found.value->total, 2);
}

void CustomerDialogsTest::importChecksOwnerStoreAndFile() {
    ScriptedWindow refusedWindow({u"customer.view"_s});
    // Without the import code, no form opens and a permission toast appears.
    QVERIFY(!openCustomerImport(*refusedWindow.context, &refusedWindow.window, {}));
    QCOMPARE(lastToast(&refusedWindow.window), u"当前账号暂无导入客户权限"_s);

    ScriptedWindow window({u"customer.import"_s});
    CustomerImportForm* form = openCustomerImport(*window.context, &window.window, {});
    QVERIFY(form);
    int asked = 0;
    QString answer;
    form->setFileChooser([&](QWidget*) {
        ++asked;
        return answer;
    });
    // Owner and store are checked before the chooser is asked, so asked stays 0 through both
    // guards.
    press(form->chooseButton());
    QTRY_COMPARE(lastToast(&window.window), u"请选择导入客户的负责人和所属门店"_s);
    form->ownerInput()->setValue(u"u-me"_s);  // the current user is always an owner choice
    QCOMPARE(form->ownerInput()->value(), u"u-me"_s);
    // allowCreate lets a store id outside the options be set, which brings up the
    // invalid-reference toast.
    form->storeInput()->setAllowCreate(true);
    form->storeInput()->setValue(u"gone"_s);
    press(form->chooseButton());
    QTRY_COMPARE(lastToast(&window.window), u"导入负责人或所属门店无效，请刷新后重试"_s);
    QCOMPARE(asked, 0);

    // The four reference requests may arrive in any order: each gets the store list.
    window.server.setDefaultResponse(
        ok(QJsonArray{QJsonObject{{u"store_id"_s, u"s1"_s}, {u"store_name"_s, u"总店"_s}}}));
    QVERIFY(!testing::finish(window.context->store<CustomerStore>().loadReferences(true)).failed);
    form->storeInput()->setValue(u"s1"_s);
    // A non-CSV file is refused after the chooser answers, so asked becomes 1.
    answer = window.folder.filePath(u"客户.xlsx"_s);
    press(form->chooseButton());
    QTRY_COMPARE(asked, 1);
    QCOMPARE(lastToast(&window.window), u"当前仅支持 CSV 文件导入"_s);
    // A CSV whose only column is phone fails the header check for a name column, before any
    // request is sent.
    answer = window.folder.filePath(u"only-phone.csv"_s);
    QFile file(answer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("phone\n13800001001\n");
    file.close();
    const qsizetype requestsBefore = window.server.requests().size();
    press(form->chooseButton());
    QTRY_COMPARE(lastToast(&window.window), u"导入文件必须包含“客户姓名、客户全名或姓名”列"_s);
    QCOMPARE(window.server.requests().size(), requestsBefore);
}

void CustomerDialogsTest::actionFormDerivesFromIdentityNumber() {
    // The clock is pinned, so the derived age is fixed and the test doesn't change with the day it
    // runs.
    core::ScopedClock clock(QDateTime(QDate(2026, 3, 15), QTime(4, 0), Qt::UTC));
    modules::ModuleActionDialog dialog(customerCreatePayload({}),
                                       modules::DialogPresentation::InWindow);
    dialog.resize(800, 700);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    ui::FormBuilder* form = dialog.form();
    // Without a birthday the age shows "-".
    QCOMPARE(form->value(u"age_display"_s).toString(), u"-"_s);
    auto* idCard = qobject_cast<QLineEdit*>(form->editor(u"id_card"_s));
    QVERIFY(idCard);
    idCard->setFocus();
    // Seventeen characters derive nothing yet.
    QTest::keyClicks(idCard, u"11010519491231002"_s);
    QCOMPARE(form->value(u"birthday"_s).toString(), QString());
    QTest::keyClicks(idCard, u"x"_s);  // the 18th character
    // The completed number fills gender, birthday and an age of 76 against the pinned clock.
    QCOMPARE(form->value(u"gender"_s).toString(), u"female"_s);
    QCOMPARE(form->value(u"birthday"_s).toString(), u"1949-12-31"_s);
    QCOMPARE(form->value(u"age_display"_s).toString(), u"76"_s);
    // An invalid number clears what the number filled.
    idCard->setText(u"110105194912310021"_s);
    QCOMPARE(form->value(u"gender"_s).toString(), QString());
    QCOMPARE(form->value(u"age_display"_s).toString(), u"-"_s);
    // A 15-digit number fills on leaving the field.
    idCard->setText(u"330102900307001"_s);
    QCOMPARE(form->value(u"birthday"_s).toString(), QString());
    // Moving focus away is what lets the shorter form be derived.
    form->editor(u"passport"_s)->setFocus();
    QTRY_COMPARE(form->value(u"birthday"_s).toString(), u"1990-03-07"_s);
    QCOMPARE(form->value(u"gender"_s).toString(), u"male"_s);
    // A birthday typed by hand ends the derived state: an invalid number keeps it.
    auto* birthday = qobject_cast<ui::DateInput*>(form->editor(u"birthday"_s));
    QVERIFY(birthday);
    birthday->setFocus();
    birthday->selectAll();
    QTest::keyClicks(birthday, u"1990-03-08"_s);
    QTest::keyClick(birthday, Qt::Key_Return);
    QCOMPARE(form->value(u"birthday"_s).toString(), u"1990-03-08"_s);
    // After the hand-typed birthday, an invalid number followed by focus in and out leaves both
    // the birthday and the earlier gender in place.
    idCard->setText(u"12345"_s);
    idCard->setFocus();
    form->editor(u"passport"_s)->setFocus();
    QTRY_VERIFY(!idCard->hasFocus());
    QCOMPARE(form->value(u"birthday"_s).toString(), u"1990-03-08"_s);
    QCOMPARE(form->value(u"gender"_s).toString(), u"male"_s);
}

void CustomerDialogsTest::actionFormGetsTheCustomerPicker() {
    // The only permission granted is customer.view.
    ScriptedWindow window({u"customer.view"_s});
    modules::ActionDialogPayload payload;
    payload.title = u"添加邀约"_s;
    modules::FormField customers;
    customers.key = u"customer_ids"_s;
    customers.label = u"客户"_s;
    customers.type = modules::FieldType::MultiSelect;
    customers.remoteSource = modules::RemoteSource::Customers;
    customers.value = QJsonArray{u"c1"_s};
    payload.fields = {customers};
    // This queued search answer lets the picker show a label for the preselected id c1.
    window.server.enqueue(ok(QJsonObject{
        {u"data"_s,
         QJsonArray{QJsonObject{{u"customer_id"_s, u"c1"_s}, {u"customer_name"_s, u"王子涵"_s}}}},
        {u"total"_s, 1}}));
    modules::ModuleActionDialog withContext(payload, modules::DialogPresentation::InPage, nullptr,
                                            window.context.get());
    auto* picker =
        qobject_cast<CustomerRemoteMultiSelect*>(withContext.form()->editor(u"customer_ids"_s));
    QVERIFY(picker);
    // The label comes from the service answer, while the form's value is still the bare id list.
    QTRY_COMPARE(picker->selectedOptions().value(0).label, u"王子涵"_s);
    QCOMPARE(withContext.values().value(u"customer_ids"_s).toArray(), QJsonArray{u"c1"_s});
    // Without a window's client there is nobody to search through.
    modules::ModuleActionDialog withoutContext(payload, modules::DialogPresentation::InPage);
    QVERIFY(!qobject_cast<CustomerRemoteMultiSelect*>(
        withoutContext.form()->editor(u"customer_ids"_s)));
}

QTEST_MAIN(CustomerDialogsTest)
#include "tst_customer_dialogs.moc"
