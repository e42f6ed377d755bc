// The payment configuration page against the local service seeded with 100,000 payment
// transactions: the time from choosing the tab 支付流水 (20 rows a page) on a freshly opened page
// until its rows are painted, as a median.
//   bench_payment_transactions [data folder] [runs]
// The data folder keeps the seeded service between runs (seeding takes a while the first time).
// Exits 1 when the median is 150 ms or more. Meant for a Release build.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/finance/setup/payment_configuration_view.h"
#include "client/ui/data_table.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/style.h"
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
using finance::setup::PaymentConfigurationView;

namespace {

constexpr int kTransactions = 100'000;
constexpr double kTargetMs = 150.0;

bool waitForTab(PaymentConfigurationView& page, const QString& tab) {
    QSignalSpy shown(&page, &PaymentConfigurationView::rowsShown);
    while (shown.wait(30000)) {
        for (const QList<QVariant>& signal : shown) {
            if (signal.first().toString() == tab)
                return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-payment-data"_s);
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 15;

    qputenv("XIANYUE_SEED_PAYMENT_TRANSACTIONS", QByteArray::number(kTransactions));
    QElapsedTimer seeding;
    seeding.start();
    service::LocalService service({.dataDir = dataFolder});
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

    QList<double> timings;
    qint64 total = 0;
    for (int run = 0; run < runs + 1; ++run) {
        PaymentConfigurationView page(context);
        page.resize(1368, 760);
        page.show();
        if (!waitForTab(page, u"channels"_s)) {
            std::fprintf(stderr, "the merchant list did not show\n");
            return 2;
        }
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        page.showTab(u"transactions"_s);
        if (!waitForTab(page, u"transactions"_s) || page.transactions().size() != 20) {
            std::fprintf(stderr, "the transactions showed no rows\n");
            return 2;
        }
        page.frame(u"transactions"_s)->table()->viewport()->repaint();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        total = page.frame(u"transactions"_s)->controller()->total();
        if (run > 0)  // the first run warms caches and connections
            timings.append(elapsed);
    }
    std::sort(timings.begin(), timings.end());
    const double median = timings.at(timings.size() / 2);
    std::printf("transactions: %lld, rows per page: 20, runs: %d\n", static_cast<long long>(total),
                int(timings.size()));
    std::printf("tab to painted rows: median %.1f ms (min %.1f, max %.1f), target < %.0f ms\n",
                median, timings.first(), timings.last(), kTargetMs);
    return median < kTargetMs ? 0 : 1;
}
