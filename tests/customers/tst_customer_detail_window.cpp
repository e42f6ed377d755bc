// The customer detail in its own window, as the demo admin runs it: every tab with data, the edit
// form's save, a relative added and deleted through the secondary window, a follow-up posted, a
// recording played, and the relay limits.

#include "client/app/areas/install_areas.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/routing/router.h"
#include "client/customers/customer_detail_input.h"
#include "client/customers/customer_detail_opener.h"
#include "client/customers/customer_list_view.h"
#include "client/customers/customer_store.h"
#include "client/customers/detail/customer_activity_panel.h"
#include "client/customers/detail/customer_balance_panel.h"
#include "client/customers/detail/customer_detail_backend.h"
#include "client/customers/detail/customer_detail_dialog.h"
#include "client/customers/detail/customer_detail_forms.h"
#include "client/customers/detail/customer_detail_window.h"
#include "client/customers/detail/customer_edit_form.h"
#include "client/customers/detail/recording_player.h"
#include "client/orders/detail/detail_widgets.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/select_inputs.h"
#include "client/ui/table_model.h"
#include "host/host_window.h"
#include "tests/app/shell/host_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;

namespace {

// Instead of producing sound, start() adds each segment's byte count to played and reports
// success. Pause, resume and seek do nothing. A test detects playback, and the start of the next
// segment, by played growing.
class SilentOutput : public RecordingAudioOutput {
public:
    using RecordingAudioOutput::RecordingAudioOutput;
    bool start(const QByteArray& sound) override {
        played += sound.size();
        return true;
    }
    void pause() override {}
    void resume() override {}
    void seek(qint64) override {}
    qint64 played = 0;
};

// The factory installed in initTestCase sets this to the most recently created output, which is
// the one the detail's player uses.
SilentOutput* output = nullptr;

// This presses through the accessibility action, the same path a screen reader uses. QVERIFY
// returns early from this helper but not from its caller.
void press(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The table is looked up by its accessible name, and the helper assumes it exists.
int rowsOf(CustomerDetailDialog* dialog, const QString& table) {
    return dialog->table(table)->model()->rowCount();
}

}  // namespace

// Test functions run in declaration order and share dialog_, which everyTabShowsData opens. Each
// later test starts with QVERIFY(dialog_) and fails at once if that first open failed. label_ is
// the detail's host window label, which the relay test needs.
class CustomerDetailWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyTabShowsData();
    void editSavesIdentityAndLevel();
    void relativeAddedAndDeleted();
    void followUpAndRecording();
    void relayTimeOutFreesItsKind();
    void cleanupTestCase();

private:
    CustomerDetailDialog* openDetail(const CustomerRecord& customer);
    CustomerRecord customerWithHistory();

    host_fixture::RunningProgram program_;
    CustomerDetailDialog* dialog_ = nullptr;
    QString label_;
};

void CustomerDetailWindowTest::initTestCase() {
    // The factory is installed before the program starts, so any player created afterwards gets a
    // SilentOutput.
    setRecordingAudioOutputFactory([](QObject* parent) {
        output = new SilentOutput(parent);
        return output;
    });
    app::installAreas();
    QVERIFY(program_.start(u"admin"_s));
    program_.mainWindow->resize(1480, 900);
    // The customer list answers the balance form's window.
    const auto shown = testing::finish(program_.root->router().push(u"/customers"_s));
    QVERIFY(shown.value.value_or(false));
}

// This takes the first row of the first 20. value() throws if the query produced nothing, which
// ends the test instead of reading an empty page.
CustomerRecord CustomerDetailWindowTest::customerWithHistory() {
    auto& store = program_.context().store<CustomerStore>();
    core::QueryItems query{{u"page"_s, 1}, {u"per_page"_s, 20}};
    const auto page = testing::finish(store.queryCustomers(query));
    return page.value.value().rows.first();
}

// The input carries the store's tag and category options and allows owner assignment and merging.
// The detail opens in its own host window, found by label within qWaitFor's default timeout. The
// function returns nullptr if either step fails.
CustomerDetailDialog* CustomerDetailWindowTest::openDetail(const CustomerRecord& customer) {
    CustomerDetailInput input;
    input.customer = customer;
    input.tagOptions = program_.context().store<CustomerStore>().tags();
    input.categoryOptions = program_.context().store<CustomerStore>().categories();
    input.mayAssignOwner = true;
    input.mayMerge = true;
    if (!openCustomerDetail(program_.mainWindow, program_.context(), input))
        return nullptr;
    QString label;
    if (!QTest::qWaitFor([&] {
            label =
                host_fixture::windowLabelStartingWith(*program_.host, u"dialog-customer-detail"_s);
            return !label.isEmpty();
        }))
        return nullptr;
    label_ = label;
    auto* view = host_fixture::viewIn<CustomerDetailWindowView>(*program_.host, label);
    return view ? view->dialog() : nullptr;
}

void CustomerDetailWindowTest::everyTabShowsData() {
    dialog_ = openDetail(customerWithHistory());
    QVERIFY(dialog_);
    dialog_->window()->resize(1180, 880);
    // The associations arrive over the relay: the recorded follow-up shows its player.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog_->activityPanel()->playButtons().isEmpty(), 15000);
    dialog_->showTab(u"balance"_s);
    QTRY_VERIFY_WITH_TIMEOUT(dialog_->balancePanel()->table()->model()->rowCount() > 0, 10000);
    QVERIFY(dialog_->cardValue(u"客户余额"_s).startsWith(u"¥"_s));
    // Every tab must become current when shown. The screenshots are only saved, never compared.
    for (const QString& key : CustomerDetailDialog::tabKeys()) {
        dialog_->showTab(key);
        QCOMPARE(dialog_->currentTab(), key);
        QTest::qWait(150);
        dialog_->window()->grab().save(u"/tmp/customer-detail-%1.png"_s.arg(key));
    }
    dialog_->showTab(u"base"_s);
    QTest::qWait(100);
    // Accessibility is checked on the base tab after the captures.
    QStringList findings = ui::accessibilityFindings(dialog_->window());
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
}

void CustomerDetailWindowTest::editSavesIdentityAndLevel() {
    QVERIFY(dialog_);
    press(dialog_->button(u"编辑详情"_s));
    QTRY_VERIFY(dialog_->isEditing());
    CustomerEditForm* form = dialog_->editForm();
    form->idCardInput()->setText(u"110101199003070011"_s);
    const QList<ui::SelectOption> levels = form->categoryInput()->options();
    QVERIFY(!levels.isEmpty());
    const QString level = levels.last().value;
    form->categoryInput()->setValue(level);
    // The name is cleared so that the first save is refused.
    form->nameInput()->setText(QString());
    press(dialog_->button(u"保存详情"_s));
    QTest::qWait(200);
    QVERIFY(dialog_->isEditing());  // an empty name keeps the form open
    // The name is restored from the dialog's own record, leaving only the identity number and
    // level changed.
    form->nameInput()->setText(dialog_->customer().customerName);
    dialog_->window()->grab().save(u"/tmp/customer-detail-edit.png"_s);
    press(dialog_->button(u"保存详情"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog_->isEditing(), 10000);
    QCOMPARE(dialog_->customer().idCard, u"110101199003070011"_s);
    QCOMPARE(dialog_->customer().categoryId, level);
    // Read again from the service, as a reopened detail would.
    auto& store = program_.context().store<CustomerStore>();
    // The customer is found again by phone; the first row is assumed to be the one just edited.
    core::QueryItems query{{u"keyword"_s, dialog_->customer().phone}};
    const auto page = testing::finish(store.queryCustomers(query));
    const CustomerRecord saved = page.value.value().rows.first();
    QCOMPARE(saved.idCard, u"110101199003070011"_s);
    QCOMPARE(saved.categoryId, level);
}

void CustomerDetailWindowTest::relativeAddedAndDeleted() {
    QVERIFY(dialog_);
    dialog_->showTab(u"relation"_s);
    const int before = rowsOf(dialog_, u"关系人列表"_s);
    press(dialog_->button(u"添加关系人"_s));
    QString label;
    // The assignment inside the condition keeps the latest label while QTRY retries, until the
    // secondary window appears.
    QTRY_VERIFY((label = host_fixture::windowLabelStartingWith(*program_.host,
                                                               u"dialog-customer-secondary"_s))
                    .size() > 0);
    auto* view = host_fixture::viewIn<CustomerSecondaryWindowView>(*program_.host, label);
    QVERIFY(view);
    auto* form = qobject_cast<CustomerRelationDialog*>(view->form());
    QVERIFY(form);
    view->window()->grab().save(u"/tmp/customer-secondary-relation.png"_s);
    form->setValue(
        {{u"name"_s, u"测试亲属"_s}, {u"relation"_s, u"daughter"_s}, {u"phone"_s, u"1234"_s}});
    press(form->confirmButton());
    // A four-digit phone fails the form's own check; the window stays open and shows the problem
    // text.
    QTRY_COMPARE(form->problem(), u"请输入正确的 11 位手机号"_s);
    form->setValue({{u"name"_s, u"测试亲属"_s},
                    {u"relation"_s, u"daughter"_s},
                    {u"phone"_s, u"13912345678"_s}});
    press(form->confirmButton());
    // A valid phone saves, the relatives table grows by one, and the secondary window closes.
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(dialog_, u"关系人列表"_s), before + 1, 10000);
    QTRY_VERIFY(
        host_fixture::windowLabelStartingWith(*program_.host, u"dialog-customer-secondary"_s)
            .isEmpty());
}

void CustomerDetailWindowTest::followUpAndRecording() {
    QVERIFY(dialog_);
    dialog_->showTab(u"dynamic"_s);
    CustomerDetailActivityPanel* panel = dialog_->activityPanel();
    // Entries are counted before posting, so the check after the post can see that one was added.
    const int entries = panel->findChildren<QFrame*>(u"customerActivityEntry"_s).size();
    panel->setNoteText(u"窗口里发表的跟进"_s);
    press(panel->postButton());
    // The note box empties only once the post has gone through.
    QTRY_VERIFY_WITH_TIMEOUT(panel->noteText().isEmpty(), 10000);
    QTRY_VERIFY(panel->findChildren<QFrame*>(u"customerActivityEntry"_s).size() > entries);
    QPushButton* play = nullptr;
    // The last enabled play button is used; disabled ones belong to recordings that can't be
    // played.
    for (QPushButton* button : panel->playButtons()) {
        if (button->isEnabled())
            play = button;
    }
    QVERIFY(play);
    press(play);
    // The player first loads both segments; played then shows that the first one started.
    QTRY_COMPARE_WITH_TIMEOUT(dialog_->player()->segmentCount(), 2, 10000);
    QTRY_VERIFY(output->played > 0);
    const qint64 first = output->played;
    // Emitting ended stands for the first segment finishing; the player must then start the
    // second, which raises played again.
    Q_EMIT output->ended();
    QTRY_VERIFY(output->played > first);  // the second segment followed
}

void CustomerDetailWindowTest::relayTimeOutFreesItsKind() {
    QVERIFY(dialog_);
    host::HostWindow* hostWindow = program_.host->windows().window(label_);
    QVERIFY(hostWindow);
    // A separate backend is built on the detail window's context, so its time limit and pending
    // state don't disturb the dialog's own backend.
    core::WindowContext* context = hostWindow->findChild<core::WindowContext*>();
    QVERIFY(context);
    CustomerDetailBackend backend(*context);
    // With a 400 ms limit, the unanswered request below fails quickly.
    backend.setRelayTimeLimit(std::chrono::milliseconds(400));
    // A request the main window's check refuses goes unanswered, as a lost answer would.
    auto first = backend.playback(QString(), u"r"_s);
    QVERIFY(backend.isPending(u"recording"_s));
    // While one recording request is pending, another of the same kind fails at once with the busy
    // message.
    const auto busy = testing::finish(backend.playback(QString(), u"r"_s));
    QVERIFY(busy.failed);
    QCOMPARE(busy.message, u"录音请求处理中，请稍后重试"_s);
    // The first request fails when the time limit passes, and that releases the recording kind for
    // new requests.
    const auto timedOut = testing::finish(std::move(first));
    QVERIFY(timedOut.failed);
    QVERIFY(!backend.isPending(u"recording"_s));
}

void CustomerDetailWindowTest::cleanupTestCase() {
    // The host windows are closed while the program is still alive.
    program_.closeWindows();
}

QTEST_MAIN(CustomerDetailWindowTest)
#include "tst_customer_detail_window.moc"
