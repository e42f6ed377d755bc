// Every page of the program, as the demo administrator sees it in the main window: each page
// opens from its address, a screen reader would read it right (every control named, no name
// hiding a label's text, every value control exposing what it shows), and Tab moves through it
// as the eye reads.

#include "client/app/areas/install_areas.h"
#include "client/core/access/route_table.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/tab_order.h"
#include "tests/app/shell/host_fixture.h"

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// The page the shell shows, without the shell's menu around it.
QWidget* pageOf(QWidget* window) {
    QWidget* page = window->findChild<QWidget*>(u"pageRoot"_s);
    return page ? page : window;
}

}  // namespace

class EveryPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        app::installAreas();
        QVERIFY(m_program.start(u"admin"_s));
        m_program.mainWindow->resize(1480, 900);
    }

    void everyPageOpensAndReadsRight() {
        core::Router& router = m_program.root->router();
        QStringList failures;
        for (const core::RouteEntry& route : router.table().routes()) {
            if (route.kind != core::RouteKind::ShellPage)
                continue;
            const auto shown = testing::finish(router.push(route.path));
            if (!shown.value.value_or(false)) {
                failures.append(route.path + u": not shown"_s);
                continue;
            }
            // Another page shown instead (a role's own workbench) is checked under its own path.
            if (router.current().path != route.path)
                continue;
            // Let the page's first loads from the local service arrive and lay out.
            QTest::qWait(250);
            for (const QString& finding : ui::accessibilityFindings(m_program.mainWindow))
                failures.append(route.path + u": "_s + finding);
            for (const QString& jump : ui::tabOrderJumps(pageOf(m_program.mainWindow)))
                failures.append(route.path + u": Tab jumps back "_s + jump);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

    void cleanupTestCase() { m_program.closeWindows(); }

private:
    host_fixture::RunningProgram m_program;
};

QTEST_MAIN(EveryPageTest)
#include "tst_every_page.moc"
