// Leave quotas: the form's checks and whose quotas a list asks for, then the page against the
// local service: the administrator grants a quota from the quota window, batch-sets and adjusts
// one; a quota held by a pending leave request cannot be deleted; staff see only their own.
#include "client/core/session/session_store.h"
#include "client/office/leave_quota.h"
#include "client/office/views/leave_quota_form.h"
#include "client/office/views/leave_quota_management_view.h"
#include "client/office/views/leave_quota_window_view.h"
#include "client/ui/filter_bar.h"
#include "client/ui/form_builder.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/remote_select.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "tests/customers/customer_windows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::office;

namespace {

// Presses a control through its accessibility action instead of a mouse event; a QVERIFY failure
// here returns only from this helper, so the test is marked failed but the caller goes on.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Reads the messages of the toast stack found from anchor, so a check must pass the widget the
// toast was raised on, the window or the page.
QStringList toasts(QWidget* anchor) {
    return ui::ToastStack::of(anchor)->messages();
}

// Saves a picture of a view when XIANYUE_SNAPSHOTS names a folder (to look at, not to compare).
void snapshot(QWidget& view, const QString& name, QSize size = {1368, 900}) {
    // Does nothing unless the variable is set; the 100 ms wait gives the shown view time to lay
    // out and paint before it is grabbed.
    if (const QByteArray folder = qgetenv("XIANYUE_SNAPSHOTS"); !folder.isEmpty()) {
        view.resize(size);
        view.show();
        QTest::qWait(100);
        view.grab().save(QString::fromLocal8Bit(folder) + u'/' + name + u".png"_s);
    }
}

}  // namespace

class LeaveQuotasTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void draftRefusal_data();
    void draftRefusal();
    void listUser_data();
    void listUser();
    void queryLeavesOutAllTypes();
    void staffSeeOnlyTheirOwn();
    void adminGrantsFromTheWindow();
    void adminBatchSetsAndAdjusts();
    void heldQuotaCannotBeDeleted();
    void windowWithoutPayload();

private:
    const LeaveQuota* findQuota(const LeaveQuotaManagementView& page, const QString& user, int year,
                                const QString& type);

    // Both are created once in initTestCase and shared by every test, so logins and quotas saved
    // by one test remain on the service for the next.
    std::unique_ptr<testing::RunningService> m_service;
    std::unique_ptr<CustomerWindows> m_windows;
};

void LeaveQuotasTest::initTestCase() {
    registerLeaveQuotaWindow();
    m_service = std::make_unique<testing::RunningService>();
    QVERIFY(m_service->started());
    m_windows = std::make_unique<CustomerWindows>(m_service->apiBase());
}

// Each row's draft has 3 used and 2 reserved days, so an edit's total must be at least 5: 4.5 is
// refused and 5.0 accepted. Years 0 and 10000 are refused, a batch with no employee is refused,
// and a zero total is allowed on create but refused on generate.
void LeaveQuotasTest::draftRefusal_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("year");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("complete") << u"create"_s << 1 << 2026 << 10.0 << QString();
    QTest::newRow("no employee") << u"batch"_s << 0 << 2026 << 10.0 << u"请选择员工"_s;
    QTest::newRow("year zero") << u"create"_s << 1 << 0 << 10.0 << u"请输入有效年份"_s;
    QTest::newRow("year beyond 9999") << u"create"_s << 1 << 10000 << 10.0 << u"请输入有效年份"_s;
    QTest::newRow("negative total") << u"create"_s << 1 << 2026 << -1.0 << u"请输入有效的总额度"_s;
    QTest::newRow("zero total may be set") << u"create"_s << 1 << 2026 << 0.0 << QString();
    QTest::newRow("generation needs more than zero")
        << u"generate"_s << 1 << 2026 << 0.0 << u"请输入有效的总额度"_s;
    QTest::newRow("edit below used and reserved")
        << u"edit"_s << 1 << 2026 << 4.5 << u"总额度不能小于已用与预占天数之和"_s;
    QTest::newRow("edit at used and reserved") << u"edit"_s << 1 << 2026 << 5.0 << QString();
}

void LeaveQuotasTest::draftRefusal() {
    QFETCH(QString, mode);
    QFETCH(int, users);
    QFETCH(int, year);
    QFETCH(double, total);
    QFETCH(QString, refusal);
    LeaveQuotaDraft draft;
    draft.mode = mode;
    // Adds as many placeholder employees as the row asks for; zero leaves the list empty.
    for (int i = 0; i < users; ++i)
        draft.users.append({u"u%1"_s.arg(i), u"员工"_s});
    draft.year = year;
    draft.totalDays = total;
    draft.usedDays = 3;
    draft.reservedDays = 2;
    QCOMPARE(leaveQuotaDraftRefusal(draft).value_or(QString()), refusal);
    // The draft travels through the relay unchanged.
    const LeaveQuotaDraft back = LeaveQuotaDraft::fromJson(draft.toJson());
    QCOMPARE(back.users.size(), draft.users.size());
    QCOMPARE(back.totalDays, draft.totalDays);
    QCOMPARE(back.reservedDays, 2.0);
}

// The my tab asks for the signed-in user whatever is chosen; the all tab gives an administrator
// the chosen user, or no user filter when nobody is chosen; staff get their own id even on the all
// tab.
void LeaveQuotasTest::listUser_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("my tab") << u"my"_s << true << u"other"_s << u"me"_s;
    QTest::newRow("all tab, nobody chosen") << u"all"_s << true << QString() << QString();
    QTest::newRow("all tab, one chosen") << u"all"_s << true << u"other"_s << u"other"_s;
    QTest::newRow("staff never ask for others") << u"all"_s << false << u"other"_s << u"me"_s;
}

void LeaveQuotasTest::listUser() {
    QFETCH(QString, tab);
    QFETCH(bool, admin);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QCOMPARE(quotaListUserId(tab, admin, u"me"_s, chosen), expected);
}

// A type of all adds no type pair; page 1 and 20 per page come from the query itself, as only year
// and type are set. A type without its own label falls back to a generic label.
void LeaveQuotasTest::queryLeavesOutAllTypes() {
    LeaveQuotaQuery query;
    query.year = 2026;
    query.type = u"all"_s;
    QCOMPARE(query.items(),
             (QList<std::pair<QString, QString>>{
                 {u"page"_s, u"1"_s}, {u"per_page"_s, u"20"_s}, {u"year"_s, u"2026"_s}}));
    QCOMPARE(leaveTypeLabel(u"sick"_s), u"病假"_s);
    QCOMPARE(leaveTypeLabel(u"bereavement"_s), u"其他假期"_s);
}

// Returns a pointer into the page's current list, which is only valid until the list reloads;
// heldQuotaCannotBeDeleted copies the quota before waiting again.
const LeaveQuota* LeaveQuotasTest::findQuota(const LeaveQuotaManagementView& page,
                                             const QString& user, int year, const QString& type) {
    for (const LeaveQuota& quota : page.quotas()) {
        if (quota.userName == user && quota.year == year && quota.type == type)
            return &quota;
    }
    return nullptr;
}

// Staff get a single tab, no employee filter and no create button, and every quota shown is their
// own. Running the save action directly still finishes without failing but returns a refusal
// message, so the rule holds inside the action and not only through hidden controls.
void LeaveQuotasTest::staffSeeOnlyTheirOwn() {
    QVERIFY(m_windows->login(u"staff"_s));
    LeaveQuotaManagementView page(m_windows->main());
    // Quotas load from the service asynchronously; the wait allows up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!page.quotas().isEmpty(), 15000);
    QCOMPARE(page.frame()->tabs()->count(), 1);
    QVERIFY(!page.employeeFilter());
    QVERIFY(!page.formButton(u"create"_s));
    for (const LeaveQuota& quota : page.quotas())
        QCOMPARE(quota.userName, u"许知夏"_s);
    const auto refused = testing::finish(page.runAction(u"保存配额"_s, {}));
    QVERIFY(refused.finished && !refused.failed);
    QCOMPARE(refused.value->message, u"仅管理员可维护请假配额"_s);
}

void LeaveQuotasTest::adminGrantsFromTheWindow() {
    QVERIFY(m_windows->login(u"admin"_s));
    core::WindowContext& main = m_windows->main();
    LeaveQuotaManagementView page(main);
    QTRY_VERIFY_WITH_TIMEOUT(!page.quotas().isEmpty(), 15000);
    // The all tab lists other employees' quotas, so the staff member's annual quota becomes
    // findable once the reload finishes.
    page.frame()->tabs()->setCurrentValue(u"all"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        findQuota(page, u"许知夏"_s, page.currentQuery().year, u"annual"_s) != nullptr, 15000);

    core::WindowContext* dialog = m_windows->openDialog();
    QVERIFY(dialog);
    // The dialog window has its own session store, which is restored before the form uses it.
    QVERIFY(testing::finish(dialog->store<core::SessionStore>().restoreSession()).finished);
    LeaveQuotaDraft draft;
    draft.mode = u"create"_s;
    draft.year = 2031;
    LeaveQuotaWindowView window(
        *dialog, QJsonObject{{u"mode"_s, u"create"_s}, {u"draft"_s, draft.toJson()}});
    window.show();
    LeaveQuotaForm* form = window.form();
    QVERIFY(form);
    // The picker searches through the main window.
    form->picker()->setKeyword(u"许知"_s);
    QTRY_VERIFY_WITH_TIMEOUT(form->picker()->results().size() == 1 &&
                                 form->picker()->results().first().label == u"许知夏"_s,
                             15000);
    // Selecting the single search result sets the employee; type and total are then set by field
    // key.
    form->picker()->setSelectedOptions({form->picker()->results().first()});
    form->form()->setValue(u"type"_s, u"maternity"_s);
    form->form()->setValue(u"total_days"_s, 98.5);
    snapshot(window, u"leave-quota-form"_s, {620, 680});
    press(form->saveButton());
    // The confirmation toast is raised on the window, not on the page.
    QTRY_VERIFY_WITH_TIMEOUT(toasts(&window).contains(u"配额已保存"_s), 15000);

    auto* bar = page.frame()->filterBar();
    // The year filter is set and the controller restarted so the page reloads its list for 2031,
    // where the new quota is expected with 98.5 days.
    bar->setValue(u"year"_s, u"2031"_s);
    page.frame()->controller()->restart();
    QTRY_VERIFY_WITH_TIMEOUT(findQuota(page, u"许知夏"_s, 2031, u"maternity"_s) != nullptr, 15000);
    QCOMPARE(findQuota(page, u"许知夏"_s, 2031, u"maternity"_s)->totalDays, 98.5);
    snapshot(page, u"leave-quotas"_s);
}

void LeaveQuotasTest::adminBatchSetsAndAdjusts() {
    QVERIFY(m_windows->login(u"admin"_s));
    LeaveQuotaManagementView page(m_windows->main());
    QTRY_VERIFY_WITH_TIMEOUT(!page.quotas().isEmpty(), 15000);
    const int year = page.currentQuery().year;
    LeaveQuotaDraft batch;
    batch.mode = u"batch"_s;
    batch.year = year;
    batch.type = u"other"_s;
    batch.totalDays = 2;
    // The user id is taken from the page's current query and paired with a display name.
    batch.users = {{page.currentQuery().userId, u"林望舒"_s}};
    const auto saved = testing::finish(
        page.runAction(u"保存配额"_s, {{u"mode"_s, u"batch"_s}, {u"draft"_s, batch.toJson()}}));
    QVERIFY(saved.finished && !saved.failed);
    QVERIFY2(saved.value->success, qPrintable(saved.value->message));
    // The first batch save adds one quota; saving the same draft again reports one update and no
    // addition.
    QCOMPARE(saved.value->message, u"配额已保存：新增 1 项，更新 0 项"_s);
    const auto again = testing::finish(
        page.runAction(u"保存配额"_s, {{u"mode"_s, u"batch"_s}, {u"draft"_s, batch.toJson()}}));
    QCOMPARE(again.value->message, u"配额已保存：新增 0 项，更新 1 项"_s);
    QTRY_VERIFY_WITH_TIMEOUT(findQuota(page, u"林望舒"_s, year, u"other"_s) != nullptr, 15000);
}

void LeaveQuotasTest::heldQuotaCannotBeDeleted() {
    QVERIFY(m_windows->login(u"admin"_s));
    LeaveQuotaManagementView page(m_windows->main());
    page.frame()->tabs()->setCurrentValue(u"all"_s);
    const int year = page.currentQuery().year;
    // The demo's pending annual leave of the staff member holds two days of the year's quota.
    QTRY_VERIFY_WITH_TIMEOUT(findQuota(page, u"许知夏"_s, year, u"annual"_s) != nullptr, 15000);
    const LeaveQuota held = *findQuota(page, u"许知夏"_s, year, u"annual"_s);
    // Two reserved days lower the remaining days by exactly two, and a reserved quota is not
    // deletable.
    QCOMPARE(held.reservedDays, 2.0);
    QCOMPARE(held.remainingDays, held.totalDays - 2.0);
    QVERIFY(!held.isDeletable());
    bool disabled = false;
    // The table row for the held quota has its delete action disabled, matching isDeletable.
    for (const ui::TableRow& shown : page.frame()->model()->rows()) {
        if (shown.id == held.id)
            disabled = shown.disabledActions.contains(u"delete"_s);
    }
    QVERIFY(disabled);
    // Removing directly is still attempted and ends in a refusal toast.
    testing::finish(page.remove(held));
    QVERIFY(toasts(&page).contains(u"已使用或已预占的配额不可删除"_s));
    // Lowering the total below the held days is refused by the form before anything is sent.
    LeaveQuotaDraft draft;
    draft.mode = u"edit"_s;
    draft.users = {{held.userId, held.userName}};
    draft.year = held.year;
    draft.type = held.type;
    draft.totalDays = held.totalDays;
    draft.usedDays = held.usedDays;
    draft.reservedDays = held.reservedDays;
    // static so the coroutine lambda below can set it without capturing anything.
    static bool sent = false;
    // The form takes the draft, a loader for pages of users and a save callback; here the loader
    // returns an empty page and the save only records that it ran.
    LeaveQuotaForm form(
        draft, [](int, QString) -> QCoro::Task<QuotaUserPage> { co_return QuotaUserPage{}; },
        [](LeaveQuotaDraft) -> QCoro::Task<ActionOutcome> {
            sent = true;
            co_return ActionOutcome{true, {}, {}};
        });
    form.show();
    // A total of 1.5 is below the 2 reserved days, so pressing save must raise the refusal toast
    // and never call the save callback.
    form.form()->setValue(u"total_days"_s, held.reservedDays - 0.5);
    press(form.saveButton());
    QTRY_VERIFY(toasts(&form).contains(u"总额度不能小于已用与预占天数之和"_s));
    QVERIFY(!sent);
}

// A window opened in edit mode with no draft builds no form and shows a message asking to close
// and reopen it.
void LeaveQuotasTest::windowWithoutPayload() {
    core::WindowContext* dialog = m_windows->openDialog();
    QVERIFY(dialog);
    LeaveQuotaWindowView window(*dialog, QJsonObject{{u"mode"_s, u"edit"_s}});
    QVERIFY(!window.form());
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts.append(label->text());
    QVERIFY(texts.contains(u"窗口信息已失效，请关闭后重新打开"_s));
}

QTEST_MAIN(LeaveQuotasTest)
#include "tst_leave_quotas.moc"
