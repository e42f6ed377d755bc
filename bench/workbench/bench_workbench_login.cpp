// The login of each demo role (admin, manager, finance, staff) until its workbench is painted
// with its figures, table or chart, and to-dos, as a median over several runs:
//   bench_workbench_login [data folder] [runs] [orders]
// The local service is seeded with `orders` orders (100,000 unless given) and topped up with as
// many finance records, written in one transaction. The data folder keeps the seeded service
// between runs; seeding takes a while the first time. Exits 1 when a median misses 150 ms.
#include "client/app/shell/app_shell.h"
#include "client/app/shell/application_routes.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/ui/style.h"
#include "client/workbench/workbench_install.h"
#include "client/workbench/workbench_view.h"
#include "service/local_service.h"
#include "service/seed/order_seed.h"
#include "service/storage/database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace xianyue;

namespace {

// Default for the third argument. The same number sets how many orders the service is seeded with
// and how many finance records the ledger is topped up to.
constexpr int kDefaultOrders = 100'000;
// Each role's median must be strictly below this. One median at or above it makes the program exit
// with 1.
constexpr double kTargetMs = 150.0;

// Tops the finance ledger up to `wanted` records spread over the last year, once.
void seedLedger(const QString& dataFolder, int wanted) {
    // Opens the service's SQLite file directly. The seeding service in main has already been
    // destroyed by the time this runs.
    service::Database db(dataFolder + u"/xianyue-service.sqlite3"_s);
    QString error;
    // If the database cannot be opened, nothing is added, and the benchmark goes on with whatever
    // ledger is already there.
    if (!db.open(&error))
        return;
    QSqlQuery count =
        db.run(u"SELECT COUNT(*) FROM records WHERE collection = 'financial_records'"_s);
    // If the count query returns no row, this counts as zero records.
    const int have = count.next() ? count.value(0).toInt() : 0;
    // Running again on the same folder adds nothing. A larger `wanted` adds only the difference.
    if (have >= wanted)
        return;
    // Store names are read so the records spread over the seeded stores. With no stores, every
    // record uses a single default name.
    QSqlQuery stores = db.run(
        u"SELECT json_extract(body, '$.store_name') FROM records "
        "WHERE collection = 'stores'"_s);
    QStringList names;
    while (stores.next())
        names.append(stores.value(0).toString());
    if (names.isEmpty())
        names.append(u"总店"_s);
    // Both values are taken once, so every inserted row shares the same timestamps and the same
    // reference day.
    const QDate today = QDate::currentDate();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // All inserts go into one transaction, so they are committed once rather than one by one.
    service::Database::Transaction transaction(db);
    // Numbering continues from the existing count. For example, with 40,000 records present and
    // 100,000 wanted, i runs from 40,000 to 99,999, adding 60,000 rows.
    for (int i = have; i < wanted; ++i) {
        // Three in four records are income and one in three is pending. For example, i = 5 gives
        // income, confirmed, amount 100 + 185 = 285, dated five days ago; amounts always stay
        // within 100..9099.
        const bool income = i % 4 != 0;
        const QJsonObject body{
            {u"type"_s, income ? u"income"_s : u"expense"_s},
            {u"status"_s, i % 3 == 0 ? u"pending"_s : u"confirmed"_s},
            {u"amount"_s, 100 + (i * 37) % 9000},
            {u"record_date"_s, today.addDays(-(i % 365)).toString(Qt::ISODate)},
            {u"store_name_snapshot"_s, names.at(i % names.size())},
            {u"category_name"_s, income ? u"订单收款"_s : u"地接付款"_s},
            {u"description"_s, u"批量流水 %1"_s.arg(i)},
            {u"employee_name"_s, u"许知夏"_s},
        };
        // The same id goes into the id column and inside the stored body.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QJsonObject stored = body;
        stored.insert(u"id"_s, id);
        db.run(
            u"INSERT INTO records (collection, id, body, created_at, updated_at) "
            "VALUES ('financial_records', ?, ?, ?, ?)"_s,
            {id, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)), now,
             now});
    }
    transaction.commit();
}

// Runs the event loop until the workbench has shown its figures (or 30 s have passed).
workbench::WorkbenchView* waitForWorkbench(QWidget* shell) {
    QElapsedTimer timer;
    timer.start();
    // Polls for at most 30,000 ms of wall time.
    while (timer.elapsed() < 30'000) {
        // The lookup is repeated on every pass because the view may only appear after the route
        // push has been handled.
        auto* view = shell->findChild<workbench::WorkbenchView*>();
        if (view && view->isLoaded())
            return view;
        // The zero-delay timer quits this nested loop as soon as it runs. Each pass therefore
        // handles the pending events once, then checks the view again.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::WaitForMoreEvents);
    }
    // After the timeout the caller treats the load as failed and exits with 2.
    return nullptr;
}

// Picks the middle element; for an even count it takes the upper one. Main always passes at least
// 3 values, for example 9 values give index 4.
double median(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return timings.at(timings.size() / 2);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // A non-numeric argument reads as 0. That still gives a seed scale of 1, and seedLedger then
    // adds nothing.
    const int wanted = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : kDefaultOrders;
    // Rounds up, so the seeded orders reach at least `wanted`, and the scale is never below 1.
    const int seedScale =
        std::max(1, (wanted + service::kDemoOrdersPerScale - 1) / service::kDemoOrdersPerScale);
    // An empty first argument counts as absent. The default folder name includes the order count,
    // so different sizes never share a folder.
    const QString dataFolder =
        argc > 1 && argv[1][0] != 0
            ? QString::fromLocal8Bit(argv[1])
            : QDir::current().filePath(u"bench-workbench-data-%1"_s.arg(wanted));
    // At least 3 recorded runs, 9 when the argument is not given.
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 9;

    QElapsedTimer seeding;
    seeding.start();
    {
        // This service exists only to seed the folder. It is destroyed at the end of the block,
        // before the ledger is written straight to the database.
        service::LocalService seeder({.dataDir = dataFolder, .seedScale = seedScale});
        if (!seeder.start(0)) {
            std::fprintf(stderr, "the local service did not start in %s\n", qPrintable(dataFolder));
            return 2;
        }
    }
    seedLedger(dataFolder, wanted);
    // The service the logins are measured against, built with the same options as the seeder.
    service::LocalService service({.dataDir = dataFolder, .seedScale = seedScale});
    if (!service.start(0))
        return 2;
    std::printf("service ready in %.1f s (%s)\n", seeding.elapsed() / 1000.0,
                qPrintable(dataFolder));

    workbench::installWorkbench();
    // A fresh temporary folder for client storage, so no stored state from earlier benchmark runs
    // is reused.
    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s, core::ApiConfig::fromSettings(service.apiBase(), QString()), nullptr, &storage);
    core::Router router(context, app::applicationRouteTable());
    auto& session = context.store<core::SessionStore>();
    bool allMet = true;
    for (const QString& account : {u"admin"_s, u"manager"_s, u"finance"_s, u"staff"_s}) {
        QList<double> timings;
        // One run more than requested. Run 0 is discarded as a warm-up, so `timings` ends up with
        // exactly `runs` entries.
        for (int run = 0; run < runs + 1; ++run) {
            QElapsedTimer timer;
            // The clock covers sign-in, building the shell, the route push, the load and the final
            // paint.
            timer.start();
            try {
                // Blocks while the login task runs its event loop. Any exception from it ends the
                // whole benchmark with 2.
                QCoro::waitFor(session.login(account, u"Xianyue@2026"_s));
            } catch (...) {
                std::fprintf(stderr, "login of %s failed\n", qPrintable(account));
                return 2;
            }
            if (qEnvironmentVariableIsSet("BENCH_TRACE"))
                std::fprintf(stderr, "%s run %d signed in\n", qPrintable(account), run);
            {
                // The shell the signed-in window shows, sent to the workbench as the login
                // form does.
                app::AppShell shell(context, router);
                // The shell is scoped to this run, so it is destroyed before logout and every run
                // builds a new one.
                shell.resize(1368, 824);
                shell.show();
                QCoro::waitFor(router.push(u"/workbench"_s));
                workbench::WorkbenchView* view = waitForWorkbench(&shell);
                if (!view) {
                    std::fprintf(stderr, "the workbench of %s did not load\n", qPrintable(account));
                    return 2;
                }
                // Forces a synchronous paint, so the measured time includes a painted frame.
                shell.repaint();
                const double elapsed = timer.nsecsElapsed() / 1e6;
                if (run > 0)  // the first run warms the caches
                    timings.append(elapsed);
            }
            if (qEnvironmentVariableIsSet("BENCH_TRACE"))
                std::fprintf(stderr, "%s run %d painted\n", qPrintable(account), run);
            // Logs out after the shell is gone, so the next run signs in from scratch.
            QCoro::waitFor(session.logout());
        }
        const double value = median(timings);
        // A role that misses the target does not stop the loop; the remaining roles are still
        // measured and printed.
        allMet = allMet && value < kTargetMs;
        std::printf(
            "%-8s login to workbench painted: median %.1f ms (min %.1f, max %.1f) over %d runs\n",
            qPrintable(account), value, *std::min_element(timings.cbegin(), timings.cend()),
            *std::max_element(timings.cbegin(), timings.cend()), int(timings.size()));
    }
    // Exits with 0 when every median is met and 1 when one missed; setup failures have already
    // returned 2.
    return allMet ? 0 : 1;
}
