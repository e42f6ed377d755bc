// Renders each demo role's workbench into PNG files (not a test):
//   workbench_snapshots <folder> [suffix]
// The main window at its working size, and the whole page unscrolled.
#include "client/app/areas/install_areas.h"
#include "client/workbench/workbench_view.h"
#include "tests/app/shell/host_fixture.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    // A QApplication is needed because the widgets are rendered with grab().
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The folder defaults to the system temp directory when no argument is given.
    const QString folder = arguments.value(1, QDir::tempPath());
    const QString suffix = arguments.value(2, u"100"_s);
    xianyue::app::installAreas();
    // Each account starts its own program and closes it before the next one, so no state carries
    // over between the captures.
    for (const QString& account : {u"admin"_s, u"manager"_s, u"finance"_s, u"staff"_s}) {
        host_fixture::RunningProgram program;
        // A failed start ends the run with exit code 1; PNGs saved for earlier accounts remain.
        if (!program.start(account))
            return 1;
        program.mainWindow->resize(1368, 824);
        (void)xianyue::testing::finish(program.root->router().push(u"/workbench"_s));
        xianyue::workbench::WorkbenchView* view = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                view = program.mainWindow->findChild<xianyue::workbench::WorkbenchView*>();
                return view && view->isLoaded();
            },
            20000);
        // A further 600 ms lets the view finish painting after it reports loaded.
        QTest::qWait(600);
        program.mainWindow->grab().save(u"%1/wb-%2-%3.png"_s.arg(folder, account, suffix));
        if (view) {
            // Grabbing the scroll area's inner widget renders the whole page, including the part
            // beyond the viewport.
            if (auto* scroll = view->findChild<QScrollArea*>()) {
                QWidget* page = scroll->widget();
                page->grab().save(u"%1/wb-%2-%3-page.png"_s.arg(folder, account, suffix));
            }
        }
        program.closeWindows();
    }
    return 0;
}
