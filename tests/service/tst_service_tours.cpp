// The tour endpoints of the local service over HTTP, on the demo agency: products and their
// types and share links, the departure plan beyond one page, departures with rosters (and their
// workbook), capacity decisions, accounting and ledgers, and PDFs rendered to pictures.
#include "http_test_client.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"

#include <QBuffer>
#include <QJsonArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Builds the query in the order given; addQueryItem appends, so a repeated key yields repeated
// items rather than replacing the earlier one.
QUrlQuery queryOf(std::initializer_list<std::pair<QString, QString>> items) {
    QUrlQuery query;
    for (const auto& [key, value] : items)
        query.addQueryItem(key, value);
    return query;
}

// Renders a two-page A5 PDF into memory, so the upload test has a known page count without any
// file on disk.
QByteArray twoPagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    painter.drawText(100, 100, u"第一页"_s);
    // Starting a new page here is what makes the document two pages, the count the upload test
    // expects back as two images.
    writer.newPage();
    painter.drawText(100, 100, u"第二页"_s);
    // Ending the painter finishes the PDF document before the bytes are returned, so the returned
    // array holds the complete file.
    painter.end();
    return bytes;
}

}  // namespace

// Qt runs the private slots in declaration order against one shared seeded service, so earlier
// tests see the demo data untouched and later ones inherit what earlier ones created, for example
// the extra departures made after the page-count check.
class ServiceToursTest : public QObject {
    Q_OBJECT

private:
    // Declared first so it is destroyed last: members are destroyed in reverse order, so the
    // client, server and context all go before their data directory is removed.
    QTemporaryDir m_dir;
    // The server is built on this context's dispatcher, so the context must outlive the server;
    // the reverse destruction order of these members ensures that.
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<HttpTestClient> m_http;
    // Bearer tokens from the demo logins; initTestCase fails if any of the three comes back empty.
    QString m_admin;
    QString m_planner;
    QString m_staff;

    HttpTestClient& http() { return *m_http; }

    // A valid product body whose tour type is given by name; the product test later finds it by
    // the type's code, and status can be overridden by callers to test the draft case.
    QJsonObject productBody(const QString& name) {
        return {{u"name"_s, name},
                {u"tour_type"_s, u"周边游"_s},
                {u"line_type"_s, u"短线"_s},
                {u"departure_city"_s, u"杭州"_s},
                {u"destination"_s, u"安吉"_s},
                {u"duration_days"_s, 2},
                {u"price"_s, 699},
                {u"status"_s, u"active"_s},
                {u"description"_s, u"<p><strong>竹林</strong>漫步</p>"_s}};
    }

    // Lists up to 500 employees as admin and returns the first one's id, used as a departure
    // leader.
    QString firstEmployee() {
        return http()
            .get(u"employees"_s, m_admin, queryOf({{u"page"_s, u"1"_s}, {u"per_page"_s, u"500"_s}}))
            .data()
            .toObject()
            .value(u"data"_s)
            .toArray()
            .first()
            .toObject()
            .value(u"employee_id"_s)
            .toString();
    }

private Q_SLOTS:
    // Opens the service in the temporary directory, registers the modules and seeds demo data
    // before the HTTP server starts, so every request below runs against seeded state.
    void initTestCase() {
        QString error;
        m_context = ServiceContext::open({.dataDir = m_dir.path()}, &error);
        QVERIFY2(m_context, qPrintable(error));
        registerServiceModules(*m_context);
        m_context->seed();
        m_server = std::make_unique<ApiServer>(m_context->dispatcher());
        // Port 0 lets the system choose a free port, which is then read back to build the client's
        // base URL.
        QVERIFY(m_server->listen(0, &error));
        m_http = std::make_unique<HttpTestClient>(
            u"http://127.0.0.1:%1/api"_s.arg(m_server->port()));
        m_admin = http().login(u"admin"_s, kDemoPassword);
        m_planner = http().login(u"planner"_s, kDemoPassword);
        m_staff = http().login(u"staff"_s, kDemoPassword);
        QVERIFY(!m_admin.isEmpty() && !m_planner.isEmpty() && !m_staff.isEmpty());
    }

    // The plan holds more departures than one page of 500, and says so in its total.
    void planSpansMoreThanOnePage() {
        // With per_page at 500, the first page must be full and the total must exceed it.
        const QJsonObject first =
            http()
                .get(u"tour-departures"_s, m_planner,
                     queryOf({{u"page"_s, u"1"_s}, {u"per_page"_s, u"500"_s}}))
                .data()
                .toObject();
        QVERIFY(first.value(u"total"_s).toInt() > 500);
        QCOMPARE(first.value(u"data"_s).toArray().size(), 500);
        const QJsonObject second =
            http()
                .get(u"tour-departures"_s, m_planner,
                     queryOf({{u"page"_s, u"2"_s}, {u"per_page"_s, u"500"_s}}))
                .data()
                .toObject();
        // The second page holds the remainder, e.g. a total of 620 leaves 120; this holds only
        // while the total is at most 1000, since a third page would otherwise exist.
        QCOMPARE(second.value(u"data"_s).toArray().size(),
                 first.value(u"total"_s).toInt() - 500);
    }

    void productsAreWrittenByThePlannerOnly() {
        // Staff are refused with 403 even for an otherwise valid body.
        QCOMPARE(http().post(u"products"_s, productBody(u"安吉竹海2日游"_s), m_staff).status, 403);
        QJsonObject withDataCover = productBody(u"安吉竹海2日游"_s);
        // A data URL as cover image is rejected with 422, and the error is reported under the
        // cover_image field.
        withDataCover.insert(u"cover_image"_s, u"data:image/png;base64,iVBORw0KGgo="_s);
        const HttpResult refused = http().post(u"products"_s, withDataCover, m_planner);
        QCOMPARE(refused.status, 422);
        QVERIFY(refused.errors().contains(u"cover_image"_s));

        const HttpResult created = http().post(u"products"_s, productBody(u"安吉竹海2日游"_s), m_planner);
        QCOMPARE(created.status, 201);
        const QString id = created.data().toObject().value(u"product_id"_s).toString();
        QVERIFY(!id.isEmpty());
        // Filtering by the type's code finds a product saved with the type's name.
        const QJsonArray local = http()
                                     .get(u"products"_s, m_planner,
                                          queryOf({{u"tour_type"_s, u"local"_s},
                                                   {u"keyword"_s, u"竹海"_s}}))
                                     .data()
                                     .toObject()
                                     .value(u"data"_s)
                                     .toArray();
        // Exactly one match assumes no seeded product with this keyword already has the local
        // type.
        QCOMPARE(local.size(), 1);
        QJsonObject changed = productBody(u"安吉竹海2日精品游"_s);
        changed.insert(u"status"_s, u"draft"_s);
        QCOMPARE(http().put(u"products/"_s + id, changed, m_planner).status, 200);
        // Sharing a draft product is a conflict (409); the product is set active again before
        // sharing succeeds.
        QCOMPARE(http().post(u"products/"_s + id + u"/share"_s, {}, m_planner).status, 409);
        changed.insert(u"status"_s, u"active"_s);
        QCOMPARE(http().put(u"products/"_s + id, changed, m_planner).status, 200);
        const QJsonObject share =
            http().post(u"products/"_s + id + u"/share"_s, {}, m_planner).data().toObject();
        QVERIFY(share.value(u"share_url"_s).toString().startsWith(u"/share/products/"_s));
        // After a 204 delete the product can no longer be read, giving 404.
        QCOMPARE(http().remove(u"products/"_s + id, m_planner).status, 204);
        QCOMPARE(http().get(u"products/"_s + id, m_planner).status, 404);
    }

    void tourTypesKeepTheirCodesUnique() {
        const HttpResult created = http().post(
            u"products/tour-types"_s, {{u"name"_s, u"研学游"_s}, {u"code"_s, u"study"_s}, {u"sort"_s, -4}},
            m_planner);
        QCOMPARE(created.status, 201);
        // The negative sort sent in the request comes back as 0.
        QCOMPARE(created.data().toObject().value(u"sort"_s).toInt(), 0);
        // A second type with a different name but the same code is rejected with 422.
        QCOMPARE(http()
                     .post(u"products/tour-types"_s,
                           {{u"name"_s, u"研学游2"_s}, {u"code"_s, u"study"_s}}, m_planner)
                     .status,
                 422);
        const QString id = created.data().toObject().value(u"tour_type_id"_s).toString();
        // Removing the type frees its code so nothing later depends on it.
        QCOMPARE(http().remove(u"products/tour-types/"_s + id, m_planner).status, 204);
    }

    void emptyTourCodesAreGeneratedUniquely() {
        // Takes the first product of the default product list, with no paging query.
        const QString product =
            http().get(u"products"_s, m_planner).data().toObject().value(u"data"_s).toArray()
                .first().toObject().value(u"product_id"_s).toString();
        // No tour_code is sent, so the service must generate one for each departure.
        const QJsonObject body{{u"product_id"_s, product},
                               {u"departure_date"_s, u"2030-07-10"_s},
                               {u"return_date"_s, u"2030-07-15"_s},
                               {u"departure_city"_s, u"杭州"_s},
                               {u"total_seats"_s, 20},
                               {u"leader_id"_s, firstEmployee()},
                               {u"status"_s, u"recruiting"_s}};
        const HttpResult a = http().post(u"tour-departures"_s, body, m_planner);
        // The identical body posted twice must still give two different generated codes.
        const HttpResult b = http().post(u"tour-departures"_s, body, m_planner);
        QCOMPARE(a.status, 201);
        QCOMPARE(b.status, 201);
        const QString codeA = a.data().toObject().value(u"tour_code"_s).toString();
        const QString codeB = b.data().toObject().value(u"tour_code"_s).toString();
        QVERIFY(!codeA.isEmpty());
        QVERIFY(codeA != codeB);
        // The leader's name is filled in from leader_id on the response.
        QVERIFY(!a.data().toObject().value(u"leader_name"_s).toString().isEmpty());
        QJsonObject backwards = body;
        // A return date one day before the departure date (09 against 10 July) is rejected with
        // 422.
        backwards.insert(u"return_date"_s, u"2030-07-09"_s);
        QCOMPARE(http().post(u"tour-departures"_s, backwards, m_planner).status, 422);
    }

    void rosterRoundTripAndWorkbook() {
        const QString product =
            http().get(u"products"_s, m_planner).data().toObject().value(u"data"_s).toArray()
                .first().toObject().value(u"product_id"_s).toString();
        // The explicit tour code contains a slash and a colon; the workbook export later must
        // still name an xlsx file for this departure.
        const QString id = http()
                               .post(u"tour-departures"_s,
                                     {{u"product_id"_s, product},
                                      {u"departure_date"_s, u"2030-08-01"_s},
                                      {u"departure_city"_s, u"杭州"_s},
                                      {u"total_seats"_s, 10},
                                      {u"tour_code"_s, u"RT/2030:08"_s}},
                                     m_planner)
                               .data().toObject().value(u"departure_id"_s).toString();
        QVERIFY(!id.isEmpty());
        // Exporting an empty roster gives 400.
        QCOMPARE(http().get(u"tour-departures/"_s + id + u"/roster/export"_s, m_planner).status, 400);
        // A tourist without a phone is rejected with 422.
        const HttpResult missingPhone = http().post(
            u"tour-departures/"_s + id + u"/register"_s,
            {{u"tourists"_s, QJsonArray{QJsonObject{{u"name"_s, u"孟一"_s}}}}}, m_planner);
        QCOMPARE(missingPhone.status, 422);
        // Two tourists in one request, the second with a name that starts with an equals sign, are
        // accepted together with 201.
        QCOMPARE(http()
                     .post(u"tour-departures/"_s + id + u"/register"_s,
                           {{u"tourists"_s, QJsonArray{QJsonObject{{u"name"_s, u"孟一"_s},
                                                                   {u"phone"_s, u"13800000001"_s},
                                                                   {u"gender"_s, u"女"_s}},
                                                       QJsonObject{{u"name"_s, u"=SUM(A1)"_s},
                                                                   {u"phone"_s, u"13800000002"_s}}}}},
                           m_planner)
                     .status,
                 201);
        QJsonArray roster = http()
                                .get(u"tour-departures/"_s + id + u"/roster"_s, m_planner)
                                .data().toObject().value(u"tourists"_s).toArray();
        QCOMPARE(roster.size(), 2);
        // The first tourist's roster id is used for the update and the delete below.
        const QString first = roster.first().toObject().value(u"roster_id"_s).toString();
        QCOMPARE(http()
                     .put(u"tour-departures/"_s + id + u"/roster/"_s + first,
                          {{u"name"_s, u"孟一一"_s}, {u"phone"_s, u"13800000009"_s}}, m_planner)
                     .status,
                 200);
        const HttpResult workbook =
            http().get(u"tour-departures/"_s + id + u"/roster/export"_s, m_planner);
        QCOMPARE(workbook.status, 200);
        // The workbook is an Office Open XML file, a zip archive, so its body starts with the zip
        // signature PK.
        QVERIFY(workbook.contentType.startsWith("application/vnd.openxmlformats"));
        QVERIFY(workbook.body.startsWith("PK"));
        QVERIFY(QString::fromUtf8(workbook.contentDisposition).contains(u"xlsx"_s));
        // Deleting one of the two tourists leaves one on the roster.
        QCOMPARE(http().remove(u"tour-departures/"_s + id + u"/roster/"_s + first, m_planner).status,
                 204);
        roster = http()
                     .get(u"tour-departures/"_s + id + u"/roster"_s, m_planner)
                     .data().toObject().value(u"tourists"_s).toArray();
        QCOMPARE(roster.size(), 1);
        // Staff may not export the roster (403).
        QCOMPARE(http().get(u"tour-departures/"_s + id + u"/roster/export"_s, m_staff).status, 403);
    }

    // A departure with orders: only fully paid orders may be confirmed, each decision once; the
    // ledger adds up its orders; accounting happens once.
    void capacityLedgerAndAccounting() {
        // Only the first 500 departures, read as admin, are searched for a suitable one.
        const QJsonArray departures =
            http()
                .get(u"tour-departures"_s, m_admin,
                     queryOf({{u"page"_s, u"1"_s}, {u"per_page"_s, u"500"_s}}))
                .data().toObject().value(u"data"_s).toArray();
        QString departureId;
        QJsonArray orders;
        // Picks the first departure still pending accounting whose capacity orders include at
        // least one fully paid and one unpaid order.
        for (const QJsonValue entry : departures) {
            const QString id = entry.toObject().value(u"departure_id"_s).toString();
            if (entry.toObject().value(u"accounting_status"_s).toString() != u"pending")
                continue;
            const QJsonArray candidate =
                http().get(u"tour-departures/"_s + id + u"/capacity-orders"_s, m_admin).data().toArray();
            bool paid = false;
            bool unpaid = false;
            for (const QJsonValue order : candidate) {
                (order.toObject().value(u"is_fully_paid"_s).toBool() ? paid : unpaid) = true;
            }
            if (paid && unpaid) {
                departureId = id;
                orders = candidate;
                break;
            }
        }
        QVERIFY2(!departureId.isEmpty(), "the demo has a departure with paid and unpaid orders");
        QString paidId;
        QString unpaidId;
        // The sum of every order's total_amount, compared with the finance summary below.
        double total = 0;
        for (const QJsonValue entry : orders) {
            const QJsonObject order = entry.toObject();
            total += order.value(u"total_amount"_s).toDouble();
            (order.value(u"is_fully_paid"_s).toBool() ? paidId : unpaidId) =
                order.value(u"order_id"_s).toString();
        }
        const QString base = u"tour-departures/"_s + departureId;
        // Confirming an unpaid order is a conflict (409); staff get 403; the paid order confirms
        // with 200, and confirming it again gives 409, so each decision is made once.
        QCOMPARE(http().post(base + u"/capacity-confirm"_s, {{u"order_ids"_s, QJsonArray{unpaidId}}},
                             m_admin).status,
                 409);
        QCOMPARE(http().post(base + u"/capacity-confirm"_s, {{u"order_ids"_s, QJsonArray{paidId}}},
                             m_staff).status,
                 403);
        const HttpResult confirmed = http().post(
            base + u"/capacity-confirm"_s, {{u"order_ids"_s, QJsonArray{paidId}}, {u"remark"_s, u"ok"_s}},
            m_admin);
        QCOMPARE(confirmed.status, 200);
        QCOMPARE(http().post(base + u"/capacity-confirm"_s, {{u"order_ids"_s, QJsonArray{paidId}}},
                             m_admin).status,
                 409);
        // The unpaid order, never confirmed, can still be rejected.
        QCOMPARE(http().post(base + u"/capacity-reject"_s, {{u"order_ids"_s, QJsonArray{unpaidId}}},
                             m_admin).status,
                 200);
        const QJsonArray after = http().get(base + u"/capacity-orders"_s, m_admin).data().toArray();
        for (const QJsonValue entry : after) {
            const QJsonObject order = entry.toObject();
            if (order.value(u"order_id"_s).toString() == paidId)
                QCOMPARE(order.value(u"capacity_status"_s).toString(), u"confirmed"_s);
            if (order.value(u"order_id"_s).toString() == unpaidId)
                QCOMPARE(order.value(u"capacity_status"_s).toString(), u"rejected"_s);
        }

        const QJsonObject summary =
            http().get(u"statistics/departures/"_s + departureId + u"/finance-summary"_s, m_admin)
                .data().toObject();
        // The summed total is rounded to cents before comparing, e.g. 699.1 + 0.2 sums to
        // 699.3000000000001, and round(69930.00000000001) / 100 gives 699.3.
        QCOMPARE(summary.value(u"total_order_amount"_s).toDouble(), std::round(total * 100) / 100);
        const QJsonArray income =
            http().get(u"statistics/departures/"_s + departureId + u"/income-details"_s, m_admin)
                .data().toArray();
        // The income details have one row per order of the departure.
        QCOMPARE(income.size(), orders.size());
        const QJsonArray costs =
            http().get(u"statistics/departures/"_s + departureId + u"/cost-details"_s, m_admin)
                .data().toArray();
        QVERIFY(!costs.isEmpty());

        // The planner may account the departure; the detail then reports it as accounted.
        QCOMPARE(http().put(base + u"/account"_s, {}, m_planner).status, 200);
        QCOMPARE(http().get(base + u"/detail"_s, m_planner).data().toObject()
                     .value(u"accounting_status"_s).toString(),
                 u"accounted"_s);
        // Accounting a second time is a conflict, with the service's exact message checked.
        const HttpResult again = http().put(base + u"/account"_s, {}, m_planner);
        QCOMPARE(again.status, 409);
        QCOMPARE(again.message(), u"该团期已完成报账"_s);
        // A departure with orders is not deleted.
        QCOMPARE(http().remove(base, m_admin).status, 409);
    }

    // Uploads the two-page PDF and expects one picture per page.
    void pdfPagesBecomePictures() {
        const HttpResult result =
            http().upload(u"files/upload-pdf-images"_s, twoPagePdf(), u"行程.pdf"_s, m_planner);
        QCOMPARE(result.status, 201);
        const QJsonArray images = result.data().toObject().value(u"images"_s).toArray();
        QCOMPARE(images.size(), 2);
        // Pages are numbered from 1, so the second picture carries page 2.
        QCOMPARE(images.at(1).toObject().value(u"page"_s).toInt(), 2);
        // The returned url is fetched with getHostPath rather than the api-relative get, and must
        // serve a PNG.
        const HttpResult picture =
            http().getHostPath(images.first().toObject().value(u"url"_s).toString());
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/png"));
        // Bytes that are not a PDF are rejected with 422 even under a .pdf name.
        QCOMPARE(http().upload(u"files/upload-pdf-images"_s, "not a pdf", u"x.pdf"_s, m_planner).status,
                 422);
    }
};

// Creates the application object and runs every private slot of the test class in order.
QTEST_MAIN(ServiceToursTest)
#include "tst_service_tours.moc"
