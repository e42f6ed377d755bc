// The goods page and the SKU picker against the local service seeded with about 100,000 goods:
// the median time from opening 商品管理 to its painted rows, and from a keyword typed into the
// SKU picker to its listed options.
//   bench_goods_page [data folder] [runs]
// The data folder keeps the seeded service between runs (seeding takes a while the first time).
// Exits 1 when a median misses its target. Meant for a Release build.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_center_view.h"
#include "client/goods/views/goods_sku_selector.h"
#include "client/ui/data_table.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/remote_select.h"
#include "client/ui/style.h"
#include "service/local_service.h"
#include "service/seed/seed_registry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

constexpr int kSeedScale = 334;  // 300 goods per scale: about 100,200 besides the demo goods
constexpr double kPageTargetMs = 150.0;
// The picker is held to a tighter target than the page.
constexpr double kPickerTargetMs = 100.0;

// Sorts a copy and takes index size / 2, the upper middle value for an even count. Runs is clamped
// to 3 or more, so there is always a value.
double median(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return timings.at(timings.size() / 2);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-goods-page-data"_s);
    // At least 3 measured runs, 15 by default. Each loop makes one extra run, which is discarded.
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

    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s, core::ApiConfig::fromSettings(service.apiBase(), QString()), nullptr, &storage);
    try {
        // Any exception from the login, of any type, ends the benchmark with code 2.
        QCoro::waitFor(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    } catch (...) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }

    QList<double> pageTimings;
    qint64 total = 0;
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Constructed after the timer starts, so building the page counts toward its time. It is
        // destroyed at the end of each run.
        goods::GoodsCenterView page(context, u"goods-products"_s);
        // Attached before show(), so a rowsShown emitted while the page is shown is not missed.
        QSignalSpy shown(&page, &goods::GoodsCenterView::rowsShown);
        page.resize(1368, 760);
        page.show();
        // Waits up to 30 s. Either a timeout or an empty row list counts as failure.
        if (!shown.wait(30000) || page.store().rows().isEmpty()) {
            std::fprintf(stderr, "the goods page showed no rows\n");
            return 2;
        }
        // A synchronous repaint, so the measured time includes painting the rows.
        page.frame()->table()->viewport()->repaint();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        total = page.store().total();
        if (run > 0)  // the first run warms caches and connections
            pageTimings.append(elapsed);
    }

    // The picker holds *gateway. Because the gateway is declared first, it is destroyed after the
    // picker.
    auto gateway = goods::directGoodsGateway(context);
    goods::GoodsSkuSelector picker(*gateway);
    // The store id comes from SeedContext::stableId on the same label string, so it refers to a
    // seeded store.
    picker.setStoreId(service::SeedContext::stableId(u"store:1"_s));
    // With no search delay, the measured time covers no debounce wait.
    picker.search()->setSearchDelay(0);
    picker.show();
    // The keywords are used in turn by run index. Run 0 is discarded, so with 16 runs each keyword
    // is measured three or four times.
    const QStringList keywords = {u"颈枕"_s, u"折叠水杯 12"_s, u"SKU0000"_s, u"丝绸围巾 9"_s,
                                  u"帆布包"_s};
    QList<double> pickerTimings;
    for (int run = 0; run < runs + 1; ++run) {
        // A new spy each run, attached before the keyword changes, so only this run's
        // resultsApplied counts.
        QSignalSpy applied(picker.search(), &ui::RemoteSelect::resultsApplied);
        QElapsedTimer timer;
        timer.start();
        picker.search()->setKeyword(keywords.at(run % keywords.size()));
        // Requests page 1 directly, so the query starts at once instead of waiting for any timer.
        picker.search()->requestPage(1);
        // Waits up to 30 s. Either a timeout or an empty result list counts as failure.
        if (!applied.wait(30000) || picker.search()->results().isEmpty()) {
            std::fprintf(stderr, "the picker listed nothing for %s\n",
                         qPrintable(keywords.at(run % keywords.size())));
            return 2;
        }
        const double elapsed = timer.nsecsElapsed() / 1e6;
        if (run > 0)
            pickerTimings.append(elapsed);
    }
    std::printf("goods: %lld, runs: %d\n", static_cast<long long>(total), int(pageTimings.size()));
    std::printf("open 商品管理 to painted rows: median %.1f ms, target < %.0f ms\n",
                median(pageTimings), kPageTargetMs);
    std::printf("SKU picker keyword to listed options: median %.1f ms, target < %.0f ms\n",
                median(pickerTimings), kPickerTargetMs);
    // Exits 1 unless both medians are strictly below their own targets.
    return median(pageTimings) < kPageTargetMs && median(pickerTimings) < kPickerTargetMs ? 0 : 1;
}
