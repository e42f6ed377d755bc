// Opening the order list with 50 rows per page against the local service seeded with 100,000
// orders: the time from the navigation to "/orders" until its rows are painted, as a median.
//   bench_order_page [data folder] [runs]
// The data folder keeps the seeded service between runs (seeding 100,000 orders takes a while
// the first time). Exits 1 when the median misses 150 ms. Meant for a Release build.

#include "client/app/shell/app_shell.h"
#include "client/app/shell/application_routes.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/modules/page/module_page_install.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/order_store.h"
#include "client/ui/data_table.h"
#include "client/ui/style.h"
#include "service/local_service.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

constexpr int kSeedScale = 334;  // 300 demo orders per scale: 100,200 orders
constexpr int kRowsPerPage = 50;
constexpr double kTargetMs = 150.0;

bool waitFor(QCoro::Task<bool> task) {
    return QCoro::waitFor(std::move(task));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-order-page-data"_s);
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 15;

    QElapsedTimer seeding;
    seeding.start();
    service::LocalService service({.dataDir = dataFolder, .seedScale = kSeedScale});
    if (!service.start(0)) {
        std::fprintf(stderr, "the local service did not start in %s\n", qPrintable(dataFolder));
        return 2;
    }
    std::printf("service ready in %.1f s (%s)\n", seeding.elapsed() / 1000.0,
                qPrintable(dataFolder));

    modules::installModulePage();
    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s, core::ApiConfig::fromSettings(service.apiBase(), QString()), nullptr, &storage);
    core::Router router(context, app::applicationRouteTable());
    try {
        QCoro::waitFor(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    } catch (...) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }
    app::AppShell shell(context, router);
    shell.resize(1368, 824);
    shell.show();
    auto& orders = context.store<orders::OrderStore>();

    QList<double> timings;
    for (int run = 0; run < runs + 1; ++run) {
        if (!waitFor(router.push(u"/workbench"_s))) {
            std::fprintf(stderr, "could not leave the order list\n");
            return 2;
        }
        QApplication::processEvents();
        // As when the list is opened for the first time with the page size the user chose.
        orders.reset();
        orders.setListPageSize(kRowsPerPage);

        QElapsedTimer timer;
        timer.start();
        if (!waitFor(router.push(u"/orders"_s))) {
            std::fprintf(stderr, "could not open the order list\n");
            return 2;
        }
        auto* page = shell.findChild<modules::ModulePageView*>();
        if (!page || page->visibleRows().size() != kRowsPerPage) {
            std::fprintf(stderr, "the order list shows %lld rows\n",
                         page ? static_cast<long long>(page->visibleRows().size()) : -1LL);
            return 2;
        }
        page->table()->viewport()->repaint();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        if (run > 0) {  // the first run warms caches and connections
            timings.append(elapsed);
        }
    }
    std::sort(timings.begin(), timings.end());
    const double median = timings.at(timings.size() / 2);
    std::printf("orders: %lld, rows per page: %d, runs: %d\n",
                static_cast<long long>(orders.orderTotal()), kRowsPerPage, int(timings.size()));
    std::printf(
        "navigation to painted rows: median %.1f ms (min %.1f, max %.1f), target < %.0f ms\n",
        median, timings.first(), timings.last(), kTargetMs);
    return median < kTargetMs ? 0 : 1;
}
