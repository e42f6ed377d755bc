// The scattered-tour plan list over 100,000 plans of the local service: the time from arriving
// on the page until its first rows are painted, and from a filter change until the filtered rows
// are painted, each as a median.
//   bench_scattered_plans [data folder] [runs]
// The data folder keeps the seeded plans between runs. Exits 1 when a median misses 150 ms.
// Meant for a Release build.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/tours/scattered/scattered_tour_plan_view.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/style.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/service_context.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/tours/scattered_plan_routes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Seeding tops up to this count, and the counts are compared against it.
constexpr int kPlans = 100'000;
constexpr double kTargetMs = 150.0;

// Sorts its own copy and returns the upper middle, e.g. index 7 of 15 timings.
double median(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return timings.at(timings.size() / 2);
}

// Returns false when no rowsShown arrives within 30 s of creating the spy. Signals emitted before
// that point are not seen.
bool waitForRows(tours::scattered::ScatteredTourPlanView& page) {
    QSignalSpy shown(&page, &tours::scattered::ScatteredTourPlanView::rowsShown);
    return shown.wait(30000);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-scattered-data"_s);
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 15;

    // Covers opening, seeding and any bulk insert, all reported on the "service ready" line.
    QElapsedTimer seeding;
    seeding.start();
    QString error;
    auto service = service::ServiceContext::open({.dataDir = dataFolder}, &error);
    if (!service) {
        std::fprintf(stderr, "the service data did not open: %s\n", qPrintable(error));
        return 2;
    }
    service::registerServiceModules(*service);
    service->seed();
    // Counts plans with SQL directly. If the query gives no row, existing is 0.
    QSqlQuery counted = service->database().run(u"SELECT COUNT(*) FROM scattered_plans"_s);
    const int existing = counted.next() ? counted.value(0).toInt() : 0;
    // Any count below kPlans empties the table and rebuilds all kPlans plans with the store names
    // read from the stores collection. A folder that already holds at least kPlans skips this.
    if (existing < kPlans) {
        QStringList stores;
        for (const QJsonObject& store : service->records().all(service::collection_names::stores()))
            stores.append(store.value(u"store_name"_s).toString());
        service->database().run(u"DELETE FROM scattered_plans"_s);
        service::Database::Transaction transaction(service->database());
        service::insertScatteredPlans(service->database(), kPlans, stores);
        transaction.commit();
    }
    service::ApiServer server(service->dispatcher());
    if (!server.listen(0, &error)) {
        std::fprintf(stderr, "the service did not listen: %s\n", qPrintable(error));
        return 2;
    }
    std::printf("service ready in %.1f s (%s)\n", seeding.elapsed() / 1000.0,
                qPrintable(dataFolder));

    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s,
        core::ApiConfig::fromSettings(u"http://127.0.0.1:%1/api"_s.arg(server.port()), QString()),
        nullptr, &storage);
    try {
        QCoro::waitFor(context.store<core::SessionStore>().login(u"planner"_s, u"Xianyue@2026"_s));
    } catch (...) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }

    QList<double> navigation;
    QList<double> filtering;
    // Each iteration times arrival on a fresh page, then a filter change on that same page. With
    // the default 15 the loop runs 16 times and keeps 15 pairs.
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        auto page = std::make_unique<tours::scattered::ScatteredTourPlanView>(context);
        page->resize(1368, 760);
        page->show();
        if (!waitForRows(*page)) {
            std::fprintf(stderr, "the plan list showed no rows\n");
            return 2;
        }
        // Synchronous repaint keeps the painting of the first rows inside the arrival time.
        page->frame()->table()->viewport()->repaint();
        const double arrived = timer.nsecsElapsed() / 1e6;
        // Pending events are handled before the filter timer restarts, so work left over from
        // arrival is not counted against the filter change.
        QApplication::processEvents();

        timer.restart();
        // Even runs filter on "pending" and odd runs on "confirmed".
        const QString status = run % 2 == 0 ? u"pending"_s : u"confirmed"_s;
        // Sets the value on the bar, then emits valueChanged for plan_status with that same value,
        // so listeners see the change as if it came from an edit.
        page->frame()->filterBar()->setValue(u"plan_status"_s, status);
        Q_EMIT page->frame()->filterBar()->valueChanged(u"plan_status"_s, status);
        if (!waitForRows(*page) || page->pageRows().isEmpty()) {
            std::fprintf(stderr, "the filtered list showed no rows\n");
            return 2;
        }
        page->frame()->table()->viewport()->repaint();
        const double filtered = timer.nsecsElapsed() / 1e6;
        if (run > 0) {  // the first run warms caches and connections
            navigation.append(arrived);
            filtering.append(filtered);
        }
    }
    // The "10" is fixed text here, not a value read from the page.
    std::printf("plans: %d, rows per page: 10, runs: %d\n", kPlans, int(navigation.size()));
    std::printf("navigation to painted rows: median %.1f ms, target < %.0f ms\n",
                median(navigation), kTargetMs);
    std::printf("filter change to painted rows: median %.1f ms, target < %.0f ms\n",
                median(filtering), kTargetMs);
    // Exits with 0 only when both navigation and filtering medians are below 150 ms.
    return median(navigation) < kTargetMs && median(filtering) < kTargetMs ? 0 : 1;
}
