// Marketing events as the demo admin uses them, with the real host, client and local service:
// an event with two routes created and edited in the action window, customers invited from the
// picker window, a walk-in added and checked in at once, a guest checked in, the check-ins
// grouped, and the guests who signed an order at a demo event shown as signed.

#include "client/app/areas/install_areas.h"
#include "client/app/root/app_root.h"
#include "client/core/routing/router.h"
#include "client/core/window/window_context.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/activity_detail_panel.h"
#include "client/marketing/views/activity_management_view.h"
#include "client/marketing/views/activity_product_list_section.h"
#include "client/marketing/views/checked_in_list_section.h"
#include "client/marketing/views/invitation_customer_picker.h"
#include "client/marketing/views/invitation_forms.h"
#include "client/marketing/views/invitation_windows.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/data_table.h"
#include "client/ui/form_builder.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/select_inputs.h"
#include "client/ui/table_model.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/seed/seed_registry.h"
#include "tests/app/shell/host_fixture.h"
#include "tests/core/session/task_outcome.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::marketing;
using host_fixture::viewIn;
using host_fixture::windowLabelStartingWith;

namespace {

// Presses the control through its accessibility interface rather than a mouse click. Because it
// uses QVERIFY, a control with no press action fails the calling test, though the caller itself
// keeps running.
void press(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Returns the index of the first table row whose first cell text equals `name`, or -1 when there
// is none.
int rowNamed(const MarketingActivityManagementView& view, const QString& name) {
    const QList<ui::TableRow>& rows = view.frame()->model()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).cells.first().text == name)
            return i;
    return -1;
}

}  // namespace

class ActivityWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_program.closeWindows(); }
    void eventWithTwoRoutesIsCreatedAndEdited();
    void invitationsCheckInsAndGroups();
    void signedGuestsOfADemoEvent();

private:
    MarketingActivityDetailPanel* openDetail(const QString& name);

    host_fixture::RunningProgram m_program;
    // A guarded pointer, so it becomes null if the page is destroyed rather than dangling.
    QPointer<MarketingActivityManagementView> m_view;
    // Set by the first test and required by the second, which relies on the slots running in
    // declaration order.
    QString m_eventId;
    // The host label of the last detail window opened, used to close it at the end of a test.
    QString m_detailLabel;
};

void ActivityWindowsTest::initTestCase() {
    app::installAreas();
    QVERIFY(m_program.start(u"admin"_s));
    m_program.mainWindow->resize(1480, 900);
    m_program.root->router().push(u"/marketing/activities"_s);
    // The assignment inside the condition keeps searching the main window for the page, for up to
    // 20 s after the route is pushed.
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_view = m_program.mainWindow->findChild<MarketingActivityManagementView*>()), 20000);
    // All 8 seeded events must load before any test starts, since rowNamed and the filters read
    // these rows.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->activities().size(), 8, 20000);
}

void ActivityWindowsTest::eventWithTwoRoutesIsCreatedAndEdited() {
    host::Host& host = *m_program.host;
    QVERIFY(m_view->createButton()->isVisible());
    press(m_view->createButton());
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(host, u"dialog-action-"_s)).isEmpty(), 15000);
    modules::ModuleActionDialog* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = viewIn<modules::ModuleActionDialog>(host, label)), 10000);
    QCOMPARE(form->payload().title, u"新建会销活动"_s);
    // At least two routes must be loaded in the page so the form can be given two distinct product
    // ids.
    QVERIFY(m_view->products().size() >= 2);
    const QString first = m_view->products().at(0).value(u"product_id"_s).toString();
    const QString second = m_view->products().at(1).value(u"product_id"_s).toString();
    form->form()->setValue(u"name"_s, u"窗口新建活动"_s);
    form->form()->setValue(u"location"_s, u"西湖会场"_s);
    form->form()->setValue(u"product_ids"_s, QStringList{first, second});
    form->submit();
    // The form window closing is the sign that the submit succeeded. Only then is the new row
    // waited for in the list.
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(label), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(*m_view, u"窗口新建活动"_s) >= 0, 20000);
    // List rows use "title" and "id", not the service's "name" and "event_id". The id of the new
    // event is taken from the row with the new title.
    for (const QJsonObject& row : m_view->activities())
        if (row.value(u"title"_s).toString() == u"窗口新建活动")
            m_eventId = row.value(u"id"_s).toString();
    QVERIFY(!m_eventId.isEmpty());
    auto& store = m_program.context().store<MarketingStore>();
    // The routes are read back through the store, not the window, to prove the event was saved
    // with both of them.
    const auto products = testing::finish(store.loadActivityProducts(m_eventId));
    QVERIFY(products.finished && !products.failed && products.value);
    QCOMPARE(products.value->size(), 2);

    // Editing in the window changes the name and leaves the routes alone.
    QJsonObject row;
    for (const QJsonObject& activity : m_view->activities())
        if (activity.value(u"id"_s).toString() == m_eventId)
            row = activity;
    m_view->openEdit(row);
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(host, u"dialog-action-"_s)).isEmpty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT((form = viewIn<modules::ModuleActionDialog>(host, label)), 10000);
    QCOMPARE(form->payload().title, u"编辑会销活动"_s);
    form->form()->setValue(u"name"_s, u"窗口编辑活动"_s);
    form->submit();
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(label), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(*m_view, u"窗口编辑活动"_s) >= 0, 20000);
    // Reads the routes again after the rename to prove editing left them in place.
    const auto kept = testing::finish(store.loadActivityProducts(m_eventId));
    QVERIFY(kept.value);
    QCOMPARE(kept.value->size(), 2);
}

// Returns nullptr when no row has that name or no detail window appears within 15 s. It also gives
// nullptr when the panel never shows up within 10 s, because the result of qWaitFor is not
// checked. m_detailLabel is set before the panel is found.
MarketingActivityDetailPanel* ActivityWindowsTest::openDetail(const QString& name) {
    host::Host& host = *m_program.host;
    const int row = rowNamed(*m_view, name);
    if (row < 0)
        return nullptr;
    m_view->runRowAction(u"detail"_s, row);
    QString label;
    if (!QTest::qWaitFor(
            [&] {
                return !(label = windowLabelStartingWith(host, u"dialog-module-detail-"_s))
                            .isEmpty();
            },
            15000))
        return nullptr;
    m_detailLabel = label;
    MarketingActivityDetailPanel* panel = nullptr;
    QTest::qWaitFor([&] { return (panel = viewIn<MarketingActivityDetailPanel>(host, label)); },
                    10000);
    return panel;
}

void ActivityWindowsTest::invitationsCheckInsAndGroups() {
    host::Host& host = *m_program.host;
    QVERIFY(!m_eventId.isEmpty());
    // Opens the event under the name the first test gave it when editing.
    QPointer<MarketingActivityDetailPanel> panel = openDetail(u"窗口编辑活动"_s);
    QVERIFY(panel);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->activity().isEmpty(), 15000);
    // More than two child widgets in the route section is taken as the sign that the routes have
    // been drawn.
    QTRY_VERIFY_WITH_TIMEOUT(panel->productSection()->findChildren<QWidget*>().size() > 2, 15000);

    // Customers from the picker window.
    press(panel->button(u"添加邀约"_s));
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(host, u"dialog-activity-invitations-"_s)).isEmpty(),
        15000);
    activity::InvitationWindowView* window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((window = viewIn<activity::InvitationWindowView>(host, label)), 10000);
    activity::InvitationCustomerPicker* picker = window->picker();
    QVERIFY(picker);
    QTRY_VERIFY_WITH_TIMEOUT(picker->frame()->model()->rowCount() >= 2, 20000);
    // Nothing chosen: the window says so and stays.
    press(picker->submitButton());
    // Submitting with no customer chosen must leave the picker window open.
    QVERIFY(host.windows().window(label));
    const QList<ui::TableRow>& rows = picker->frame()->model()->rows();
    // The first two customers are chosen by row id through the list controller, not by clicking.
    picker->frame()->controller()->setSelected(rows.at(0).id, true);
    picker->frame()->controller()->setSelected(rows.at(1).id, true);
    press(picker->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(label), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(panel->invitationRows().size(), 2, 15000);

    // The picker marks them as invited the next time.
    press(panel->button(u"添加邀约"_s));
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(host, u"dialog-activity-invitations-"_s)).isEmpty(),
        15000);
    QTRY_VERIFY_WITH_TIMEOUT((window = viewIn<activity::InvitationWindowView>(host, label)), 10000);
    // When the picker opens again, it must already mark the two invited customers, and it is
    // closed without submitting.
    QTRY_COMPARE_WITH_TIMEOUT(window->picker()->invitedIds().size(), 2, 15000);
    host.windows().close(label);

    // A walk-in, checked in at once (the event runs today).
    press(panel->button(u"临时邀约"_s));
    QTRY_VERIFY_WITH_TIMEOUT(
        !(label = windowLabelStartingWith(host, u"dialog-activity-temporary-invitation-"_s))
             .isEmpty(),
        15000);
    QTRY_VERIFY_WITH_TIMEOUT((window = viewIn<activity::InvitationWindowView>(host, label)), 10000);
    activity::TemporaryInvitationForm* walkIn = window->walkInForm();
    // The test requires the check-in box to start ticked.
    QVERIFY(walkIn && walkIn->checkInBox()->isChecked());
    walkIn->nameInput()->setText(u"现场来宾"_s);
    walkIn->phoneInput()->setText(u"13900002222"_s);
    // A store is chosen only when none is preselected and at least one option exists.
    if (walkIn->storeInput()->value().isEmpty() && walkIn->storeInput()->count() > 0)
        walkIn->storeInput()->setValue(walkIn->storeInput()->options().first().value);
    press(walkIn->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(label), 20000);
    // The walk-in is so far the only checked-in guest.
    QTRY_COMPARE_WITH_TIMEOUT(panel->checkedIn().size(), 1, 15000);

    // A guest checked in from the list.
    int pending = -1;
    // Keeps the last invitation row not yet checked in. One of the two picked customers is
    // expected to qualify.
    for (int i = 0; i < panel->invitationRows().size(); ++i)
        if (!panel->invitationRows().at(i).checkedIn())
            pending = i;
    QVERIFY(pending >= 0);
    panel->runRowAction(u"checkin"_s, pending);
    QTRY_COMPARE_WITH_TIMEOUT(panel->checkedIn().size(), 2, 15000);
    panel->chooseTab(u"checked-in"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->checkedInSection()->groups().isEmpty(), 10000);
    // Only the first group's day label is checked; the date itself is not.
    QVERIFY(panel->checkedInSection()->groups().first().heading.startsWith(u"第1天 "_s));
    // The detail window is closed so the next test's openDetail finds only the window it opens.
    host.windows().close(m_detailLabel);
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(m_detailLabel), 10000);
}

void ActivityWindowsTest::signedGuestsOfADemoEvent() {
    // The demo's ongoing event has orders signed by some of its guests.
    m_view->setStatusFilter(u"ended"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->filteredRows().isEmpty(), 10000);
    QPointer<MarketingActivityDetailPanel> panel =
        openDetail(m_view->filteredRows().first().value(u"title"_s).toString());
    QVERIFY(panel);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->signedCustomers().isEmpty(), 20000);
    panel->chooseTab(u"checked-in"_s);
    QTRY_VERIFY_WITH_TIMEOUT(panel->checkedInSection()->groupTable(0), 10000);
    bool shownSigned = false;
    // Walks the group tables until groupTable returns null. The cast assumes each table's model is
    // a TableRowsModel, and column 6 holds the signed mark.
    for (int g = 0; panel->checkedInSection()->groupTable(g); ++g) {
        auto* model =
            static_cast<ui::TableRowsModel*>(panel->checkedInSection()->groupTable(g)->model());
        for (const ui::TableRow& row : model->rows())
            shownSigned = shownSigned || row.cells.at(6).text == u"已签约";
    }
    QVERIFY(shownSigned);
}

QTEST_MAIN(ActivityWindowsTest)
#include "tst_activity_windows.moc"
