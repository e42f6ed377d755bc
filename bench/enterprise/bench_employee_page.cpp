// The employee page against the local service seeded with 20,000 more employees, inside the
// application shell: the time from the navigation to "/enterprise/employees" until its rows are
// painted, as a median.
//   bench_employee_page [data folder] [runs]
// The data folder keeps the seeded service between runs. Exits 1 when the median misses 150 ms.
// Meant for a Release build.

#include "client/app/shell/app_shell.h"
#include "client/app/shell/application_routes.h"
#include "client/app/shell/shell_view.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/views/employee_management_view.h"
#include "client/enterprise/views/enterprise_install.h"
#include "client/ui/data_table.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/style.h"
#include "service/local_service.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// The median must be strictly below this value for the benchmark to pass.
constexpr double kTargetMs = 150.0;

// Blocks until the router's push task completes, then returns the task's bool result.
bool waitFor(QCoro::Task<bool> task) {
    return QCoro::waitFor(std::move(task));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-employee-page-data"_s);
    // At least 3 measured runs, 15 by default. The loop makes one extra run, which is discarded.
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 15;

    QElapsedTimer seeding;
    seeding.start();
    // Any scale above 1 seeds the 20,000 employees.
    service::LocalService service({.dataDir = dataFolder, .seedScale = 2});
    if (!service.start(0)) {
        std::fprintf(stderr, "the local service did not start in %s\n", qPrintable(dataFolder));
        return 2;
    }
    std::printf("service ready in %.1f s (%s)\n", seeding.elapsed() / 1000.0,
                qPrintable(dataFolder));

    // Registers the employee parts before the router and shell that navigate to them are built.
    enterprise::installEmployees();
    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s, core::ApiConfig::fromSettings(service.apiBase(), QString()), nullptr, &storage);
    core::Router router(context, app::applicationRouteTable());
    // Any exception from the login, of any type, ends the benchmark with code 2.
    try {
        QCoro::waitFor(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    } catch (...) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }
    app::AppShell shell(context, router);
    shell.resize(1368, 824);
    shell.show();

    QList<double> navigation;
    for (int run = 0; run < runs + 1; ++run) {
        // Leaving for the workbench makes each push to the employee page a real navigation.
        if (!waitFor(router.push(u"/workbench"_s))) {
            std::fprintf(stderr, "could not leave the employee page\n");
            return 2;
        }
        // Lets the work queued by leaving the page finish before the timer starts.
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        if (!waitFor(router.push(u"/enterprise/employees"_s))) {
            std::fprintf(stderr, "could not open the employee page\n");
            return 2;
        }
        auto* host = shell.findChild<app::ShellView*>();
        auto* page =
            host ? qobject_cast<enterprise::EmployeeManagementView*>(host->page()) : nullptr;
        if (!page) {
            std::fprintf(stderr, "the shell shows no employee page\n");
            return 2;
        }
        // Waits only if no employees are shown yet, for up to 20 s. Even after the signal arrives,
        // an empty list still counts as a failure.
        if (page->employees().isEmpty()) {
            QSignalSpy shown(page, &enterprise::EmployeeManagementView::rowsShown);
            if (!shown.wait(20000) || page->employees().isEmpty()) {
                std::fprintf(stderr, "the employee page showed no rows\n");
                return 2;
            }
        }
        // A synchronous repaint, so the measured time includes painting the rows.
        page->frame()->table()->viewport()->repaint();
        if (run > 0)  // the first run warms caches and connections
            navigation.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(navigation.begin(), navigation.end());
    // Index size / 2 gives the upper middle value. Runs is clamped to 3 or more, so the list is
    // never empty.
    const double median = navigation.at(navigation.size() / 2);
    std::printf(
        "navigation to painted rows: median %.1f ms (min %.1f, max %.1f), target < %.0f ms\n",
        median, navigation.first(), navigation.last(), kTargetMs);
    // Exits 1 when the median is 150 ms or more.
    return median < kTargetMs ? 0 : 1;
}
