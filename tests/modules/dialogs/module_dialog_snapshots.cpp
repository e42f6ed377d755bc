// Renders the generic action form and the generic detail with realistic content into PNG files
// (not a test), so their look can be checked without a display:
//   QT_QPA_PLATFORM=offscreen module_dialog_snapshots <folder>

#include "dialog_samples.h"
#include "module_dialog_host.h"

#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/ui/style.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::modules;

namespace {

// Answers a default ActionResult at once. The snapshot never submits the form, but the in-page
// opener needs a handler to be passed.
QCoro::Task<ActionResult> noHandler(ActionDialogPayload, QJsonObject) {
    co_return ActionResult{};
}

// Shows the widget and waits 50 ms so layout and style settle before the grab. It then writes
// name.png into folder, prints saved or FAILED with the path, and returns whether the file was
// written.
bool save(QWidget* widget, const QDir& folder, const QString& name) {
    widget->show();
    QTest::qWait(50);
    const QString path = folder.filePath(name + u".png"_s);
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    xianyue::ui::applyAppStyle(app);
    // The first argument is the output folder. With no argument, the files go to /tmp.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp"_s);
    ModuleDialogHost windows;
    // Answers true for any string. It is passed to both detail dialogs as their check.
    const auto allowAll = [](const QString&) { return true; };
    bool ok = true;

    {
        ModuleActionDialog form(dialog_samples::activityForm(), DialogPresentation::InWindow);
        form.resize(actionWindowSize(form.payload()));
        // save is called before the && so that every snapshot is attempted even after a failure.
        // Once any save fails, ok stays false.
        ok = save(&form, folder, u"action-window-activity"_s) && ok;
    }
    {
        QWidget page;
        page.resize(1280, 860);
        page.setObjectName(u"snapshotPage"_s);
        page.setStyleSheet(u"QWidget#snapshotPage { background: #f3f5f9; }"_s);
        // The payment form opens inside page, so grabbing page captures the page background and
        // the dialog together.
        openModuleActionDialogInPage(&page, dialog_samples::paymentForm(), &noHandler);
        ok = save(&page, folder, u"action-in-page-payment"_s) && ok;
    }
    {
        ModuleDetailDialog detail(windows.main(), dialog_samples::supplierDetail(),
                                  DialogPresentation::InWindow, allowAll);
        // The dialog is sized from the size table for its page key, so the image has the
        // dimensions the window would be given.
        detail.resize(detailWindowSizes(detail.payload().pageKey).size);
        ok = save(&detail, folder, u"detail-window-supplier"_s) && ok;
    }
    {
        ModuleDetailDialog detail(windows.main(), dialog_samples::orderDetail(),
                                  DialogPresentation::InWindow, allowAll);
        detail.resize(detailWindowSizes(detail.payload().pageKey).size);
        ok = save(&detail, folder, u"detail-window-order"_s) && ok;
    }
    {
        QWidget page;
        page.resize(1280, 900);
        page.setObjectName(u"snapshotPage"_s);
        page.setStyleSheet(u"QWidget#snapshotPage { background: #f3f5f9; }"_s);
        openModuleDetailInPage(windows.main(), &page, dialog_samples::supplierDetail(), {});
        ok = save(&page, folder, u"detail-in-page-supplier"_s) && ok;
    }
    // The exit status is 1 if any snapshot failed to save, and 0 otherwise.
    return ok ? 0 : 1;
}
