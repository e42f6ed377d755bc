// Renders the order list inside the application shell, logged in to a local service with demo
// data, with its detail and payment dialogs, so the page can be looked at without a display:
//   QT_QPA_PLATFORM=offscreen order_page_snapshots <folder>
#include "tests/app/shell/shell_fixture.h"

#include "client/app/shell/app_shell.h"
#include "client/modules/page/module_page_install.h"
#include "client/modules/page/module_page_view.h"
#include "client/ui/data_table.h"
#include "client/ui/style.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Waits 150 ms so pending layout and paint events are processed, then saves the widget's current
// look as <name>.png. Returns false if the image could not be written.
bool save(QWidget& widget, const QDir& folder, const QString& name) {
    QTest::qWait(150);
    return widget.grab().save(folder.filePath(name + u".png"_s));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // The output folder comes from the first argument or, without one, the current directory, and
    // is created if it is missing.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(folder.path());

    QTemporaryDir data;
    // The service keeps its data in a temporary folder that is removed when the program ends.
    service::LocalService service({.dataDir = data.path()});
    if (!service.start(0)) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    modules::installModulePage();
    shell_fixture::Window window(service.apiBase());
    // A failed login or a failed route to /orders ends the program with exit code 1 before
    // anything is shown.
    if (testing::finish(window.session().login(u"admin"_s, u"Xianyue@2026"_s)).failed ||
        !window.go(u"/orders"_s)) {
        std::fprintf(stderr, "could not open the order list\n");
        return 1;
    }
    // The shell is sized and shown so grab() captures it laid out at 1368 by 824.
    app::AppShell shell(window.context, window.router);
    shell.resize(1368, 824);
    shell.show();
    auto* page = shell.findChild<modules::ModulePageView*>();
    if (!page) {
        std::fprintf(stderr, "the shell shows no order list\n");
        return 1;
    }
    QTest::qWait(800);  // store, route and staff choices arrive
    bool saved = save(shell, folder, u"orders"_s);

    // Rows 0 and 2 are selected so the second image shows the selection state.
    page->table()->setRowSelected(0, true);
    page->table()->setRowSelected(2, true);
    // Each save runs before the && with the earlier result, so every image is still attempted,
    // while any failed save makes the exit code 1.
    saved = save(shell, folder, u"orders-selected"_s) && saved;

    page->runRowAction(u"详情"_s, page->visibleRows().first());
    saved = save(shell, folder, u"orders-detail"_s) && saved;
    // Escape goes to the focused widget when there is one, otherwise to the shell. The overlays
    // are then closed too, so the payment dialog opens over a clear page.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &shell,
                    Qt::Key_Escape);
    QTest::qWait(100);
    for (QWidget* overlay : shell.findChildren<QWidget*>(u"modalOverlay"_s)) {
        overlay->close();
    }

    page->runRowAction(u"新增收款"_s, page->visibleRows().first());
    saved = save(shell, folder, u"orders-payment"_s) && saved;

    // Prints the folder so the caller knows where the images went.
    std::printf("%s\n", qPrintable(folder.path()));
    return saved ? 0 : 1;
}
