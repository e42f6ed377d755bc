// Renders the coupon page, its dialogs and its drawer, logged in to a local service with demo
// data, so they can be looked at without a display (not a test):
//   QT_QPA_PLATFORM=offscreen coupon_snapshots <folder>

#include "client/core/window/window_context.h"
#include "client/marketing/coupon_forms.h"
#include "client/marketing/coupon_operations.h"
#include "client/marketing/marketing_install.h"
#include "client/marketing/views/coupon_form_dialogs.h"
#include "client/marketing/views/coupon_management_view.h"
#include "client/marketing/views/marketing_distribution_dialog.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/style.h"
#include "client/ui/value_tabs.h"
#include "tests/customers/customer_windows.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::marketing;

namespace {

// Waits 300 ms so layout, painting and any replies that have just arrived settle before the grab.
// The image is written as `<name>.png` inside the folder, and the return value only says whether
// that file was written. Every caller here ignores it.
bool save(QWidget& widget, const QDir& folder, const QString& name) {
    QTest::qWait(300);
    return widget.grab().save(folder.filePath(name + u".png"_s));
}

// Rejects every ModalOverlay found among the host's children, then waits 100 ms so they are gone
// before the next dialog opens. This keeps one picture from showing the previous dialog
// underneath.
void closeDialogs(QWidget& host) {
    for (auto* dialog : host.findChildren<ui::ModalOverlay*>())
        dialog->reject();
    QTest::qWait(100);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // The output folder is the first argument if one is given, otherwise the current directory.
    // mkpath creates it, with any missing parents, before anything is saved.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(folder.path());
    installMarketing();

    testing::RunningService service;
    // Exit code 1 when the local service does not start or the admin login fails, since every
    // picture depends on its demo data.
    if (!service.started())
        return 1;
    CustomerWindows windows(service.apiBase());
    if (!windows.login(u"admin"_s))
        return 1;
    // This logged-in context from CustomerWindows is the one passed to the window-style dialogs at
    // the end of main.
    core::WindowContext& main = windows.main();

    // No host events: the page's own dialogs, as without a desktop host.
    QTemporaryDir storageFolder;
    // The storage file lives in a temporary directory that is removed when storageFolder goes out
    // of scope at the end of main, so runs do not share stored state.
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext plain(u"main"_s,
                              core::ApiConfig::fromSettings(service.apiBase(), QString()), nullptr,
                              &storage);
    // The outcome of finish is not checked, so a failed login shows up only in the pictures.
    testing::finish(plain.store<core::SessionStore>().login(u"admin"_s, testing::kDemoPassword));

    CouponManagementView page(plain);
    page.resize(1368, 824);
    page.show();
    // The spy exists before the first rowsShown arrives. Its wait ends at the first emission or
    // after 20 s. The result is ignored, so a slow load still yields a picture of whatever is on
    // screen.
    QSignalSpy shown(&page, &CouponManagementView::rowsShown);
    shown.wait(20000);
    save(page, folder, u"coupon-page-batches"_s);
    for (const QString& tab : {u"gifts"_s, u"packages"_s, u"issue-records"_s}) {
        page.frame()->tabs()->setCurrentValue(tab);
        QSignalSpy labels(&page, &CouponManagementView::labelsShown);
        // Each tab gets a fresh spy for labelsShown. The issue-records tab is given 10 s and the
        // others 1.5 s, and each wait ends early once the signal arrives.
        labels.wait(tab == u"issue-records" ? 10000 : 1500);
        save(page, folder, u"coupon-page-"_s + tab);
    }
    page.frame()->tabs()->setCurrentValue(u"coupons"_s);
    // The spy from the first load is reused. wait() only counts an emission made after the call,
    // so this waits for the coupons tab to reload.
    shown.wait(10000);
    QTest::qWait(300);
    // The first coupons row, or an empty object when the tab has no rows, since QList::value
    // returns a default value out of range. It feeds the edit form and all three window payloads.
    const QJsonObject batch = page.rows().value(0);
    // An empty row object opens the form for a new batch; passing the batch row opens the same
    // dialog in edit mode.
    openBatchFormDialog(&page, plain, {}, {});
    save(page, folder, u"coupon-batch-form-new"_s);
    closeDialogs(page);
    openBatchFormDialog(&page, plain, batch, {});
    save(page, folder, u"coupon-batch-form-edit"_s);
    closeDialogs(page);
    page.runRowAction(u"distribute"_s, 0);
    // Row actions get fixed waits rather than signals, so the picture shows what arrived within
    // that time (1.5 s here, 1 s for the drawer).
    QTest::qWait(1500);
    save(page, folder, u"coupon-distribution-dialog"_s);
    closeDialogs(page);
    page.runRowAction(u"detail"_s, 0);
    QTest::qWait(1000);
    save(page, folder, u"coupon-detail-drawer"_s);
    closeDialogs(page);
    openGiftFormDialog(&page, plain, {}, {});
    save(page, folder, u"coupon-gift-form"_s);
    closeDialogs(page);
    // After this switch, rows() holds packages, so value(0) below is the first package rather than
    // the coupon batch.
    page.frame()->tabs()->setCurrentValue(u"packages"_s);
    shown.wait(10000);
    QTest::qWait(300);
    openPackageFormDialog(&page, plain, page.rows().value(0), {});
    // The package form gets an extra 800 ms on top of save's own 300 ms before the grab.
    QTest::qWait(800);
    save(page, folder, u"coupon-package-form"_s);
    closeDialogs(page);
    page.runRowAction(u"detail"_s, 0);
    QTest::qWait(1000);
    save(page, folder, u"coupon-package-drawer"_s);
    closeDialogs(page);
    page.runRowAction(u"distribute"_s, 0);
    QTest::qWait(600);
    save(page, folder, u"coupon-package-issue"_s);
    closeDialogs(page);

    // The window forms as their dialog windows show them.
    BatchForm form;
    // A default-constructed BatchForm gives the empty form as its window shows it.
    const modules::ActionDialogPayload payload = batchWindowPayload(form, QString());
    // Each window is a stack object with no parent widget, shown on its own, and destroyed only
    // when main returns.
    modules::ModuleActionDialog window(payload, modules::DialogPresentation::InWindow, nullptr,
                                       &main);
    window.resize(860, 800);
    window.show();
    save(window, folder, u"coupon-batch-window"_s);
    const modules::ActionDialogPayload distribution =
        distributionWindowPayload(batch, u"coupon"_s, true, distributionKey(u"coupon"_s, u"x"_s));
    modules::ModuleActionDialog distributionWindow(
        distribution, modules::DialogPresentation::InWindow, nullptr, &main);
    distributionWindow.resize(700, 620);
    distributionWindow.show();
    save(distributionWindow, folder, u"coupon-distribution-window"_s);
    const modules::ActionDialogPayload removal = deleteBatchWindowPayload(batch);
    modules::ModuleActionDialog removalWindow(removal, modules::DialogPresentation::InWindow,
                                              nullptr, &main);
    removalWindow.resize(560, 360);
    removalWindow.show();
    save(removalWindow, folder, u"coupon-delete-window"_s);
    // Only reached after every grab has been attempted. Failed saves are not reported, so the
    // folder may hold fewer files than the names above.
    std::printf("snapshots written to %s\n", qPrintable(folder.path()));
    return 0;
}
