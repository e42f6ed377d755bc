// Renders the marketing events page, its windows and its detail, with the real host and a local
// service with demo data, so they can be looked at without a display (not a test):
//   QT_QPA_PLATFORM=offscreen activity_snapshots <folder>

#include "client/app/areas/install_areas.h"
#include "client/app/root/app_root.h"
#include "client/core/routing/router.h"
#include "client/marketing/views/activity_detail_panel.h"
#include "client/marketing/views/activity_management_view.h"
#include "client/marketing/views/invitation_windows.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "host/host.h"
#include "host/host_window.h"
#include "tests/app/shell/host_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::marketing;

namespace {

// Waits 600 ms so the widget can settle, then grabs it into <name>.png in the folder; false if the
// widget is null or the save fails.
bool save(QWidget* widget, const QDir& folder, const QString& name) {
    QTest::qWait(600);
    return widget && widget->grab().save(folder.filePath(name + u".png"_s));
}

// Polls for up to 15 s for a window whose label starts with the prefix and stores that label in
// *label; gives nullptr if none appears in time.
QWidget* waitWindow(host::Host& host, const QString& prefix, QString* label) {
    QTest::qWaitFor(
        [&] { return !(*label = host_fixture::windowLabelStartingWith(host, prefix)).isEmpty(); },
        15000);
    return label->isEmpty() ? nullptr : host.windows().window(*label);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Output goes to the first argument's folder, or to the current directory when none is given.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    app::installAreas();
    host_fixture::RunningProgram program;
    // The exit codes are 1 when the program cannot start, 2 when the list view never appears and 3
    // when the detail panel never appears.
    if (!program.start(u"admin"_s))
        return 1;
    program.mainWindow->resize(1368, 824);
    program.root->router().push(u"/marketing/activities"_s);
    MarketingActivityManagementView* view = nullptr;
    // Waits up to 20 s for the view to exist and list at least eight activities; only a missing
    // view stops the run, so a shorter list is still captured.
    QTest::qWaitFor(
        [&] {
            return (view = program.mainWindow->findChild<MarketingActivityManagementView*>()) &&
                   view->activities().size() >= 8;
        },
        20000);
    if (!view)
        return 2;
    save(program.mainWindow, folder, u"activity-list"_s);
    host::Host& host = *program.host;
    QString label;
    view->openCreate();
    save(waitWindow(host, u"dialog-action-"_s, &label), folder, u"activity-create-window"_s);
    host.windows().close(label);
    view->openPageForm({});
    save(program.mainWindow, folder, u"activity-page-form"_s);
    // The page form opens as an overlay inside the main window, so it is rejected here before the
    // next steps.
    for (auto* dialog : program.mainWindow->findChildren<ui::ModalOverlay*>())
        dialog->reject();
    view->setStatusFilter(u"ongoing"_s);
    QTest::qWait(300);
    view->runRowAction(u"detail"_s, 0);
    QWidget* detail = waitWindow(host, u"dialog-module-detail-"_s, &label);
    // label is overwritten by every later wait, so the detail window's label is copied for the
    // panel lookup.
    const QString detailLabel = label;
    MarketingActivityDetailPanel* panel = nullptr;
    QTest::qWaitFor(
        [&] {
            return (panel =
                        host_fixture::viewIn<MarketingActivityDetailPanel>(host, detailLabel)) &&
                   !panel->invitationRows().isEmpty();
        },
        20000);
    if (!panel)
        return 3;
    save(detail, folder, u"activity-detail-invitations"_s);
    // Each tab is captured in the same detail window, and the panel returns to invitations before
    // the invite picker opens.
    for (const QString& tab : {u"checked-in"_s, u"products"_s, u"statistics"_s}) {
        panel->chooseTab(tab);
        save(detail, folder, u"activity-detail-"_s + tab);
    }
    panel->chooseTab(u"invitations"_s);
    panel->openInvite();
    QWidget* picker = waitWindow(host, u"dialog-activity-invitations-"_s, &label);
    // The picker gets 1.5 s on top of save's own wait before it is captured.
    QTest::qWait(1500);
    save(picker, folder, u"activity-picker-window"_s);
    host.windows().close(label);
    panel->openWalkIn();
    save(waitWindow(host, u"dialog-activity-temporary-invitation-"_s, &label), folder,
         u"activity-walk-in-window"_s);
    host.windows().close(label);
    panel->openEditInvitation(panel->invitationRows().first());
    save(waitWindow(host, u"dialog-activity-invitation-edit-"_s, &label), folder,
         u"activity-edit-window"_s);
    host.windows().close(label);
    // value(0) yields a default-constructed entry when nobody has checked in.
    panel->placeOrder(panel->checkedIn().value(0));
    save(waitWindow(host, u"dialog-order-create-"_s, &label), folder, u"activity-order-window"_s);
    program.closeWindows();
    std::printf("saved to %s\n", qPrintable(folder.absolutePath()));
    return 0;
}
