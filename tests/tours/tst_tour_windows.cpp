// The tour windows in the program as it runs: the real host, every window with the client's own
// root, the local service behind them, and no tour page open in the main window. A product
// window saves a new product with a description picture sent to the main window in pieces; a
// departure window saves an edit; a product's departures window lists them through the main
// window.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_store.h"
#include "client/tours/product_store.h"
#include "client/tours/views/departure_record_dialog.h"
#include "client/tours/views/product_departures_view.h"
#include "client/tours/views/product_form.h"
#include "client/tours/views/tour_departure_windows.h"
#include "client/tours/views/tour_product_management_view.h"
#include "client/tours/views/tour_product_window.h"
#include "client/tours/views/tours_install.h"
#include "client/ui/rich_text_editor.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/app/shell/host_fixture.h"
#include "tests/core/session/task_outcome.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

using host_fixture::viewIn;
using host_fixture::windowLabelStartingWith;

namespace {

// A picture larger than one relay piece, so that it travels in several.
QString writePicture(const QTemporaryDir& dir) {
    QImage image(700, 500, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) % 256, (x * y) % 256, (y * 13) % 256));
    }
    const QString path = dir.filePath(u"itinerary.bmp"_s);
    image.save(path, "BMP");
    return path;
}

}  // namespace

class TourWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowsWorkThroughTheMainWindow();
};

void TourWindowsTest::windowsWorkThroughTheMainWindow() {
    QTemporaryDir data;
    service::LocalService service({.dataDir = data.path()});
    QVERIFY(service.start(0));
    qputenv("XIANYUE_API_BASE", service.apiBase().toUtf8());

    host::Host host(host::appConfig());
    app::installClient(host);
    tours::views::installTours();
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    auto* root = mainWindow->findChild<app::AppRoot*>();
    QVERIFY(root);
    QTRY_VERIFY_WITH_TIMEOUT(root->router().hasRoute(), 10000);
    core::WindowContext& context = root->context();
    const testing::TaskOutcome login =
        testing::finish(context.store<core::SessionStore>().login(u"planner"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
    // The shell (which answers the windows' relays) shows once the user is on a page; the
    // relays themselves need no tour page, but the product list is a page the planner opens.
    root->router().push(u"/tour/products"_s);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow->findChild<tours::views::TourProductManagementView*>(),
                             20000);

    qInfo("stage 0");
    // --- a new product from its window, with a picture in its description
    tours::views::openProductForm(mainWindow, context, QString());
    QString formLabel;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(formLabel = windowLabelStartingWith(host, u"dialog-tour-product-"_s)).isEmpty(), 15000);
    tours::views::ProductRouteFormDialog* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (form = viewIn<tours::views::ProductRouteFormDialog>(host, formLabel)), 10000);
    form->setValue(u"name"_s, u"窗口测试线路"_s);
    form->setValue(u"tour_type"_s, u"domestic"_s);
    form->setValue(u"line_type"_s, u"short"_s);
    form->setValue(u"departure_city"_s, u"杭州"_s);
    form->setValue(u"destination"_s, u"安吉"_s);
    form->setValue(u"duration_days"_s, u"2"_s);
    form->setValue(u"overview"_s, u"竹海漫步"_s);
    form->setValue(u"highlights"_s, u"民宿"_s);
    form->setPriceOption(0, u"成人价"_s, u"699"_s, u"500"_s);
    QTemporaryDir files;
    const QString picture = writePicture(files);
    QVERIFY(QFileInfo(picture).size() > 384 * 1024);
    ui::RichTextEditor* editor = form->descriptionEditor();
    editor->insertFile(picture, ui::RichTextAsset::Kind::Image);
    qInfo("upload started");
    QTRY_VERIFY_WITH_TIMEOUT(editor->html().contains(u"<img src=\"http://127.0.0.1"_s), 30000);
    QVERIFY(!editor->isBusy());
    qInfo("stage 1");
    form->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!host.windows().window(formLabel), 30000);
    // The window closes on the service's answer; the main window's product list reloads after.
    auto& products = context.store<tours::ProductStore>();
    std::optional<QJsonObject> saved;
    const auto findSaved = [&] {
        for (const QJsonObject& row : products.items()) {
            if (row.value(u"product_name"_s).toString() == u"窗口测试线路"_s)
                saved = row;
        }
        return saved.has_value();
    };
    QTRY_VERIFY_WITH_TIMEOUT(findSaved(), 20000);
    QVERIFY(saved->value(u"description"_s).toString().contains(u"/api/files/"_s));
    QCOMPARE(saved->value(u"tour_type"_s).toString(), u"国内游"_s);

    qInfo("stage 2");
    // --- an edit of a departure from its window
    auto& departures = context.store<tours::DepartureStore>();
    QVERIFY(testing::finish(departures.ensureReferences()).finished);
    tours::DepartureRecord draft = tours::newDeparture(QDate(2030, 9, 1));
    draft.productId = tours::productId(*saved);
    draft.departureCity = u"杭州"_s;
    draft.returnDate = u"2030-09-02"_s;
    draft.leaderId = departures.employeeOptions().first().id;
    const auto created = testing::finish(departures.save(draft));
    QVERIFY2(created.value, qPrintable(created.message));
    const QString departureId = created.value->id;
    QVERIFY(!created.value->tourCode.isEmpty());
    tours::views::openDepartureRecord(mainWindow, context, u"edit"_s, departureId, u"basic"_s);
    QString editLabel;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(editLabel = windowLabelStartingWith(host, u"dialog-tour-departure-"_s)).isEmpty(), 15000);
    tours::views::TourDepartureRecordDialog* record = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (record = viewIn<tours::views::TourDepartureRecordDialog>(host, editLabel)), 10000);
    record->setCapacity(33);
    record->saveButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(departures.getByID(departureId)->maxCapacity, 33, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(record->departure().maxCapacity, 33, 10000);
    host.windows().destroy(editLabel);

    qInfo("stage 3");
    // --- the product's departures, listed through the main window
    QVERIFY(testing::finish(tours::views::openProductDepartures(mainWindow, context, *saved)).finished);
    QString listLabel;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(listLabel = windowLabelStartingWith(host, u"dialog-tour-departure-"_s)).isEmpty(), 15000);
    tours::views::ProductDeparturesView* list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = viewIn<tours::views::ProductDeparturesView>(host, listLabel)),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(list->summaryText(), u"共 1 个团期，按出发日期维护名额和状态。"_s,
                              20000);

    for (const QString& label : host.windows().labels())
        host.windows().destroy(label);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TourWindowsTest)
#include "tst_tour_windows.moc"
