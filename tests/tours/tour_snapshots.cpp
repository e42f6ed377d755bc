// Renders the tour windows (product form, detail, share, type settings; departure detail tabs,
// edit form, ledger, capacity, calendar, a product's departures, the tourist form) as they look
// logged in to a local service with demo data, so they can be looked at without a display:
//   QT_QPA_PLATFORM=offscreen tour_snapshots <folder>
#include "tests/app/shell/shell_fixture.h"

#include "client/app/shell/app_shell.h"
#include "client/tours/departure_store.h"
#include "client/tours/product_store.h"
#include "client/tours/views/departure_record_dialog.h"
#include "client/tours/views/tour_departure_windows.h"
#include "client/tours/views/tour_departure_plan_view.h"
#include "client/tours/views/tour_product_management_view.h"
#include "client/tours/views/tour_product_window.h"
#include "client/tours/views/tours_install.h"
#include "client/ui/style.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Sizes the widget, shows it and waits 400 ms so layout, painting and any loading started on show
// can settle before the grab. It then saves "<name>.png" in the folder. It takes ownership: the
// view is closed and deleted whatever the result, so callers pass a freshly created widget and
// must not use it afterwards. It returns whether the PNG was written.
bool snap(QWidget* view, QSize size, const QDir& folder, const QString& name) {
    view->resize(size);
    view->show();
    QTest::qWait(400);
    const bool ok = view->grab().save(folder.filePath(name + u".png"_s));
    view->close();
    delete view;
    return ok;
}

// Turns the store's tour types into the JSON array the product window reads from "tourTypes",
// keeping the store's order.
QJsonArray typesJson(const QList<tours::TourType>& types) {
    QJsonArray list;
    for (const tours::TourType& type : types)
        list.append(type.toJson());
    return list;
}

}  // namespace

// Exits 1 at once when the service will not start, the login fails, a shell page cannot be opened
// or there is no demo data. Otherwise every snapshot is attempted and the exit code is 0 only if
// each PNG was saved.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // The output folder is the first argument, read in the local 8-bit encoding, or else the
    // working directory. mkpath creates missing parents and accepts a folder that already exists.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(folder.path());
    // The temporary directory gives the service an empty data folder that is removed when main
    // returns, so each run starts from whatever the service seeds rather than a previous run's
    // data.
    QTemporaryDir data;
    service::LocalService service({.dataDir = data.path()});
    if (!service.start(0)) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    tours::views::installTours();
    shell_fixture::Window window(service.apiBase());
    // finish waits for the login task to complete. Every later store call and view depends on this
    // session.
    if (testing::finish(window.session().login(u"planner"_s, u"Xianyue@2026"_s)).failed) {
        std::fprintf(stderr, "could not log in\n");
        return 1;
    }
    bool ok = true;
    {
        // The two pages inside the application shell.
        app::AppShell shell(window.context, window.router);
        shell.resize(1368, 824);
        shell.show();
        for (const auto& [address, name] :
             {std::pair{u"/tour/products"_s, u"page-products"_s},
              std::pair{u"/tour/departures"_s, u"page-departures"_s}}) {
            if (!window.go(address)) {
                std::fprintf(stderr, "could not open %s\n", qPrintable(address));
                return 1;
            }
            // The shell pages get a much longer wait than snap's 400 ms because they load their
            // lists through the session after navigation.
            QTest::qWait(2500);
            // The save is evaluated before "&& ok", so one failed save never skips the remaining
            // snapshots. The same pattern is used for every snapshot below.
            ok = shell.grab().save(folder.filePath(name + u".png"_s)) && ok;
        }
    }
    core::WindowContext& context = window.context;
    auto& products = context.store<tours::ProductStore>();
    auto& departures = context.store<tours::DepartureStore>();
    // Only the first page of 20 products is loaded. Just the first row's id is used, to fetch the
    // full record.
    tours::ProductListQuery query;
    query.perPage = 20;
    // The outcomes of these loads are not checked one by one. The emptiness test below is the only
    // guard before items().first() is used.
    testing::finish(products.loadTourProducts(query));
    testing::finish(products.loadTourTypes());
    testing::finish(departures.ensureReferences());
    testing::finish(departures.load());
    if (products.items().isEmpty() || departures.items().isEmpty()) {
        std::fprintf(stderr, "no demo data\n");
        return 1;
    }
    const QJsonObject product =
        *testing::finish(products.getTourProduct(products.items().first().value(u"id"_s).toString())).value;
    const QJsonArray types = typesJson(products.tourTypes());
    // Each product view gets its mode and the tour types added to the caller's fields. The payload
    // is taken by value, so inserting into it does not change the caller's object. The returned
    // raw pointer is handed to snap, which deletes it.
    const auto productView = [&](const QString& mode, QJsonObject payload) {
        payload.insert(u"mode"_s, mode);
        payload.insert(u"tourTypes"_s, types);
        return new tours::views::TourProductWindowView(context, payload);
    };
    ok = snap(productView(u"form"_s, {{u"employeeRecords"_s, departures.employeeRecords()}}),
              {1240, 900}, folder, u"product-form-new"_s) && ok;
    ok = snap(productView(u"form"_s, {{u"record"_s, product},
                                      {u"employeeRecords"_s, departures.employeeRecords()}}),
              {1240, 900}, folder, u"product-form-edit"_s) && ok;
    // The departure count and the base-cost flag are fixed values given only so the detail window
    // has something to show.
    ok = snap(productView(u"detail"_s, {{u"record"_s, product}, {u"departuresCount"_s, 17},
                                        {u"canOpenBaseCost"_s, true}}),
              {980, 820}, folder, u"product-detail"_s) && ok;
    QJsonObject shared = product;
    shared.insert(u"share_url"_s, u"https://www.example.com/share/products/abc123"_s);
    ok = snap(productView(u"share"_s, {{u"record"_s, shared}}), {720, 460}, folder,
              u"product-share"_s) && ok;
    ok = snap(productView(u"type-settings"_s, {}), {820, 700}, folder, u"product-types"_s) && ok;

    // A departure with orders, roster and arrangements.
    QString busyId;
    // Picks the first recruiting departure with at least three confirmed plus pending places. For
    // example, 2 confirmed and 1 pending qualifies. If none matches, the first loaded departure is
    // used.
    for (const tours::DepartureRecord& d : departures.items()) {
        if (d.confirmedCount + d.pendingCount >= 3 && d.status == u"recruiting"_s) {
            busyId = d.id;
            break;
        }
    }
    if (busyId.isEmpty())
        busyId = departures.items().first().id;
    // Detail and finance are loaded separately. The finance result is stored into the same record
    // so that the "finance" mode has data to show.
    tours::DepartureRecord departure = *testing::finish(departures.loadDetail(busyId)).value;
    departure.finance = *testing::finish(departures.loadFinance(busyId)).value;
    // The lambda captures departure by reference, so every view built here sees the finance just
    // assigned. The product and employee option arrays are rebuilt from the store on each call.
    const auto departureView = [&](const QString& mode, const QString& tab) {
        QJsonArray productOptions;
        for (const auto& option : departures.productOptions())
            productOptions.append(option.toJson());
        QJsonArray employees;
        for (const auto& e : departures.employeeOptions())
            employees.append(tours::employeeOptionJson(e));
        const QJsonObject payload{{u"mode"_s, mode},
                                  {u"departure"_s, departure.toJson()},
                                  {u"initialTab"_s, tab},
                                  {u"productOptions"_s, productOptions},
                                  {u"employeeOptions"_s, employees},
                                  {u"canExport"_s, true}};
        return new tours::views::TourDepartureWindowView(context, payload);
    };
    ok = snap(departureView(u"detail"_s, u"basic"_s), {1160, 500}, folder, u"departure-detail"_s) && ok;
    ok = snap(departureView(u"edit"_s, u"tourists"_s), {1160, 800}, folder,
              u"departure-tourists"_s) && ok;
    ok = snap(departureView(u"detail"_s, u"arrangements"_s), {1160, 800}, folder,
              u"departure-arrangements"_s) && ok;
    ok = snap(departureView(u"edit"_s, u"basic"_s), {1160, 800}, folder, u"departure-edit"_s) && ok;
    ok = snap(departureView(u"finance"_s, {}), {1200, 820}, folder, u"departure-finance"_s) && ok;
    ok = snap(departureView(u"capacity"_s, {}), {1040, 720}, folder, u"departure-capacity"_s) && ok;
    // The calendar is given every loaded departure, not only the chosen one.
    QJsonArray all;
    for (const tours::DepartureRecord& d : departures.items())
        all.append(d.toJson());
    ok = snap(new tours::views::TourDepartureWindowView(
                  context, QJsonObject{{u"mode"_s, u"calendar"_s}, {u"departures"_s, all}}),
              {1120, 800}, folder, u"departure-calendar"_s) && ok;
    tours::DepartureProductOption option = *departures.productOption(departure.productId);
    ok = snap(new tours::views::TourDepartureWindowView(
                  context, QJsonObject{{u"mode"_s, u"product-list"_s},
                                       {u"product"_s, option.toJson()},
                                       {u"canCreate"_s, true}}),
              {1120, 760}, folder, u"product-departures"_s) && ok;
    // When the chosen departure has no tourists, a default-constructed RosterTourist is used so
    // the tourist form still renders, with empty fields.
    tours::RosterTourist tourist =
        departure.tourists.isEmpty() ? tours::RosterTourist() : departure.tourists.first();
    ok = snap(new tours::views::TourDepartureSecondaryWindowView(
                  context, QJsonObject{{u"departureID"_s, departure.id},
                                       {u"value"_s, tourist.toJson()},
                                       {u"isNew"_s, false},
                                       {u"originWindowLabel"_s, u"dialog-x"_s}}),
              {700, 700}, folder, u"tourist-form"_s) && ok;
    // The folder path is printed on stdout so whoever runs the program can find the images.
    std::printf("%s\n", qPrintable(folder.path()));
    return ok ? 0 : 1;
}
