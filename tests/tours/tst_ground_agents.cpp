// The supplier register: the form's checks, what a save sends back, the account synchronisation
// against the local service (with its 503 switch), and the form window saving through the main
// window of the running program.

#include "client/app/root/app_root.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/ground_agents/ground_agent_form.h"
#include "client/tours/ground_agents/ground_agent_management_view.h"
#include "client/tours/ground_agents/ground_agent_record.h"
#include "client/tours/ground_agents/ground_agent_store.h"
#include "client/tours/ground_agents/ground_agent_windows.h"
#include "client/tours/ground_agents/ground_agents_install.h"
#include "client/ui/data_table.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/toast.h"
#include "host/host.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/service_context.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"
#include "tests/app/shell/host_fixture.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using tours::ground_agents::BankAccount;
using tours::ground_agents::GroundAgent;
using tours::ground_agents::GroundAgentStore;

namespace {

// A supplier with its name, contact person and an eleven-digit phone filled in and no accounts, so
// each test changes only the field it is about.
GroundAgent validAgent() {
    GroundAgent agent;
    agent.name = u"测试地接社"_s;
    agent.contactPerson = u"林知远"_s;
    agent.contactPhone = u"13800001111"_s;
    return agent;
}

// A new account has no accountId and no masked number; alias, holder and bank are fixed, so only
// the number and the default flag vary between rows.
BankAccount newAccount(const QString& number, bool isDefault = false) {
    BankAccount account;
    account.alias = u"结算账户"_s;
    account.holder = u"测试地接社"_s;
    account.bankName = u"中国银行"_s;
    account.accountNo = number;
    account.isDefault = isDefault;
    return account;
}

// A saved account, shaped as the service returns it: an id and a masked number, but an empty
// account number.
BankAccount savedAccount(const QString& id, const QString& masked) {
    BankAccount account = newAccount(QString());
    account.accountId = id;
    account.maskedNo = masked;
    return account;
}

// Presses the control through its accessibility action interface, as a screen reader would,
// instead of sending a mouse click.
void pressAction(QObject* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The service in the test's own process, so that its enterprise switch can be turned.
struct ServiceBed {
    // The service's data lives in this temporary directory, which QTemporaryDir removes when the
    // bed is destroyed, so each test gets freshly seeded data.
    QTemporaryDir dir;
    std::unique_ptr<service::ServiceContext> context;
    // Declared after the context, so it is destroyed first; the server was built on the context's
    // dispatcher.
    std::unique_ptr<service::ApiServer> server;

    // Opens the context over the temporary directory, registers the modules, seeds the data, then
    // serves the dispatcher. Port 0 lets the system choose a free port. Returns false if opening
    // or listening fails.
    bool start() {
        QString error;
        context = service::ServiceContext::open({.dataDir = dir.path()}, &error);
        if (!context)
            return false;
        service::registerServiceModules(*context);
        context->seed();
        server = std::make_unique<service::ApiServer>(context->dispatcher());
        return server->listen(0, &error);
    }
    // Reads the port the server actually bound, so it is only meaningful after start() succeeded.
    QString apiBase() const { return u"http://127.0.0.1:%1/api"_s.arg(server->port()); }

    // Turns the switch the tests use to make the account calls answer 503. It sets or removes the
    // "ground_agent_bank_accounts" capability on the first enterprise record, then writes that
    // record back under its own id. Other capabilities are kept.
    void setAccountsUnavailable(bool unavailable) {
        const service::RecordStore& records = context->records();
        // value(0) on an empty list gives an empty object, so with no enterprise the update has no
        // id to go to.
        QJsonObject enterprise = records.all(service::collection_names::enterprises()).value(0);
        QJsonObject capabilities = enterprise.value(u"capabilities"_s).toObject();
        if (unavailable)
            capabilities.insert(u"ground_agent_bank_accounts"_s, u"unavailable"_s);
        else
            capabilities.remove(u"ground_agent_bank_accounts"_s);
        enterprise.insert(u"capabilities"_s, capabilities);
        records.update(service::collection_names::enterprises(),
                       enterprise.value(u"id"_s).toString(), enterprise);
    }

    // The supplier's accounts as the service keeps them.
    QJsonArray accountsOf(const QString& agentId) const {
        // A missing supplier falls back to an empty object and so gives an empty array, not an
        // error.
        return context->records()
            .find(u"ground_agents"_s, agentId)
            .value_or(QJsonObject())
            .value(u"bank_accounts"_s)
            .toArray();
    }
};

}  // namespace

// Qt Test runs each `_data` slot before the slot of the same name, once for each row it adds.
class GroundAgentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checks_data();
    void checks();
    void accountNumbersAreSentAsDigits();
    void uneditedFieldsGoBackAsReceived();
    void storeReadsEveryPage();
    void accountSync_data();
    void accountSync();
    void failedSyncNamesTheStep();
    void formWindowSavesThroughTheMainWindow();
};

// The rules in this table: a phone needs 7 to 20 digits, a plus sign is refused, and a blank phone
// gets its own message. An account number needs 8 to 32 digits once blanks and dashes are dropped.
// For example, "6217 0000-1234 5678" becomes 6217000012345678, which is why the repeated-numbers
// row clashes.
void GroundAgentsTest::checks_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("newNumbers");
    QTest::addColumn<bool>("withSavedTwin");
    QTest::addColumn<QString>("expected");
    // An empty string stands for "no problem", matching checks()'s value_or(QString()).
    const QString ok;
    QTest::newRow("6-digit phone")
        << u"123456"_s << QStringList() << false << u"请输入正确的联系电话"_s;
    QTest::newRow("7-digit phone") << u"1234567"_s << QStringList() << false << ok;
    QTest::newRow("20-digit phone") << u"12345678901234567890"_s << QStringList() << false << ok;
    QTest::newRow("21-digit phone")
        << u"123456789012345678901"_s << QStringList() << false << u"请输入正确的联系电话"_s;
    QTest::newRow("plus sign") << u"+8613800001111"_s << QStringList() << false
                               << u"请输入正确的联系电话"_s;
    QTest::newRow("blank phone") << u"  "_s << QStringList() << false << u"请输入联系电话"_s;
    QTest::newRow("blanks and dashes in number")
        << u"13800001111"_s << QStringList{u"6217 0000-1234 5678"_s} << false << ok;
    QTest::newRow("7-digit account")
        << u"13800001111"_s << QStringList{u"1234567"_s} << false << u"银行账号须为8到32位数字"_s;
    QTest::newRow("33-digit account") << u"13800001111"_s << QStringList{QString(33, u'1')} << false
                                      << u"银行账号须为8到32位数字"_s;
    QTest::newRow("letters in account") << u"13800001111"_s << QStringList{u"6217abcd1234"_s}
                                        << false << u"银行账号须为8到32位数字"_s;
    // " - " is left with no digits once the blank and dash are removed, so the row gets the
    // "missing" message, not the length message.
    QTest::newRow("missing account number")
        << u"13800001111"_s << QStringList{u" - "_s} << false << u"请填写银行账号"_s;
    QTest::newRow("repeated new numbers")
        << u"13800001111"_s << QStringList{u"6217000012345678"_s, u"6217-0000-1234-5678"_s} << false
        << u"同一供应商不能重复填写相同银行账号"_s;
    // The saved account masked "6217 **** **** 5678" and the new number 6217000012345678 could be
    // the same account, but the client cannot tell from a mask, so no problem is expected.
    QTest::newRow("number of a saved account is left to the service")
        << u"13800001111"_s << QStringList{u"6217000012345678"_s} << true << ok;
}

// Builds the supplier from the row. The saved twin goes in before the new numbers, so it is always
// the first account.
void GroundAgentsTest::checks() {
    QFETCH(QString, phone);
    QFETCH(QStringList, newNumbers);
    QFETCH(bool, withSavedTwin);
    QFETCH(QString, expected);
    GroundAgent agent = validAgent();
    agent.contactPhone = phone;
    if (withSavedTwin)
        agent.accounts.append(savedAccount(u"a-1"_s, u"6217 **** **** 5678"_s));
    for (const QString& number : newNumbers)
        agent.accounts.append(newAccount(number));
    // A nullopt result means the supplier passed, and it compares equal to the row's empty
    // expectation.
    const auto problem = tours::ground_agents::checkGroundAgent(agent, false);
    QCOMPARE(problem.value_or(QString()), expected);
}

// newAccountBody sends the number as digits only: "6217 0000-1234 5678" goes out as
// 6217000012345678, with the default flag kept.
void GroundAgentsTest::accountNumbersAreSentAsDigits() {
    const QJsonObject body = newAccount(u"6217 0000-1234 5678"_s, true).newAccountBody();
    QCOMPARE(body.value(u"account_no"_s).toString(), u"6217000012345678"_s);
    QVERIFY(body.value(u"is_default"_s).toBool());
    // A saved account's update never carries a number.
    QVERIFY(!savedAccount(u"a-1"_s, u"x"_s).updateBody().contains(u"account_no"_s));

    // Two default accounts are refused before anything else of the accounts.
    GroundAgent agent = validAgent();
    // The second number "x" would fail the digit rule. The expected message is the one about
    // defaults, which shows that rule is checked first.
    agent.accounts = {newAccount(u"62170000"_s, true), newAccount(u"x"_s, true)};
    QCOMPARE(tours::ground_agents::checkGroundAgent(agent, false).value_or(QString()),
             u"只能指定一个默认收款账户"_s);
}

// The record gives a padded name and region, no cooperation type, a settlement cycle the labels do
// not list, a rating, and no default fee.
void GroundAgentsTest::uneditedFieldsGoBackAsReceived() {
    // The record has no cooperation type: the page shows "独家合作", but the save must not
    // write that display default back.
    const GroundAgent read =
        tours::ground_agents::readGroundAgent({{u"agent_id"_s, u"g-1"_s},
                                               {u"name"_s, u"  海滨地接  "_s},
                                               {u"region"_s, u" 海南 "_s},
                                               {u"settlement_cycle"_s, u"weekly"_s},
                                               {u"rating"_s, 4.5}});
    // The labels fall back for display: a missing cooperation type shows 独家合作, and the unlisted
    // "weekly" shows 团后结算. The body below must still carry what was received.
    QCOMPARE(tours::ground_agents::cooperationLabel(read.cooperationType), u"独家合作"_s);
    QCOMPARE(tours::ground_agents::settlementCycleLabel(read.settlementCycle), u"团后结算"_s);
    // Through the window's payload and back.
    const GroundAgent carried = tours::ground_agents::groundAgentFromJson(read.toJson());
    const QJsonObject body = carried.supplierBody();
    // Blanks are trimmed: "  海滨地接  " goes back as 海滨地接, and " 海南 " as 海南.
    QCOMPARE(body.value(u"name"_s).toString(), u"海滨地接"_s);
    QVERIFY(!body.contains(u"cooperation_type"_s));
    QCOMPARE(body.value(u"settlement_cycle"_s).toString(), u"weekly"_s);
    QCOMPARE(body.value(u"region"_s).toString(), u"海南"_s);
    QCOMPARE(body.value(u"rating"_s).toDouble(), 4.5);
    // A field that never came from the service is left out, not sent as zero.
    QVERIFY(!body.contains(u"default_fee"_s));

    // A new supplier starts with the register's own terms.
    const QJsonObject fresh =
        tours::ground_agents::groundAgentFromJson(validAgent().toJson()).supplierBody();
    QCOMPARE(fresh.value(u"cooperation_type"_s).toString(), u"non-exclusive"_s);
    QCOMPARE(fresh.value(u"settlement_cycle"_s).toString(), u"after_trip"_s);
}

// Checks that the store keeps requesting pages until it holds every supplier the service has, not
// just the first page.
void GroundAgentsTest::storeReadsEveryPage() {
    ServiceBed bed;
    QVERIFY(bed.start());
    shell_fixture::Window window(bed.apiBase());
    const testing::TaskOutcome login =
        testing::finish(window.session().login(u"planner"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
    auto& store = window.context.store<GroundAgentStore>();
    // More suppliers than one page of the service holds.
    for (int i = 0; i < GroundAgentStore::kPageSize; ++i) {
        bed.context->records().insert(u"ground_agents"_s, {{u"name"_s, u"批量供应商%1"_s.arg(i)},
                                                           {u"contact_person"_s, u"甲"_s},
                                                           {u"contact_phone"_s, u"13800000000"_s}});
    }
    const qint64 stored = bed.context->records().count(u"ground_agents"_s);
    QVERIFY(stored > GroundAgentStore::kPageSize);
    const testing::TaskOutcome loaded = testing::finish(store.load({}, true));
    QVERIFY2(!loaded.failed, qPrintable(loaded.message));
    // Both the store's items and the total it reports must equal the row count taken straight from
    // the service.
    QCOMPARE(store.items().size(), stored);
    QCOMPARE(store.total(), stored);
}

// accountSync interprets each change key; "none" leaves the accounts alone. The expected aliases
// are listed in the order the service stores them.
void GroundAgentsTest::accountSync_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("unavailableAtLoad");
    QTest::addColumn<QStringList>("expectedActive");
    QTest::addColumn<QString>("expectedDefault");
    // The seeded supplier has "结算主账户" (default) and "备用账户".
    QTest::newRow("removed is disabled")
        << u"remove-second"_s << false << QStringList{u"结算主账户"_s} << u"结算主账户"_s;
    // With a 503 at load, the form lists no accounts. Saving it must not take that as "all
    // removed", so both seeded accounts stay active.
    QTest::newRow("503 at load disables nothing")
        << u"none"_s << true << QStringList{u"结算主账户"_s, u"备用账户"_s} << u"结算主账户"_s;
    QTest::newRow("default moved") << u"default-second"_s << false
                                   << QStringList{u"结算主账户"_s, u"备用账户"_s} << u"备用账户"_s;
    QTest::newRow("new default account")
        << u"add-default"_s << false << QStringList{u"结算主账户"_s, u"备用账户"_s, u"新账户"_s}
        << u"新账户"_s;
}

// Loads a seeded supplier's detail, changes its accounts as the row says, saves through the store,
// and then reads the accounts straight from the service.
void GroundAgentsTest::accountSync() {
    QFETCH(QString, change);
    QFETCH(bool, unavailableAtLoad);
    QFETCH(QStringList, expectedActive);
    QFETCH(QString, expectedDefault);
    ServiceBed bed;
    QVERIFY(bed.start());
    shell_fixture::Window window(bed.apiBase());
    const testing::TaskOutcome login =
        testing::finish(window.session().login(u"planner"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
    auto& store = window.context.store<GroundAgentStore>();
    QString agentId;
    // Finds the seeded supplier with two accounts whose first account has an "account_alias". If
    // several match, the last one wins.
    for (const QJsonObject& row : bed.context->records().all(u"ground_agents"_s)) {
        if (row.value(u"bank_accounts"_s).toArray().size() == 2 &&
            row.value(u"bank_accounts"_s).toArray().at(0).toObject().contains(u"account_alias"_s))
            agentId = row.value(u"id"_s).toString();
    }
    QVERIFY(!agentId.isEmpty());

    // The switch is on only while the detail loads. It is turned off before the save, so the
    // save's account sync reaches the service.
    bed.setAccountsUnavailable(unavailableAtLoad);
    auto detail = testing::finish(store.loadDetail(agentId));
    QVERIFY2(detail.value, qPrintable(detail.message));
    bed.setAccountsUnavailable(false);
    GroundAgent form = *detail.value;
    // accountsLoaded tells the save whether the form's account list can be trusted: false together
    // with zero accounts after a 503.
    QCOMPARE(form.accountsLoaded, !unavailableAtLoad);
    QCOMPARE(form.accounts.size(), unavailableAtLoad ? 0 : 2);
    // remove-second drops the saved 备用账户; default-second moves the flag; add-default adds a new
    // default account and clears the old default.
    if (change == u"remove-second") {
        form.accounts.removeAt(1);
    } else if (change == u"default-second") {
        form.accounts[0].isDefault = false;
        form.accounts[1].isDefault = true;
    } else if (change == u"add-default") {
        form.accounts[0].isDefault = false;
        BankAccount added = newAccount(u"6222 0000 1111 2222"_s, true);
        added.alias = u"新账户"_s;
        form.accounts.append(added);
    }
    form.contactPerson = u"新联系人"_s;
    auto saved = testing::finish(store.save(form));
    QVERIFY2(saved.value, qPrintable(saved.message));
    QCOMPARE(saved.value->contactPerson, u"新联系人"_s);

    // An account counts as active unless its status is "inactive", so an account that was removed
    // and disabled drops out of the list while staying stored.
    QStringList active;
    QString isDefault;
    for (const QJsonValue& value : bed.accountsOf(agentId)) {
        const QJsonObject account = value.toObject();
        if (account.value(u"status"_s).toString() != u"inactive")
            active.append(account.value(u"account_alias"_s).toString());
        // If more than one account were default, isDefault would hold only the last alias seen.
        if (account.value(u"is_default"_s).toBool())
            isDefault = account.value(u"account_alias"_s).toString();
    }
    QCOMPARE(active, expectedActive);
    QCOMPARE(isDefault, expectedDefault);
}

// Takes the last stored supplier and loads its detail while the accounts can still be reached. It
// then adds an account and turns the 503 switch on before saving.
void GroundAgentsTest::failedSyncNamesTheStep() {
    ServiceBed bed;
    QVERIFY(bed.start());
    shell_fixture::Window window(bed.apiBase());
    const testing::TaskOutcome login =
        testing::finish(window.session().login(u"planner"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
    auto& store = window.context.store<GroundAgentStore>();
    const QString agentId =
        bed.context->records().all(u"ground_agents"_s).last().value(u"id"_s).toString();
    auto detail = testing::finish(store.loadDetail(agentId));
    QVERIFY(detail.value);
    GroundAgent form = *detail.value;
    form.contactPerson = u"改过的联系人"_s;
    form.accounts.append(newAccount(u"6222000011112222"_s));
    // The accounts become unreachable after the form opened: the supplier is saved, the failed
    // step is named, and the store shows what the service holds.
    bed.setAccountsUnavailable(true);
    const testing::TaskOutcome saved = testing::finish(store.save(form));
    // The task reports failure even though the supplier's fields were written. The message names
    // the account step, and the store's cached supplier already has the new contact person.
    QVERIFY(saved.failed);
    QVERIFY2(saved.message.startsWith(u"供应商资料已保存，但读取收款账户失败"_s),
             qPrintable(saved.message));
    QCOMPARE(store.getByID(agentId).value().contactPerson, u"改过的联系人"_s);

    // Without accounts in the form a 503 ends the synchronisation quietly.
    GroundAgent plain = *detail.value;
    plain.accounts.clear();
    plain.accountsLoaded = false;
    const testing::TaskOutcome quiet = testing::finish(store.save(plain, true));
    QVERIFY2(!quiet.failed, qPrintable(quiet.message));
}

// Runs the whole program signed in as a planner: opens the suppliers page, creates a supplier with
// two accounts in its own window, then edits it and checks that the accounts follow.
void GroundAgentsTest::formWindowSavesThroughTheMainWindow() {
    tours::ground_agents::installGroundAgents();
    host_fixture::RunningProgram program;
    QVERIFY(program.start(u"planner"_s));
    core::WindowContext& context = program.context();
    program.root->router().push(u"/ground-agents"_s);
    tours::ground_agents::GroundAgentManagementView* page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (page = program.mainWindow->findChild<tours::ground_agents::GroundAgentManagementView*>()),
        20000);
    auto& store = context.store<GroundAgentStore>();
    QTRY_VERIFY_WITH_TIMEOUT(store.isLoaded() && page->frame()->table()->isVisible(), 20000);
    // The seeded register is expected to fill the store with at least 40 suppliers before the
    // window test starts.
    QVERIFY(store.items().size() >= 40);

    // --- a new supplier with two accounts, from its window
    pressAction(page->headerButton(u"添加供应商"_s));
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(!(label = host_fixture::windowLabelStartingWith(
                                   *program.host, u"dialog-ground-agent-form-"_s))
                                  .isEmpty(),
                             15000);
    tours::ground_agents::GroundAgentFormWindowView* view = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (view = host_fixture::viewIn<tours::ground_agents::GroundAgentFormWindowView>(*program.host,
                                                                                      label)),
        10000);
    tours::ground_agents::GroundAgentForm* form = view->form();
    form->nameEdit()->setText(u"窗口测试供应商"_s);
    form->contactEdit()->setText(u"周以宁"_s);
    form->phoneEdit()->setText(u"0571-8888"_s);
    // A screen reader's press clicks with the button's short animation: wait for each.
    pressAction(form->addAccountButton());
    QTRY_COMPARE(form->accountRowCount(), 1);
    pressAction(form->addAccountButton());
    QTRY_COMPARE(form->accountRowCount(), 2);
    const QStringList numbers{u"6217 0000 1111 2222"_s, u"6222-0000-3333-4444"_s};
    for (int i = 0; i < 2; ++i) {
        form->accountEdit(i, u"alias"_s)->setText(i == 0 ? u"主账户"_s : u"备用账户"_s);
        form->accountEdit(i, u"holder"_s)->setText(u"窗口测试供应商"_s);
        form->accountEdit(i, u"bank"_s)->setText(u"中国银行"_s);
        form->accountEdit(i, u"number"_s)->setText(numbers.at(i));
    }
    // The first account is made the default, so the new supplier starts with exactly one default.
    form->defaultCheck(0)->setChecked(true);
    // The phone with a dash is refused by the main window; the window stays open.
    pressAction(form->saveButton());
    QTRY_VERIFY_WITH_TIMEOUT(
        ui::ToastStack::of(form)->messages().contains(u"请输入正确的联系电话"_s), 15000);
    QVERIFY(program.host->windows().window(label));
    // Waits for the form to leave its busy state from the refused save before correcting the phone
    // and pressing again.
    QTRY_VERIFY(!form->isBusy());
    form->phoneEdit()->setText(u"05718888"_s);
    pressAction(form->saveButton());
    // A successful save closes the form window, so waiting for the label to disappear is how the
    // test sees success.
    QTRY_VERIFY_WITH_TIMEOUT(!program.host->windows().window(label), 30000);
    std::optional<GroundAgent> created;
    // Scans the store for the new supplier by name and keeps the last match. Run under QTRY, it
    // repeats until the list has reloaded.
    const auto findCreated = [&] {
        for (const GroundAgent& agent : store.items()) {
            if (agent.name == u"窗口测试供应商")
                created = agent;
        }
        return created.has_value();
    };
    QTRY_VERIFY_WITH_TIMEOUT(findCreated(), 15000);
    // The detail is read back from the service to count the accounts that were actually stored.
    auto createdDetail = testing::finish(store.loadDetail(created->agentId));
    QVERIFY2(createdDetail.value, qPrintable(createdDetail.message));
    QCOMPARE(createdDetail.value->accounts.size(), 2);

    // --- edited: the second account removed, and then the default moved
    tours::ground_agents::openGroundAgentForm(page, context, created->agentId);
    QTRY_VERIFY_WITH_TIMEOUT(!(label = host_fixture::windowLabelStartingWith(
                                   *program.host, u"dialog-ground-agent-form-"_s))
                                  .isEmpty(),
                             15000);
    QTRY_VERIFY_WITH_TIMEOUT(
        (view = host_fixture::viewIn<tours::ground_agents::GroundAgentFormWindowView>(*program.host,
                                                                                      label)),
        10000);
    form = view->form();
    QCOMPARE(form->accountRowCount(), 2);
    // Saved accounts show only their masked number.
    QVERIFY(form->accountEdit(0, u"number"_s)->isReadOnly());
    QVERIFY(form->accountEdit(0, u"number"_s)->text().contains(u"****"_s));
    // The row order of the saved accounts is not assumed: the row whose alias is 备用账户 is the one
    // removed.
    int second = form->accountEdit(0, u"alias"_s)->text() == u"备用账户" ? 0 : 1;
    pressAction(form->removeButton(second));
    QTRY_COMPARE(form->accountRowCount(), 1);
    pressAction(form->addAccountButton());
    QTRY_COMPARE(form->accountRowCount(), 2);
    form->accountEdit(1, u"alias"_s)->setText(u"新默认账户"_s);
    form->accountEdit(1, u"holder"_s)->setText(u"窗口测试供应商"_s);
    form->accountEdit(1, u"bank"_s)->setText(u"工商银行"_s);
    form->accountEdit(1, u"number"_s)->setText(u"6212000055556666"_s);
    // Row 0 is unchecked directly, and row 1 is checked by its press action; the QTRY waits until
    // row 1 shows as checked.
    form->defaultCheck(0)->setChecked(false);
    pressAction(form->defaultCheck(1));
    QTRY_VERIFY(form->defaultCheck(1)->isChecked());
    pressAction(form->saveButton());
    QTRY_VERIFY_WITH_TIMEOUT(!program.host->windows().window(label), 30000);
    // The store is expected to hold three accounts: the removed one stays listed but no longer has
    // "active" status. 主账户 and 新默认账户 stay active, in that order, with the new account as the
    // default.
    const auto accountsFollowed = [&] {
        const auto agent = store.getByID(created->agentId);
        if (!agent || agent->accounts.size() != 3)
            return false;
        QStringList active;
        QString isDefault;
        for (const BankAccount& account : agent->accounts) {
            if (account.status == u"active")
                active.append(account.alias);
            if (account.isDefault)
                isDefault = account.alias;
        }
        return active == QStringList{u"主账户"_s, u"新默认账户"_s} && isDefault == u"新默认账户";
    };
    QTRY_VERIFY_WITH_TIMEOUT(accountsFollowed(), 15000);
    // Closes the program's windows before the test ends.
    program.closeWindows();
}

QTEST_MAIN(GroundAgentsTest)
#include "tst_ground_agents.moc"
