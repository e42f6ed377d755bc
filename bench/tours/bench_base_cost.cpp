// A product with 20,000 valid orders on the local service, worked through the real workspace:
// the median time of saving a three-item draft, previewing it and painting the first allocation
// page (target under 500 ms), and of confirming it (target under 1 s).
//
// Usage: bench_base_cost [orders] [runs]   (default 20000 and 7); run with
// QT_QPA_PLATFORM=offscreen

#include "client/core/api/api_config.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/views/base_cost_item_editor.h"
#include "client/tours/views/product_base_cost_workspace.h"
#include "client/ui/confirm_box.h"
#include "service/auth/auth_routes.h"
#include "service/basecost/base_cost_routes.h"
#include "service/http/api_server.h"
#include "service/orders/order_routes.h"
#include "service/orders/order_settlement_routes.h"
#include "service/seed/bulk_insert.h"
#include "service/seed/demo_seed.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"
#include "service/stores/store_routes.h"
#include "service/tours/tour_collections.h"
#include "service/tours/tour_routes.h"
#include "tests/core/session/task_outcome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace xianyue;

namespace {

// The id comes from stableId, so the product row inserted in main and every seeded order name the
// same product.
const QString kProduct = service::SeedContext::stableId(u"bench-base-cost-product"_s);

// Writes count orders straight into the orders table inside one transaction. Every order is
// confirmed, unpaid, one seat, total_fen 100000 and paid_fen 0, on kProduct and one departure, so
// all of them fall under the product being allocated.
void addOrders(const service::Database& db, int count) {
    service::Database::Transaction transaction(db);
    service::BulkInsert rows(db, u"orders"_s,
                             {u"order_id"_s,
                              u"order_no"_s,
                              u"status"_s,
                              u"status_filter_code"_s,
                              u"list_tab"_s,
                              u"payment_status"_s,
                              u"customer_name"_s,
                              u"product_id"_s,
                              u"product_name"_s,
                              u"departure_id"_s,
                              u"destination"_s,
                              u"store_id"_s,
                              u"store_name_snapshot"_s,
                              u"handler_name"_s,
                              u"activity_name"_s,
                              u"order_date"_s,
                              u"departure_date"_s,
                              u"seats"_s,
                              u"total_fen"_s,
                              u"paid_fen"_s},
                             32);
    for (int i = 0; i < count; ++i) {
        // The id is derived from the index, so the same i always gives the same id. The number is
        // padded to eight digits (i = 42 gives "BC00000042"), and order dates cycle through days
        // 01 to 28.
        rows.add({service::SeedContext::stableId(u"bench-order:"_s + QString::number(i)),
                  u"BC%1"_s.arg(i, 8, 10, QChar(u'0')),
                  u"confirmed"_s,
                  u"pending"_s,
                  u"confirmed"_s,
                  u"unpaid"_s,
                  u"客户%1"_s.arg(i),
                  kProduct,
                  u"压测线路"_s,
                  u"bench-departure"_s,
                  u"云南"_s,
                  u"store-1"_s,
                  u"总店"_s,
                  u"林望舒"_s,
                  u"无"_s,
                  u"2026-01-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')),
                  u"2026-03-01"_s,
                  1,
                  100000,
                  0});
    }
    // Writes out whatever the inserter still holds before the transaction commits, so the last
    // partial batch is included.
    rows.flush();
    transaction.commit();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Returns 0 when there are no samples; otherwise the upper middle value after sorting.
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // atoi gives 0 for non-numeric text, and max raises that to 1.
    const int orders = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

    // The service data lives in a temporary directory, so each program run seeds a fresh store and
    // inserts the orders again.
    QTemporaryDir data;
    QString error;
    auto context = service::ServiceContext::open({.dataDir = data.path()}, &error);
    if (!context) {
        std::fprintf(stderr, "service: %s\n", qPrintable(error));
        return 1;
    }
    // Seeders and routes are registered before seed() runs and before the server listens, so the
    // data and endpoints the workspace calls exist when the client starts.
    service::addDemoSeeders(context->seeds());
    service::registerAuthRoutes(*context);
    service::registerStoreRoutes(*context);
    service::registerTourRoutes(*context);
    service::registerOrderRoutes(*context);
    service::registerOrderSettlementRoutes(*context);
    service::registerBaseCostRoutes(*context);
    context->seed();
    // Added after seeding, with kProduct as both id and product_id, matching the product_id column
    // of the bulk-inserted orders.
    context->records().insert(service::tours::productsCollection(),
                              {{u"id"_s, kProduct},
                               {u"product_id"_s, kProduct},
                               {u"product_name"_s, u"压测线路"_s},
                               {u"sort"_s, 0}});
    addOrders(context->database(), orders);
    service::ApiServer server(context->dispatcher());
    // Port 0 lets the system choose a free port, and base is built from the port actually bound.
    if (!server.listen(0, &error)) {
        std::fprintf(stderr, "listen: %s\n", qPrintable(error));
        return 1;
    }
    const QString base = u"http://127.0.0.1:%1/api"_s.arg(server.port());

    core::WindowContext window(u"dialog-bench-base-cost"_s,
                               core::ApiConfig::fromSettings(base, base), nullptr);
    // finish waits up to 60,000 ms. A login that did not finish or that failed exits with 1.
    const testing::TaskOutcome login = testing::finish(
        window.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s), 60000);
    if (!login.finished || login.failed) {
        std::fprintf(stderr, "login: %s\n", qPrintable(login.message));
        return 1;
    }

    // The workspace is a child of host, so each host.grab() paints it inside the measured time.
    QWidget host;
    host.resize(1240, 860);
    auto* workspace = new tours::views::ProductBaseCostWorkspace(window, &host);
    workspace->resize(1240, 860);
    workspace->setProductId(kProduct);
    workspace->setProductName(u"压测线路"_s);
    host.show();
    // Opening is awaited before the loop, so the first load is never part of a timing.
    testing::finish(workspace->open(), 60000);

    // Accepts the confirmation box as soon as it shows.
    QTimer answer;
    // Each tick scans host's children for open boxes. The "answered" property marks a box on its
    // first click, so a box still open over later ticks is not clicked twice.
    QObject::connect(&answer, &QTimer::timeout, &host, [&host] {
        for (ui::ConfirmBox* box : host.findChildren<ui::ConfirmBox*>()) {
            if (!box->isFinished() && !box->property("answered").toBool()) {
                box->setProperty("answered", true);
                box->confirmButton()->click();
            }
        }
    });
    answer.start(1);

    std::vector<double> previewMs;
    std::vector<double> confirmMs;
    for (int run = 0; run < runs; ++run) {
        // Each run starts a new draft with the same three items, given as typed text (e.g. "26000"
        // without decimals), so every run saves, previews and confirms the same amounts.
        workspace->startNewDraft();
        workspace->editor()->setContent({{QString(), u"线路推广费"_s, u"12000.00"_s, QString()},
                                         {QString(), u"宣传物料"_s, u"3800.50"_s, QString()},
                                         {QString(), u"踩线考察费"_s, u"26000"_s, QString()}},
                                        QString());
        QElapsedTimer timer;
        timer.start();
        // The time is recorded before the result is checked. It covers save, preview and the
        // painting forced by grab. An empty or false value exits with 1.
        const auto previewed = testing::finish(workspace->previewAllocation(), 60000);
        host.grab();
        previewMs.push_back(timer.nsecsElapsed() / 1e6);
        if (!previewed.value.value_or(false)) {
            std::fprintf(stderr, "preview failed\n");
            return 1;
        }
        // restart makes the confirmation time start from here, separate from the preview.
        timer.restart();
        testing::finish(workspace->confirmAllocation(), 60000);
        host.grab();
        confirmMs.push_back(timer.nsecsElapsed() / 1e6);
        // Confirmation counts as done only when the workspace holds a sheet whose status is
        // "active"; otherwise the program exits with 1.
        if (!workspace->sheet() || workspace->sheet()->status != u"active") {
            std::fprintf(stderr, "confirmation failed\n");
            return 1;
        }
    }
    const double preview = median(previewMs);
    const double confirm = median(confirmMs);
    std::printf("orders: %d, runs: %d\n", orders, runs);
    std::printf("save + preview + first page painted: median %.1f ms (target < 500 ms) %s\n",
                preview, preview < 500 ? "ok" : "MISSED");
    std::printf("confirmation (with reloads, painted): median %.1f ms (target < 1000 ms) %s\n",
                confirm, confirm < 1000 ? "ok" : "MISSED");
    // Exits with 0 when both medians meet their targets, 2 when either misses, and 1 for the
    // earlier failures.
    return preview < 500 && confirm < 1000 ? 0 : 2;
}
