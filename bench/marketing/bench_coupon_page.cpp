// The coupon page against the local service seeded with about 100,000 benefit records (and as
// many customers): the time from choosing the tab 发放记录 at 50 rows a page until its rows are
// painted with their customer labels, as a median.
//   bench_coupon_page [data folder] [runs]
// The data folder keeps the seeded service between runs (seeding takes a while the first time).
// Exits 1 when the median misses 250 ms. Meant for a Release build.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/marketing/views/coupon_management_view.h"
#include "client/ui/data_table.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "service/local_service.h"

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

constexpr int kSeedScale = 334;  // 300 records and 300 customers per scale: about 100,200 each
constexpr double kTargetMs = 250.0;

double median(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return timings.at(timings.size() / 2);
}

bool waitForRows(marketing::CouponManagementView& page, bool labels) {
    QSignalSpy shown(&page, labels ? &marketing::CouponManagementView::labelsShown
                                   : &marketing::CouponManagementView::rowsShown);
    return shown.wait(30000);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-coupon-page-data"_s);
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
        QCoro::waitFor(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
    } catch (...) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }
    marketing::CouponManagementView page(context);
    page.resize(1368, 760);
    page.show();
    if (page.rows().isEmpty() && !waitForRows(page, false)) {
        std::fprintf(stderr, "the coupon page showed no rows\n");
        return 2;
    }
    page.frame()->controller()->choosePageSize(50);
    waitForRows(page, false);

    QList<double> timings;
    qint64 total = 0;
    for (int run = 0; run < runs + 1; ++run) {
        // Away from the records first (the page starts on the batches).
        page.frame()->tabs()->setCurrentValue(u"packages"_s);
        if (!waitForRows(page, false)) {
            std::fprintf(stderr, "the packages showed no rows\n");
            return 2;
        }
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        page.frame()->tabs()->setCurrentValue(u"issue-records"_s);
        if (!waitForRows(page, true) || page.rows().size() != 50) {
            std::fprintf(stderr, "the issue records showed no labelled rows: %s\n",
                         qPrintable(ui::ToastStack::of(&page)->messages().join(u'|')));
            return 2;
        }
        page.frame()->table()->viewport()->repaint();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        total = page.frame()->controller()->total();
        if (run > 0)  // the first run warms caches and connections
            timings.append(elapsed);
    }
    std::sort(timings.begin(), timings.end());
    std::printf("issue records: %lld, rows per page: 50, runs: %d\n", static_cast<long long>(total),
                int(timings.size()));
    std::printf(
        "tab switch to painted rows with customer labels: median %.1f ms (min %.1f, max "
        "%.1f), target < %.0f ms\n",
        median(timings), timings.first(), timings.last(), kTargetMs);
    return median(timings) < kTargetMs ? 0 : 1;
}
