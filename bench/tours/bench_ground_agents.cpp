// The supplier register with 5,000 suppliers on the local service: the time from opening the
// page until every supplier is read and the first page is painted, as a median.
//   bench_ground_agents [data folder] [runs]
// Exits 1 when the median misses 600 ms. Meant for a Release build.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/tours/ground_agents/ground_agent_management_view.h"
#include "client/tours/ground_agents/ground_agent_store.h"
#include "client/ui/data_table.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/style.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// The register must hold at least this many supplier records before any run is timed.
constexpr int kSuppliers = 5'000;
constexpr double kTargetMs = 600.0;

// timings is taken by value, so the caller's list stays unsorted. With 11 timings it returns index
// 5, the middle one.
double median(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return timings.at(timings.size() / 2);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // With no argument, the data folder is created under the current directory and kept
    // afterwards, so later runs reuse it.
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-ground-agents-data"_s);
    // Asks for at least 3 runs, even when a smaller or non-numeric count is given; the default is
    // 11.
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 11;

    QString error;
    auto service = service::ServiceContext::open({.dataDir = dataFolder}, &error);
    if (!service) {
        std::fprintf(stderr, "the service data did not open: %s\n", qPrintable(error));
        return 2;
    }
    service::registerServiceModules(*service);
    service->seed();
    // Only missing suppliers are added, in one transaction. With 1,200 present, indexes 1,200 to
    // 4,999 are inserted, and a later run over the same folder inserts none. i = 5 gives phone
    // "13810000005", odd i gives a hotel, and i % 9 == 0 gives an inactive record.
    const qint64 existing = service->records().count(u"ground_agents"_s);
    if (existing < kSuppliers) {
        service::Database::Transaction transaction(service->database());
        for (qint64 i = existing; i < kSuppliers; ++i) {
            service->records().insert(u"ground_agents"_s,
                                      {{u"name"_s, u"基准供应商%1"_s.arg(i)},
                                       {u"supplier_type"_s, i % 2 ? u"hotel"_s : u"ground_agent"_s},
                                       {u"contact_person"_s, u"联系人%1"_s.arg(i % 97)},
                                       {u"contact_phone"_s, u"138%1"_s.arg(10000000 + i)},
                                       {u"region"_s, u"浙江省杭州市"_s},
                                       {u"status"_s, i % 9 == 0 ? u"inactive"_s : u"active"_s}});
        }
        transaction.commit();
    }
    service::ApiServer server(service->dispatcher());
    if (!server.listen(0, &error)) {
        std::fprintf(stderr, "the service did not listen: %s\n", qPrintable(error));
        return 2;
    }
    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s,
        core::ApiConfig::fromSettings(u"http://127.0.0.1:%1/api"_s.arg(server.port()), QString()),
        nullptr, &storage);
    // A login that throws ends the program with exit 2.
    try {
        QCoro::waitFor(context.store<core::SessionStore>().login(u"planner"_s, u"Xianyue@2026"_s));
    } catch (...) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }
    QList<double> timings;
    // Loops runs + 1 times and drops the first time, so timings ends with exactly runs entries.
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new page each run, destroyed when the iteration ends, so each timing starts from an
        // unopened register.
        auto page = std::make_unique<tours::ground_agents::GroundAgentManagementView>(context);
        page->resize(1368, 760);
        page->show();
        // The spy sees only rowsShown emitted after its creation and waits up to 30 s. An empty
        // pageRows also counts as a failure.
        QSignalSpy shown(page.get(), &tours::ground_agents::GroundAgentManagementView::rowsShown);
        if (!shown.wait(30000) || page->pageRows().isEmpty()) {
            std::fprintf(stderr, "the register showed no rows\n");
            return 2;
        }
        // repaint paints the table viewport at once, so painting the first page falls inside the
        // elapsed time.
        page->frame()->table()->viewport()->repaint();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        if (run > 0)
            timings.append(elapsed);
    }
    // Prints how many suppliers the window's store holds, which shows whether the whole register
    // was read.
    std::printf("suppliers read: %lld, runs: %d\n",
                static_cast<long long>(
                    context.store<tours::ground_agents::GroundAgentStore>().items().size()),
                int(timings.size()));
    std::printf("opening to painted rows: median %.1f ms, target < %.0f ms\n", median(timings),
                kTargetMs);
    // Exits with 1 on a missed target; setup and loading failures exit with 2.
    return median(timings) < kTargetMs ? 0 : 1;
}
