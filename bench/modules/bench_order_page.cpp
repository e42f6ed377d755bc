// Opening the order list with 50 rows per page against the local service seeded with many
// orders, as a median over several runs of two timings:
//   - from the navigation to "/orders" until its rows are painted (the default tab), and
//   - from a keyword search (Enter in the search box) until the matching rows are painted.
//   bench_order_page [data folder] [runs] [orders]
// `orders` is 100,000 unless given (1000000 for an agency's years of orders). The data folder
// keeps the seeded service between runs, since seeding takes a while the first time; the
// default folder is named after the order count. Exits 1 when a median misses 100 ms. Meant for
// a Release build; never run by CTest.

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
#include "client/ui/search_box.h"
#include "client/ui/style.h"
#include "service/local_service.h"
#include "service/seed/order_seed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

constexpr int kDefaultOrders = 100'000;
constexpr int kRowsPerPage = 50;
constexpr double kTargetMs = 100.0;
// A customer's full name, as staff search for it; it matches about one order in a thousand.
const QString kKeyword = u"张建华"_s;

bool waitFor(QCoro::Task<bool> task) {
    return QCoro::waitFor(std::move(task));
}

// Runs the event loop until the page has shown a new set of rows (or 30 s have passed).
bool waitForRows(modules::ModulePageView* page) {
    QEventLoop loop;
    bool shown = false;
    QObject::connect(page, &modules::ModulePageView::rowsShown, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
    return shown;
}

// Types a keyword into the list's search box and presses Enter.
bool search(modules::ModulePageView* page, const QString& keyword) {
    auto* box = qobject_cast<ui::SearchBox*>(page->filterControl(u"keyword"_s));
    if (!box) {
        return false;
    }
    box->setText(keyword);
    Q_EMIT box->returnPressed();
    return true;
}

struct Medians {
    double median = 0;
    double min = 0;
    double max = 0;
};

Medians mediansOf(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return {timings.at(timings.size() / 2), timings.first(), timings.last()};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const int wanted = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : kDefaultOrders;
    // The demo seed makes orders in steps of one seed scale.
    const int seedScale =
        std::max(1, (wanted + service::kDemoOrdersPerScale - 1) / service::kDemoOrdersPerScale);
    const QString dataFolder = argc > 1 && argv[1][0] != 0
                                   ? QString::fromLocal8Bit(argv[1])
                                   : QDir::current().filePath(u"bench-order-page-data-%1"_s.arg(
                                         seedScale * service::kDemoOrdersPerScale));
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 15;

    QElapsedTimer seeding;
    seeding.start();
    service::LocalService service({.dataDir = dataFolder, .seedScale = seedScale});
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

    QList<double> openings;
    QList<double> searches;
    qint64 listed = 0;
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
        const double opening = timer.nsecsElapsed() / 1e6;
        listed = orders.orderTotal();

        timer.restart();
        if (!search(page, kKeyword) || !waitForRows(page)) {
            std::fprintf(stderr, "the keyword search did not show its rows\n");
            return 2;
        }
        page->table()->viewport()->repaint();
        const double searching = timer.nsecsElapsed() / 1e6;
        const QList<QJsonObject> found = page->visibleRows();
        if (found.isEmpty() ||
            !found.first().value(u"customer_name"_s).toString().contains(kKeyword)) {
            std::fprintf(stderr, "the keyword search shows %lld unexpected rows\n",
                         static_cast<long long>(found.size()));
            return 2;
        }
        if (run > 0) {  // the first run warms caches and connections
            openings.append(opening);
            searches.append(searching);
        }
    }
    const Medians opening = mediansOf(openings);
    const Medians searching = mediansOf(searches);
    std::printf("orders in the default tab: %lld, rows per page: %d, runs: %d\n",
                static_cast<long long>(listed), kRowsPerPage, int(openings.size()));
    std::printf("default tab, navigation to painted rows: median %.1f ms (min %.1f, max %.1f)\n",
                opening.median, opening.min, opening.max);
    std::printf("keyword \"%s\", search to painted rows: median %.1f ms (min %.1f, max %.1f)\n",
                qPrintable(kKeyword), searching.median, searching.min, searching.max);
    const bool met = opening.median <= kTargetMs && searching.median <= kTargetMs;
    std::printf("target: each median at most %.0f ms: %s\n", kTargetMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
