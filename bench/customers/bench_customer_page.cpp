// The customer list against the local service seeded with 100,000 customers, inside the
// application shell: the time from the navigation to "/customers" until its rows are painted,
// and from a keyword search until the matching rows are painted, each as a median.
//   bench_customer_page [data folder] [runs]
// The data folder keeps the seeded service between runs (seeding takes a while the first time).
// Exits 1 when a median misses 150 ms. Meant for a Release build.

#include "client/app/shell/app_shell.h"
#include "client/app/shell/application_routes.h"
#include "client/app/shell/shell_view.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_install.h"
#include "client/customers/customer_list_view.h"
#include "client/customers/customer_store.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/search_box.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"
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

constexpr int kSeedScale = 334;  // 300 demo customers per scale: 100,200 customers
constexpr double kTargetMs = 150.0;

// Blocks until the router's push task completes, then returns the task's bool result.
bool waitFor(QCoro::Task<bool> task) {
    return QCoro::waitFor(std::move(task));
}

double median(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return timings.at(timings.size() / 2);
}

// Sorts so that first and last are the minimum and maximum. median() then sorts its own copy
// again.
void report(const char* what, QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    std::printf("%s: median %.1f ms (min %.1f, max %.1f), target < %.0f ms\n", what,
                median(timings), timings.first(), timings.last(), kTargetMs);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // The default folder sits under the working directory, so later runs reuse the already seeded
    // service.
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-customer-page-data"_s);
    // At least 3 measured runs, 15 by default. The loop makes one extra run, which is discarded.
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 15;

    // This timing covers the service start, including any seeding on a fresh folder.
    QElapsedTimer seeding;
    seeding.start();
    service::LocalService service({.dataDir = dataFolder, .seedScale = kSeedScale});
    if (!service.start(0)) {
        std::fprintf(stderr, "the local service did not start in %s\n", qPrintable(dataFolder));
        return 2;
    }
    std::printf("service ready in %.1f s (%s)\n", seeding.elapsed() / 1000.0,
                qPrintable(dataFolder));

    customers::installCustomers();
    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s, core::ApiConfig::fromSettings(service.apiBase(), QString()), nullptr, &storage);
    core::Router router(context, app::applicationRouteTable());
    try {
        // Any exception from the login, of any type, ends the benchmark with code 2.
        QCoro::waitFor(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    } catch (...) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }
    app::AppShell shell(context, router);
    shell.resize(1368, 824);
    shell.show();

    QList<double> navigation;
    QList<double> search;
    qint64 total = 0;
    for (int run = 0; run < runs + 1; ++run) {
        // Leaving for the workbench before each run makes the push to "/customers" a real
        // navigation.
        if (!waitFor(router.push(u"/workbench"_s))) {
            std::fprintf(stderr, "could not leave the customer list\n");
            return 2;
        }
        // Lets the work queued by leaving the list finish before the timer starts.
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        if (!waitFor(router.push(u"/customers"_s))) {
            std::fprintf(stderr, "could not open the customer list\n");
            return 2;
        }
        // The page host's current view (the one left before may not be deleted yet).
        const double routed = timer.nsecsElapsed() / 1e6;
        // Setting BENCH_TRACE also prints how long routing alone took.
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::printf("  routed after %.1f ms\n", routed);
        auto* host = shell.findChild<app::ShellView*>();
        auto* page = host ? qobject_cast<customers::CustomerListView*>(host->page()) : nullptr;
        if (!page) {
            std::fprintf(stderr, "the shell shows no customer list\n");
            return 2;
        }
        // Rows may already be present when push returns. Only if they are not does it wait, up to
        // 20 s, for rowsShown.
        if (page->rows().isEmpty()) {
            QSignalSpy shown(page, &customers::CustomerListView::rowsShown);
            if (!shown.wait(20000)) {
                std::fprintf(stderr, "the customer list showed no rows\n");
                return 2;
            }
        }
        // A synchronous repaint, so the measured time includes painting the rows.
        page->frame()->table()->viewport()->repaint();
        const double opened = timer.nsecsElapsed() / 1e6;
        // Read on every run. Only the last run's value is printed.
        total = page->frame()->controller()->total();

        // A keyword typed and confirmed with Enter (no debounce wait), to the matching rows.
        const QString keyword = page->rows().at(run % page->rows().size()).customerName;
        auto* box = qobject_cast<ui::SearchBox*>(
            page->frame()->filterBar()->control(u"customer_keyword"_s));
        // The spy is attached before the text changes, so a rowsShown emitted during the search is
        // not missed.
        QSignalSpy shown(page, &customers::CustomerListView::rowsShown);
        timer.restart();
        box->setText(keyword);
        Q_EMIT box->returnPressed();
        // On failure, the toast messages of the page are joined with '|' and printed to help
        // explain why.
        if (!shown.wait(20000) || page->rows().isEmpty()) {
            std::fprintf(stderr, "the keyword search for %s showed no rows: %s\n",
                         qPrintable(keyword),
                         qPrintable(ui::ToastStack::of(page)->messages().join(u'|')));
            return 2;
        }
        page->frame()->table()->viewport()->repaint();
        const double searched = timer.nsecsElapsed() / 1e6;
        if (run > 0) {  // the first run warms caches and connections
            navigation.append(opened);
            search.append(searched);
        }
    }
    std::printf("customers: %lld, rows per page: 10, runs: %d\n", static_cast<long long>(total),
                int(navigation.size()));
    report("navigation to painted rows", navigation);
    report("keyword search to painted rows", search);
    // Exits 1 unless both medians are strictly below 150 ms.
    return median(navigation) < kTargetMs && median(search) < kTargetMs ? 0 : 1;
}
