// Renders the base-cost workspace over the demo data into PNG files (not a test), one per state:
// a draft with its preview, a sheet in force with its allocations, a stale sheet, a sheet a
// final settlement uses, the history, a read-only user's view and the window without a product.
//
// Usage: base_cost_snapshots <folder>   (run with QT_QPA_PLATFORM=offscreen)

#include "client/core/api/api_config.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/views/base_cost_item_editor.h"
#include "client/tours/views/product_base_cost_window.h"
#include "client/tours/views/product_base_cost_workspace.h"
#include "client/ui/style.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "tests/core/session/task_outcome.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace xianyue;

namespace {

// Waits 300 ms so that queued layout and paint events settle before the grab, writes
// folder/name.png, and prints the name so the caller sees which files were made.
void save(QWidget& widget, const QString& folder, const QString& name) {
    QTest::qWait(300);
    widget.grab().save(QDir(folder).filePath(name + u".png"_s));
    std::printf("%s\n", qPrintable(name));
}

}  // namespace

// Starts an in-process service with seeded demo data in a fresh temporary folder, logs a client
// window in through its HTTP API, and renders one workspace state per picture; any setup failure
// ends the run with 1.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyAppStyle(app);
    // Without an argument the pictures go to /tmp.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"/tmp"_s;
    QDir().mkpath(folder);

    QTemporaryDir data;
    QString error;
    auto context = service::ServiceContext::open({.dataDir = data.path()}, &error);
    if (!context)
        return 1;
    service::registerServiceModules(*context);
    context->seed();
    service::ApiServer server(context->dispatcher());
    // Port 0 lets the system pick a free port, and the API base is built from the port actually
    // bound.
    if (!server.listen(0, &error))
        return 1;
    const QString base = u"http://127.0.0.1:%1/api"_s.arg(server.port());
    // The three demo products with sheets: in force (with a voided one), stale (with a draft),
    // used by a final settlement.
    QStringList products;
    // Products are ordered by the lowest seq among their base_cost_pools rows, which fixes which
    // demo product sits at index 0, 1 and 2 for the shots below.
    QSqlQuery rows = context->database().run(
        u"SELECT product_id, MIN(seq) FROM base_cost_pools GROUP BY product_id ORDER BY 2"_s);
    while (rows.next())
        products.append(rows.value(0).toString());
    std::printf("products: %s\n", qPrintable(products.join(u", "_s)));
    // Fewer than three products would make the at() calls below go out of range, so the run stops
    // here instead.
    if (products.size() < 3) {
        std::fprintf(stderr, "demo sheets missing\n");
        return 1;
    }

    // Both address arguments use the same local API base; the window must be logged in before any
    // workspace loads.
    core::WindowContext window(u"dialog-base-cost-snapshots"_s,
                               core::ApiConfig::fromSettings(base, base), nullptr);
    // testing::finish waits for the login task; a failed login ends the run with 1.
    if (testing::finish(window.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s))
            .failed)
        return 1;

    // Each shot builds a fresh host and workspace for one product and sets whether editing is
    // allowed. It then waits for open(), lets prepare change the state, and saves; the host owns
    // the workspace, so both go away when the lambda returns.
    auto shoot = [&](const QString& productId, bool canManage, auto&& prepare,
                     const QString& name) {
        QWidget host;
        host.resize(1240, 860);
        auto* workspace = new tours::views::ProductBaseCostWorkspace(window, &host);
        workspace->resize(1240, 860);
        workspace->setProductId(productId);
        workspace->setProductName(u"演示线路"_s);
        workspace->setCanManage(canManage);
        host.show();
        testing::finish(workspace->open());
        prepare(*workspace);
        save(host, folder, name);
    };
    shoot(
        products.at(0), true, [](auto&) {}, u"base-cost-active"_s);
    // Tab index 1 is the history.
    shoot(
        products.at(0), true, [](auto& w) { w.tabs()->setCurrentIndex(1); },
        u"base-cost-history"_s);
    shoot(
        products.at(1), true, [](auto&) {}, u"base-cost-draft"_s);
    shoot(
        products.at(1), true, [](auto& w) { testing::finish(w.previewAllocation()); },
        u"base-cost-draft-preview"_s);
    shoot(
        products.at(1), true,
        [](auto& w) {
            // The stale sheet's id is derived from a fixed key with SeedContext::stableId instead
            // of being queried.
            const QString stale = service::SeedContext::stableId(u"base-cost:2:stale"_s);
            testing::finish(w.loadSheet(stale));
            testing::finish(w.previewReallocation());
        },
        u"base-cost-stale"_s);
    shoot(
        products.at(2), true, [](auto& w) { testing::finish(w.previewReallocation()); },
        u"base-cost-referenced"_s);
    // With canManage false, the same draft product renders as a read-only user sees it.
    shoot(
        products.at(1), false, [](auto&) {}, u"base-cost-read-only"_s);
    {
        // The window view gets an empty JSON object and so shows its state without a product; it
        // is grabbed itself, with no host.
        tours::views::ProductBaseCostWindowView empty(window, QJsonObject{});
        empty.resize(920, 640);
        empty.show();
        save(empty, folder, u"base-cost-window-empty"_s);
    }
    return 0;
}
