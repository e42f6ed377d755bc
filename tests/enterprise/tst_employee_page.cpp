// The employee page against the local service, over real HTTP: the demo administrator creates an
// employee, edits it, opens its account (which then logs in with the initial password) and
// resets its password; the form asks its organisation-change confirmation in its own window
// before anything is sent; an exported workbook imports through the preview; the detail answers
// its queries and shows the sales tasks with their progress.
#include "client/core/api/api_client.h"
#include "client/core/api/request_options.h"
#include "client/enterprise/enterprise_store.h"
#include "client/enterprise/views/employee_detail_panel.h"
#include "client/enterprise/views/employee_form.h"
#include "client/enterprise/views/employee_import_dialog.h"
#include "client/enterprise/views/employee_management_view.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/confirm_box.h"
#include "client/ui/form_builder.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/toast.h"
#include "tests/customers/customer_windows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QJsonArray>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::enterprise;

namespace {

// Runs the employee page against a real local service that initTestCase starts and logs into as
// the demo administrator through CustomerWindows. page() builds one EmployeeManagementView on
// first use, and every later slot reuses it, so the lists it has loaded and any employees created
// earlier carry over. Most checks send an action name plus JSON values through view.runAction and
// wait for the answer with testing::finish; widget checks press buttons through their accessible
// press action. Every Qt message is copied into logLines, and cleanupTestCase scans those lines
// and the client's stored file for each password collected in m_secrets.
QMutex logMutex;
// A function-local static, so the list exists before the first message arrives; every access holds
// logMutex, because a message handler can be called from any thread.
QStringList& logLines() {
    static QStringList lines;
    return lines;
}
QtMessageHandler previousHandler = nullptr;

// Records the text, then forwards it to the handler that was installed before, so console output
// stays as it was.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&logMutex);
        logLines().append(message);
    }
    // The lock has already been released here, so the previous handler never runs while logMutex
    // is held.
    if (previousHandler)
        previousHandler(type, context, message);
}

// Triggers the widget's accessible press action rather than a synthetic mouse click. QVERIFY
// inside a void helper returns only from the helper: the failure is still recorded, but the
// calling test carries on.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Returns the messages currently held by the ToastStack that belongs to anchor.
QStringList toasts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

// Logs in with a client of its own; the token, or empty when refused.
QString loginToken(const QString& apiBase, const QString& username, const QString& password) {
    // A throwaway folder and storage give the probe client its own session, so logging in here
    // leaves the administrator's client in m_windows untouched.
    QTemporaryDir folder;
    core::LocalStorage storage(folder.filePath(u"probe.json"_s));
    core::ApiClient client(core::ApiConfig::fromSettings(apiBase, QString()), &storage);
    core::RequestOptions options;
    options.method = "POST";
    options.body = core::jsonBody(QJsonObject{{u"username"_s, username},
                                              {u"password"_s, password},
                                              {u"client_type"_s, u"enterprise_desktop"_s}});
    const auto outcome = testing::finish(client.json(u"users/login"_s, std::move(options)));
    // A failed request and an answer with no body both come back as an empty token, which callers
    // treat as a refused login.
    if (outcome.failed || !outcome.value)
        return {};
    return outcome.value->toObject().value(u"token"_s).toString();
}

// The returned pointer refers into the view's current list. Tests copy the record when they need
// it across later actions that reload the list.
const Employee* byName(const EmployeeManagementView& page, const QString& name) {
    for (const Employee& e : page.employees()) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

void snapshot(QWidget& view, const QString& name, QSize size = {1368, 900}) {
    // Does nothing unless XIANYUE_SNAPSHOTS names a folder. Otherwise it shows the widget at the
    // given size and waits 150 ms so layout and painting settle, then grabs the whole top-level
    // window.
    if (const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS"); !folder.isEmpty()) {
        view.resize(size);
        view.show();
        QTest::qWait(150);
        view.window()->grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
    }
}

}  // namespace

class EmployeePageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pageListsTheDemoEmployees();
    void adminCreatesEditsAndGivesAnAccount();
    void passwordResetIsCheckedBeforeSending_data();
    void passwordResetIsCheckedBeforeSending();
    void formConfirmsOrganisationChangesBeforeSending();
    void formFillsFromTheIdentityNumber();
    void exportedWorkbookImportsThroughThePreview();
    void importWaitsForACleanPreview();
    void detailAnswersItsQueries();
    void detailShowsTaskProgress();

private:
    EmployeeManagementView& page();

    // The local service all HTTP requests go to; started in initTestCase.
    std::unique_ptr<testing::RunningService> m_service;
    // Holds the administrator's logged-in client and the folder where that client stores its file.
    std::unique_ptr<CustomerWindows> m_windows;
    // Built lazily by page(); reset in cleanupTestCase before the message handler is restored.
    std::unique_ptr<EmployeeManagementView> m_page;
    // Every password handed out or chosen during the run; cleanupTestCase checks each one.
    QStringList m_secrets;
};

void EmployeePageTest::initTestCase() {
    // Installed first, so messages from service start-up and the administrator's login are
    // captured as well.
    previousHandler = qInstallMessageHandler(recordMessage);
    registerEmployeeFormBehaviour();
    m_service = std::make_unique<testing::RunningService>();
    // If the service does not start, initTestCase fails and Qt Test runs none of the test slots.
    QVERIFY(m_service->started());
    m_windows = std::make_unique<CustomerWindows>(m_service->apiBase());
    QVERIFY(m_windows->login(u"admin"_s));
}

void EmployeePageTest::cleanupTestCase() {
    // No password handed out or chosen here is in any log line or in the client's stored file.
    QFile stored(m_windows->dir.filePath(u"storage.json"_s));
    // A stored file that cannot be opened is read as empty text.
    const QString storedText =
        stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()) : QString();
    // Holding the mutex during the scan stops the handler from appending lines while they are
    // being read.
    QMutexLocker lock(&logMutex);
    for (const QString& secret : std::as_const(m_secrets)) {
        // Each recorded password must be non-empty, so an account opened without a password is
        // reported here.
        QVERIFY(!secret.isEmpty());
        QVERIFY(!storedText.contains(secret));
        for (const QString& line : std::as_const(logLines()))
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
    // The page is destroyed while recordMessage is still installed, so messages from its teardown
    // are scanned too.
    m_page.reset();
    qInstallMessageHandler(previousHandler);
}

EmployeeManagementView& EmployeePageTest::page() {
    // Created on first use, after initTestCase has logged in, as a child of the administrator's
    // main window.
    if (!m_page) {
        m_page = std::make_unique<EmployeeManagementView>(m_windows->main());
        m_page->resize(1368, 900);
    }
    return *m_page;
}

void EmployeePageTest::pageListsTheDemoEmployees() {
    EmployeeManagementView& view = page();
    // QTRY waits for the page's asynchronous first load to bring in the demo employees.
    QTRY_VERIFY(byName(view, u"林望舒"_s));
    QVERIFY(!view.choices().departments.isEmpty());
    QVERIFY(!view.choices().stores.isEmpty());
    // The root account offers no account switch, and its administrator and delete entries are
    // disabled; a demo employee without account offers "开通账号" and no password reset.
    const Employee* root = byName(view, u"林望舒"_s);
    QVERIFY(root->isRoot);
    const Employee* guide = byName(view, u"陆清和"_s);
    QVERIFY(guide && guide->userId.isEmpty());
    // For an employee without an account, the first "more" entry is the one that opens an account.
    QCOMPARE(moreMenuEntries(view.rights(), *guide).first().key, u"open-account"_s);
    // The row index comes from pointer arithmetic against the start of employees(), which is valid
    // because byName returns a pointer into that same list.
    view.openMoreMenu(int(root - view.employees().constData()));
    QTRY_VERIFY(view.moreMenu());
    QStringList entries;
    for (QAction* action : view.moreMenu()->actions()) {
        if (!action->isSeparator())
            entries.append(action->text() + (action->isEnabled() ? QString() : u"(禁用)"_s));
    }
    QCOMPARE(entries, (QStringList{u"重置密码"_s, u"解除管理员(禁用)"_s, u"删除员工(禁用)"_s}));
    view.moreMenu()->close();
    snapshot(view, u"employee-page"_s);
}

void EmployeePageTest::adminCreatesEditsAndGivesAnAccount() {
    EmployeeManagementView& view = page();
    QTRY_VERIFY(!view.employees().isEmpty());
    const QString department = view.choices().departments.first().id;
    const QString store = view.choices().stores.first().id;
    QString staffRole;
    // Takes the role whose name contains the staff word (the last match wins); if none matches, it
    // falls back to the last role offered.
    for (const NamedOption& role : view.choices().roles) {
        if (role.name == u"员工"_s || role.name.contains(u"员工"_s))
            staffRole = role.id;
    }
    if (staffRole.isEmpty())
        staffRole = view.choices().roles.last().id;
    // The name has surrounding spaces and store_ids is empty. byName later finds the trimmed name,
    // and the primary store appears among the stores.
    const QJsonObject values{
        {u"name"_s, u"  江映雪 "_s},      {u"gender"_s, QString()},
        {u"phone"_s, u"13911112222"_s},   {u"id_card"_s, u"330102199205060028"_s},
        {u"department_id"_s, department}, {u"store_ids"_s, QJsonArray{}},
        {u"primary_store_id"_s, store},   {u"role_id"_s, staffRole},
        {u"status"_s, u"probation"_s}};
    // Gender is still empty: the form refuses before sending.
    auto refused = testing::finish(view.runAction(u"保存员工"_s, values, std::nullopt));
    QVERIFY(refused.value);
    QCOMPARE(refused.value->message, u"请选择性别"_s);
    QJsonObject complete = values;
    complete.insert(u"gender"_s, u"female"_s);
    // Passing no employee id makes "保存员工" create the employee; passing an id, as below, updates
    // it.
    auto created = testing::finish(view.runAction(u"保存员工"_s, complete, std::nullopt));
    QVERIFY(created.value && created.value->success);
    QCOMPARE(created.value->message, u"员工创建成功"_s);
    view.frame()->filterBar();
    QTRY_VERIFY(byName(view, u"江映雪"_s));
    // Copied, because the list behind byName is reloaded by the later actions.
    const Employee createdEmployee = *byName(view, u"江映雪"_s);
    // The identity number filled the birthday; the primary store joined the stores.
    QCOMPARE(createdEmployee.birthday.left(10), u"1992-05-06"_s);
    QVERIFY(storeMembership(createdEmployee).contains(store));
    QCOMPARE(employeeStatusCode(createdEmployee), u"probation"_s);

    QJsonObject edited = complete;
    edited.insert(u"phone"_s, u"13911113333"_s);
    auto updated = testing::finish(view.runAction(u"保存员工"_s, edited, createdEmployee.id));
    QVERIFY(updated.value && updated.value->success);
    QCOMPARE(updated.value->message, u"员工信息更新成功"_s);
    QTRY_COMPARE(byName(view, u"江映雪"_s)->phone, u"13911113333"_s);

    // The account opened for it logs in with its initial password.
    EnterpriseStore& store_ = m_windows->main().store<EnterpriseStore>();
    // Opening the account goes through the store directly rather than through runAction.
    const auto opened = testing::finish(store_.openAccount(createdEmployee.id));
    QVERIFY2(opened.value, qPrintable(opened.message));
    const OpenedAccount account = *opened.value;
    // Recorded before the next assertion, so cleanupTestCase still checks the password if this
    // test fails later on.
    m_secrets.append(account.password);
    QCOMPARE(account.status, u"active"_s);
    QVERIFY(!loginToken(m_service->apiBase(), account.username, account.password).isEmpty());
    view.reload();
    // QTRY waits for the reload to bring in the account's new status.
    QTRY_COMPARE(accountStatusCode(*byName(view, u"江映雪"_s)), u"active"_s);
    const Employee withAccount = *byName(view, u"江映雪"_s);
    QCOMPARE(withAccount.username, account.username);
    // Opening it twice is refused by the service.
    QVERIFY(testing::finish(store_.openAccount(createdEmployee.id)).failed);

    // Its password is reset; the old one no longer logs in.
    const QString chosen = u"Xy7newPass"_s;
    m_secrets.append(chosen);
    auto reset = testing::finish(view.runAction(
        u"重置员工密码"_s,
        QJsonObject{{u"new_password"_s, chosen}, {u"confirm_password"_s, chosen}}, withAccount.id));
    QVERIFY(reset.value && reset.value->success);
    QCOMPARE(reset.value->message, u"密码已重置"_s);
    // Both logins use a separate probe client, so the administrator's session stays logged in
    // throughout.
    QVERIFY(loginToken(m_service->apiBase(), account.username, account.password).isEmpty());
    QVERIFY(!loginToken(m_service->apiBase(), account.username, chosen).isEmpty());
}

void EmployeePageTest::passwordResetIsCheckedBeforeSending_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    // The first two rows are refused by the form itself; the third passes the form and is refused
    // by the service with its own message.
    QTest::newRow("seven characters") << u"Abcde12"_s << u"Abcde12"_s << u"新密码至少需要 8 位"_s;
    QTest::newRow("entries differ")
        << u"Abcdef123"_s << u"Abcdef124"_s << u"两次输入的密码不一致"_s;
    // The service enforces the rest of the rule.
    QTest::newRow("no capitals") << u"abcdef123"_s << u"abcdef123"_s
                                 << u"新密码需为 8-72 位，并包含大小写字母和数字"_s;
}

void EmployeePageTest::passwordResetIsCheckedBeforeSending() {
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    EmployeeManagementView& view = page();
    QTRY_VERIFY(byName(view, u"许知夏"_s));
    const Employee staff = *byName(view, u"许知夏"_s);
    auto answer = testing::finish(view.runAction(
        u"重置员工密码"_s,
        QJsonObject{{u"new_password"_s, password}, {u"confirm_password"_s, confirmation}},
        staff.id));
    // Each row must produce an unsuccessful answer that carries the expected message.
    QVERIFY(answer.value && !answer.value->success);
    QCOMPARE(answer.value->message, message);
    // After every refused reset, the demo account "staff" still logs in with the demo password, so
    // no refused request changed it.
    QVERIFY(!loginToken(m_service->apiBase(), u"staff"_s, testing::kDemoPassword).isEmpty());
}

void EmployeePageTest::formConfirmsOrganisationChangesBeforeSending() {
    // A hand-built employee and choices, so this test does not depend on the service: it has a
    // department, two stores, and s1 as the primary store.
    Employee employee;
    employee.id = u"e1"_s;
    employee.name = u"许知夏"_s;
    employee.gender = u"female"_s;
    employee.phone = u"13957100003"_s;
    employee.departmentId = u"d1"_s;
    employee.storeIds = {u"s1"_s, u"s2"_s};
    employee.primaryStoreId = u"s1"_s;
    employee.roleId = u"r1"_s;
    EmployeeFormChoices choices;
    choices.departments = {{u"d1"_s, u"销售部"_s, {}}, {u"d2"_s, u"计调部"_s, {}}};
    choices.stores = {
        {u"s1"_s, u"总店"_s, {}}, {u"s2"_s, u"滨江店"_s, {}}, {u"s3"_s, u"萧山店"_s, {}}};
    choices.roles = {{u"r1"_s, u"员工"_s, {}}};
    const modules::ActionDialogPayload payload =
        employeeFormPayload({employee, true, false}, choices);
    QWidget window;
    window.resize(980, 840);
    auto* dialog =
        new modules::ModuleActionDialog(payload, modules::DialogPresentation::InWindow, &window);
    dialog->resize(980, 840);
    window.show();
    QSignalSpy submitted(dialog, &modules::ModuleActionDialog::submitted);
    // The label that shows the save-scope text, which the form updates as values change.
    auto* scope = dialog->findChild<QLabel*>(u"employeeScopeLines"_s);
    QVERIFY(scope);

    // Only the phone: no confirmation, and the box says the organisation stays.
    dialog->form()->setValue(u"phone"_s, u"13957100099"_s);
    QCOMPARE(scope->text(),
             u"本次仅保存基础资料、账号或角色信息，不调整部门归属和门店成员关系。"_s);
    press(dialog->primaryButton());
    // With no organisation change, the primary button submits straight away and no ConfirmBox is
    // created.
    QTRY_COMPARE(submitted.count(), 1);
    QVERIFY(!window.findChild<ui::ConfirmBox*>());

    // Deselecting the primary store makes the next one primary; the change is confirmed first.
    dialog->form()->setValue(u"department_id"_s, u"d2"_s);
    // s1 leaves the selection, so the primary store moves to s2, the first store still chosen.
    dialog->form()->setValue(u"store_ids"_s, QStringList{u"s2"_s, u"s3"_s});
    QCOMPARE(dialog->form()->value(u"primary_store_id"_s).toString(), u"s2"_s);
    // The order is department, stores joined, stores left, then primary store.
    const QStringList lines = {u"部门归属：销售部 -> 计调部"_s, u"加入门店：萧山店"_s,
                               u"移出门店：总店"_s, u"主门店：总店 -> 滨江店"_s};
    QCOMPARE(scope->text(), lines.join(u'\n'));
    snapshot(window, u"employee-form-window"_s, {980, 840});
    // This time the press opens the confirmation instead of submitting.
    press(dialog->primaryButton());
    ui::ConfirmBox* box = nullptr;
    QTRY_VERIFY((box = window.findChild<ui::ConfirmBox*>()));
    QVERIFY(box->findChild<QLabel*>() != nullptr);
    QCOMPARE(box->cancelButton()->text(), u"返回修改"_s);
    QCOMPARE(box->confirmButton()->text(), u"确认保存"_s);
    // Cancelling closes the box without sending anything, so the count stays at one.
    press(box->cancelButton());
    QTRY_VERIFY(!window.findChild<ui::ConfirmBox*>());
    QCOMPARE(submitted.count(), 1);
    press(dialog->primaryButton());
    // The box opens again on the next press, and confirming it submits.
    QTRY_VERIFY((box = window.findChild<ui::ConfirmBox*>()) && box->isVisible());
    press(box->confirmButton());
    QTRY_COMPARE(submitted.count(), 2);
    // The first argument of the submitted signal is the JSON payload, which carries the new
    // department.
    const QJsonObject sent = submitted.last().first().toJsonObject();
    QCOMPARE(sent.value(u"department_id"_s).toString(), u"d2"_s);
}

void EmployeePageTest::formFillsFromTheIdentityNumber() {
    EmployeeFormChoices choices;
    choices.departments = {{u"d1"_s, u"销售部"_s, {}}};
    choices.stores = {{u"s1"_s, u"总店"_s, {}}};
    choices.roles = {{u"r1"_s, u"员工"_s, {}}};
    // An empty employee makes this the add form, as its title shows.
    const modules::ActionDialogPayload payload = employeeFormPayload({}, choices);
    QCOMPARE(payload.title, u"添加员工"_s);
    QWidget window;
    auto* dialog =
        new modules::ModuleActionDialog(payload, modules::DialogPresentation::InWindow, &window);
    window.show();
    QWidget* idCard = dialog->form()->editor(u"id_card"_s);
    QVERIFY(idCard);
    idCard->setFocus();
    // Typed with a lower-case x, which the form stores upper-cased.
    QTest::keyClicks(idCard, u"11010119491231002x"_s);
    // Leaving the field fills what it can.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    // A synthetic focus-out event sent straight to the editor; the fill runs when focus leaves the
    // field.
    QApplication::sendEvent(idCard, &leave);
    QTRY_COMPARE(dialog->form()->value(u"birthday"_s).toString(), u"1949-12-31"_s);
    // The 17th character is 2, an even digit, so the gender becomes female.
    QCOMPARE(dialog->form()->value(u"gender"_s).toString(), u"female"_s);
    QCOMPARE(dialog->form()->value(u"id_card"_s).toString(), u"11010119491231002X"_s);
    // The missing fields are named before anything is sent.
    QSignalSpy submitted(dialog, &modules::ModuleActionDialog::submitted);
    // Name, phone, department, role and primary store are all still empty: a toast names them and
    // nothing is submitted.
    press(dialog->primaryButton());
    QTRY_VERIFY(toasts(dialog).contains(u"请完整填写员工姓名、手机号、部门、角色和主门店"_s));
    QCOMPARE(submitted.count(), 0);
}

void EmployeePageTest::exportedWorkbookImportsThroughThePreview() {
    EnterpriseStore& store = m_windows->main().store<EnterpriseStore>();
    EmployeeQuery filters;
    // The export is limited to the first department offered.
    filters.departmentId = page().choices().departments.first().id;
    const auto exported = testing::finish(store.exportEmployees(filters));
    QVERIFY2(exported.value && !exported.value->isEmpty(), qPrintable(exported.message));
    // The exported bytes are uploaded again under an upper-case .XLSX name, which isImportFileName
    // accepts.
    const ImportUpload upload{u"员工列表.XLSX"_s, *exported.value, QString()};
    const auto preview = testing::finish(store.previewImport(upload));
    QVERIFY2(preview.value, qPrintable(preview.message));
    QVERIFY(preview.value->value(u"total"_s).toInt() > 0);
    QCOMPARE(preview.value->value(u"errors"_s).toInt(), 0);
    const auto imported = testing::finish(store.runImport(upload));
    QVERIFY2(imported.value, qPrintable(imported.message));
    // The import must bring in exactly as many rows as the preview counted.
    QCOMPARE(imported.value->value(u"imported"_s).toInt(),
             preview.value->value(u"total"_s).toInt());
}

void EmployeePageTest::importWaitsForACleanPreview() {
    // The extension check ignores case and refuses .xls.
    QCOMPARE(isImportFileName(u"staff.XLSX"_s), true);
    QCOMPARE(isImportFileName(u"staff.xls"_s), false);
    // Captured by reference, so the fake preview reports an error for the first file and none for
    // the second.
    int errors = 1;
    EmployeeImportForm form(
        false, {{u"s1"_s, u"总店"_s, {}}}, u"s1"_s,
        [&errors](QString action, ImportUpload) -> QCoro::Task<ImportOutcome> {
            ImportOutcome outcome;
            outcome.ok = true;
            if (action == u"preview"_s) {
                outcome.preview = {
                    {u"total"_s, 2},
                    {u"valid"_s, 2 - errors},
                    {u"errors"_s, errors},
                    {u"rows"_s,
                     QJsonArray{QJsonObject{
                         {u"row"_s, 2},
                         {u"name"_s, u"甲"_s},
                         {u"valid"_s, errors == 0},
                         {u"errors"_s, errors ? QJsonArray{u"手机号不能为空"_s} : QJsonArray{}}}}},
                    {u"issues"_s, QJsonArray{}}};
            } else {
                outcome.imported = 2;
            }
            co_return outcome;
        });
    form.show();
    // Import stays disabled until a file is chosen; once one is chosen it is enabled even before
    // any preview has run.
    QVERIFY(!form.importButton()->isEnabled());
    form.setFile(u"a.xlsx"_s, QByteArray("x"));
    QVERIFY(form.importButton()->isEnabled());
    press(form.previewButton());
    // 2 rows in total minus 1 error gives the 1 valid row shown.
    QTRY_COMPARE(form.resultLabel()->text(), u"预校验：共 2 行，有效 1 行，错误 1 行"_s);
    // A preview that found errors disables import again.
    QVERIFY(!form.importButton()->isEnabled());
    // Column 4 of the rows table holds the row's errors.
    QCOMPARE(form.rowsTable()->item(0, 4)->text(), u"手机号不能为空"_s);
    // A new file clears the preview and the gate opens again; its clean preview lets it import.
    errors = 0;
    // Choosing a new file clears the old preview, so import is enabled again.
    form.setFile(u"b.xlsx"_s, QByteArray("y"));
    QVERIFY(form.importButton()->isEnabled());
    QSignalSpy done(&form, &EmployeeImportForm::imported);
    press(form.importButton());
    QTRY_COMPARE(done.count(), 1);
    // The imported signal carries the completion message with the imported count.
    QCOMPARE(done.first().first().toString(), u"员工导入完成，共 2 条"_s);
}

void EmployeePageTest::detailAnswersItsQueries() {
    EmployeeManagementView& view = page();
    QTRY_VERIFY(byName(view, u"许知夏"_s));
    const Employee staff = *byName(view, u"许知夏"_s);
    // Sales detail, first page of 10 rows, with a date range wide enough to include the demo
    // orders.
    const QJsonObject values{{u"kind"_s, u"sales"_s},
                             {u"page"_s, 1},
                             {u"pageSize"_s, 10},
                             {u"startDate"_s, u"2020-01-01"_s},
                             {u"endDate"_s, u"2030-12-31"_s}};
    auto sales = testing::finish(view.runAction(u"查询员工明细"_s, values, staff.id));
    QVERIFY(sales.value && sales.value->success);
    const QJsonObject data = sales.value->extra.value(u"data"_s).toObject();
    const QJsonArray summary = data.value(u"summary"_s).toArray();
    QCOMPARE(summary.size(), 3);
    QCOMPARE(summary.first().toObject().value(u"label"_s).toString(), u"订单数"_s);
    // The summary values are text, so the order count is parsed before it is compared with the
    // numeric total.
    const int orders = summary.first().toObject().value(u"value"_s).toString().toInt();
    QCOMPARE(qint64(data.value(u"total"_s).toDouble()), qint64(orders));
    // A page never holds more rows than pageSize.
    QVERIFY(data.value(u"rows"_s).toArray().size() <= 10);
    // An employee without account has no customers: zeros without a request.
    const Employee guide = *byName(view, u"陆清和"_s);
    QJsonObject followUp = values;
    followUp.insert(u"kind"_s, u"followup"_s);
    auto none = testing::finish(view.runAction(u"查询员工明细"_s, followUp, guide.id));
    QVERIFY(none.value && none.value->success);
    const QJsonObject empty = none.value->extra.value(u"data"_s).toObject();
    QCOMPARE(empty.value(u"rows"_s).toArray().size(), 0);
    for (const QJsonValue item : empty.value(u"summary"_s).toArray())
        QCOMPARE(item.toObject().value(u"value"_s).toString(), u"0"_s);
    QJsonObject wrong = values;
    // A page size of 30 is refused, while 10 above is accepted.
    wrong.insert(u"pageSize"_s, 30);
    auto refused = testing::finish(view.runAction(u"查询员工明细"_s, wrong, staff.id));
    QVERIFY(refused.value && !refused.value->success);
    QCOMPARE(refused.value->message, u"无效的分页参数"_s);
    auto unknown = testing::finish(view.runAction(u"别的操作"_s, values, staff.id));
    // An action name the page does not handle still gets an answer, and that answer carries a
    // refusal message.
    QCOMPARE(unknown.value->message, u"不支持的员工窗口操作"_s);
}

void EmployeePageTest::detailShowsTaskProgress() {
    EmployeeManagementView& view = page();
    QTRY_VERIFY(byName(view, u"许知夏"_s));
    const Employee staff = *byName(view, u"许知夏"_s);
    // The detail panel is built directly on the shared view, using the employee's data and the
    // view's rights.
    EmployeeDetailPanel panel(view, staff, view.rights(), {});
    panel.resize(820, 640);
    panel.show();
    // The seeded amount task and the order-count task of one product both get their progress.
    QTRY_COMPARE(panel.tasks().size(), 2);
    // Every task's progress must have been fetched without a failure.
    for (const TaskProgress& progress : panel.progress())
        QVERIFY(!progress.failure);
    QVERIFY(panel.salesTable() && panel.followUpTable());
    // Switches to the last tab before the optional snapshot.
    panel.tabs()->setCurrentIndex(panel.tabs()->count() - 1);
    snapshot(panel, u"employee-detail-tasks"_s, {820, 640});

    // A task saved with an order-count target but no product is refused.
    const QJsonObject noProduct{{u"task_name"_s, u"新线路"_s},
                                {u"target_type"_s, u"product_order_count"_s},
                                {u"target_value"_s, 3},
                                {u"start_date"_s, u"2026-12-01"_s},
                                {u"end_date"_s, u"2026-12-31"_s}};
    // Refused before sending, because an order-count target needs a product.
    auto refused = testing::finish(view.runAction(u"保存销售任务"_s, noProduct, staff.id));
    QVERIFY(refused.value && !refused.value->success);
    QCOMPARE(refused.value->message, u"请选择指定线路"_s);
    const QJsonObject amount{{u"task_name"_s, u"年末冲刺"_s},
                             {u"target_type"_s, u"amount"_s},
                             {u"target_value"_s, 8000},
                             {u"start_date"_s, u"2026-12-01"_s},
                             {u"end_date"_s, u"2026-12-31"_s}};
    auto saved = testing::finish(view.runAction(u"保存销售任务"_s, amount, staff.id));
    QVERIFY(saved.value && saved.value->success);
    QCOMPARE(saved.value->message, u"销售任务发布成功"_s);
    // The panel does not refresh on its own, so the tasks are reloaded to see the new one.
    panel.loadTasks();
    QTRY_COMPARE(panel.tasks().size(), 3);
    QString added;
    // The new task's id is found by its name so it can be deleted.
    for (const SalesTask& task : panel.tasks()) {
        if (task.name == u"年末冲刺"_s)
            added = task.id;
    }
    auto removed = testing::finish(
        view.runAction(u"删除销售任务"_s, QJsonObject{{u"task_id"_s, added}}, staff.id));
    QVERIFY(removed.value && removed.value->success);
    panel.loadTasks();
    // After the delete only the two seeded tasks remain, as at the start of this test.
    QTRY_COMPARE(panel.tasks().size(), 2);
}

QTEST_MAIN(EmployeePageTest)
#include "tst_employee_page.moc"
