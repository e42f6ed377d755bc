// The local service's settlement and enterprise endpoints over HTTP: versions move only with the
// version the caller expects, a stale one is refused with 409, and commissions belong to orders.

#include "tests/service/http_test_client.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/service_context.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

// Members are destroyed in reverse order of declaration, so the client, server and context go
// before the temporary directory that holds the service's data.
class TestOrderSettlementService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<HttpTestClient> m_http;
    QString m_admin;

    // Valid only after initTestCase has created the client.
    HttpTestClient& http() { return *m_http; }

    // Posts an empty body and returns the data as an object without checking the status.
    QJsonObject precheck(const QString& orderId) {
        const HttpResult result =
            http().post(u"order-settlements/orders/%1/precheck"_s.arg(orderId), {}, m_admin);
        return result.data().toObject();
    }

    // An order whose precheck fails only on items that may be waived.
    QString settleableOrder() {
        // Only the first 50 orders are looked at; each is prechecked in turn, and an order with no
        // items counts as waivable. An empty id means none qualified.
        QUrlQuery query;
        query.addQueryItem(u"per_page"_s, u"50"_s);
        const QJsonArray orders =
            http().get(u"orders"_s, m_admin, query).data()[u"data"_s].toArray();
        for (const QJsonValue& entry : orders) {
            // A list entry may carry its key as order_id or as id.
            const QString id = entry[u"order_id"_s].toString(entry[u"id"_s].toString());
            const QJsonObject result = precheck(id);
            bool waivable = true;
            for (const QJsonValue& item : result.value(u"items"_s).toArray()) {
                if (item[u"status"_s].toString() != u"passed" && !item[u"waivable"_s].toBool()) {
                    waivable = false;
                }
            }
            if (waivable) {
                return id;
            }
        }
        return {};
    }

    // One exception with the same reason for every item not passed; whether it may be waived is
    // left to settleableOrder's filter.
    QJsonArray exceptionsFor(const QJsonObject& precheckResult) {
        QJsonArray exceptions;
        for (const QJsonValue& item : precheckResult.value(u"items"_s).toArray()) {
            if (item[u"status"_s].toString() != u"passed") {
                exceptions.append(
                    QJsonObject{{u"code"_s, item[u"code"_s]}, {u"reason"_s, u"财务确认"_s}});
            }
        }
        return exceptions;
    }

    QJsonArray versions(const QString& orderId) {
        return http().get(u"order-settlements/orders/%1"_s.arg(orderId), m_admin).data().toArray();
    }

private Q_SLOTS:
    // Runs once, so every test shares this seeded service and admin login, and changes such as the
    // enterprise name carry into later tests. Port 0 lets the server pick a free port, which the
    // base URL then reads back.
    void initTestCase() {
        QString error;
        m_context = ServiceContext::open({.dataDir = m_dir.path()}, &error);
        QVERIFY2(m_context, qPrintable(error));
        registerServiceModules(*m_context);
        m_context->seed();
        m_server = std::make_unique<ApiServer>(m_context->dispatcher());
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
        m_http =
            std::make_unique<HttpTestClient>(u"http://127.0.0.1:%1/api"_s.arg(m_server->port()));
        // The seeded data supplies the admin and staff logins used with kDemoPassword.
        m_admin = http().login(u"admin"_s, kDemoPassword);
        QVERIFY(!m_admin.isEmpty());
    }

    void settlementLifecycle() {
        const QString orderId = settleableOrder();
        QVERIFY2(!orderId.isEmpty(), "no demo order can be settled");
        const QJsonObject checked = precheck(orderId);
        QVERIFY(checked.contains(u"can_finalize"_s));
        // One version is expected although settleableOrder already prechecked this order, so a
        // repeated precheck does not add a version.
        QCOMPARE(versions(orderId).size(), 1);
        const qint64 precheckVersion = versions(orderId).at(0)[u"version"_s].toInteger();

        const QString finalizePath = u"order-settlements/orders/%1/finalize"_s.arg(orderId);
        // One below the current version makes the first finalize stale, refused with 409; the same
        // body with the exact version then settles.
        QJsonObject body{{u"expected_version"_s, precheckVersion - 1},
                         {u"remark"_s, u"桌面端财务最终确认"_s},
                         {u"exceptions"_s, exceptionsFor(checked)}};
        QCOMPARE(http().post(finalizePath, body, m_admin).status, 409);

        body.insert(u"expected_version"_s, precheckVersion);
        const HttpResult settled = http().post(finalizePath, body, m_admin);
        QCOMPARE(settled.status, 200);
        const QJsonObject version = settled.data().toObject();
        QCOMPARE(version.value(u"status"_s).toString(), u"settled"_s);
        QVERIFY(!version.value(u"settled_by_name"_s).toString().isEmpty());
        // A second finalize of the same order is refused; corrections are revisions.
        QCOMPARE(http().post(finalizePath, body, m_admin).status, 409);

        // Revision goes by the settlement id, not the order, with the settled version as the
        // expected one.
        const QString settlementId = version.value(u"settlement_id"_s).toString();
        const qint64 settledVersion = version.value(u"version"_s).toInteger();
        const QString revisePath = u"order-settlements/%1/revise"_s.arg(settlementId);
        // One below the settled version is stale and refused with 409.
        QCOMPARE(
            http()
                .post(revisePath,
                      {{u"expected_version"_s, settledVersion - 1}, {u"reason"_s, u"补录成本"_s}},
                      m_admin)
                .status,
            409);
        // The version is exact here, so the 422 comes from a reason of only spaces.
        QCOMPARE(
            http()
                .post(revisePath, {{u"expected_version"_s, settledVersion}, {u"reason"_s, u"  "_s}},
                      m_admin)
                .status,
            422);
        const HttpResult revised = http().post(
            revisePath, {{u"expected_version"_s, settledVersion}, {u"reason"_s, u"补录成本"_s}},
            m_admin);
        // A revision answers 201, where finalize answered 200.
        QCOMPARE(revised.status, 201);
        QCOMPARE(revised.data()[u"revision_reason"_s].toString(), u"补录成本"_s);

        // After one finalize and one revision the history holds two entries, settled first and
        // revised second, so finalize is not expected to add an entry beside the prechecked one.
        const QJsonArray history = versions(orderId);
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0)[u"status"_s].toString(), u"settled"_s);
        QCOMPARE(history.at(1)[u"status"_s].toString(), u"revised"_s);
        // The old version cannot be revised again.
        QCOMPARE(http()
                     .post(revisePath,
                           {{u"expected_version"_s, settledVersion + 1}, {u"reason"_s, u"再改"_s}},
                           m_admin)
                     .status,
                 409);

        // Two commission records are expected for this order after the finalize and the revision,
        // each carrying its id; sorting the statuses makes the check independent of the order the
        // service lists them in.
        QUrlQuery query;
        query.addQueryItem(u"order_id"_s, orderId);
        const QJsonObject commissions =
            http().get(u"commission-records"_s, m_admin, query).data().toObject();
        QCOMPARE(commissions.value(u"total"_s).toInt(), 2);
        QStringList statuses;
        for (const QJsonValue& record : commissions.value(u"data"_s).toArray()) {
            QCOMPARE(record[u"order_id"_s].toString(), orderId);
            statuses.append(record[u"status"_s].toString());
        }
        statuses.sort();
        QCOMPARE(statuses, (QStringList{u"eligible"_s, u"reversed"_s}));
    }

    // Staff gets 403 on an order id that does not exist, so rights are expected to be checked
    // before any lookup.
    void unknownOrderAndRights() {
        QCOMPARE(http().get(u"order-settlements/orders/no-such-order"_s, m_admin).status, 404);
        const QString staff = http().login(u"staff"_s, kDemoPassword);
        QCOMPARE(
            http()
                .post(u"order-settlements/orders/x/finalize"_s, {{u"expected_version"_s, 1}}, staff)
                .status,
            403);
    }

    void enterpriseInformation() {
        const QJsonObject info = http().get(u"enterprises/info"_s, m_admin).data().toObject();
        QVERIFY(!info.value(u"name"_s).toString().isEmpty());
        // Starts from what was read so every other field is sent back unchanged.
        QJsonObject body = info;
        body.insert(u"name"_s, u"  新名称 "_s);
        body.insert(u"receipt_print_settings"_s, QJsonObject{{u"line_width"_s, 48}});
        const HttpResult saved = http().put(u"enterprises/info"_s, body, m_admin);
        QCOMPARE(saved.status, 200);
        // Surrounding spaces in the name are trimmed before it is saved and returned.
        QCOMPARE(saved.data()[u"name"_s].toString(), u"新名称"_s);
        // A fresh read shows the nested print settings were stored, not just echoed.
        const QJsonObject reread = http().get(u"enterprises/info"_s, m_admin).data().toObject();
        QCOMPARE(reread[u"receipt_print_settings"_s][u"line_width"_s].toInt(), 48);

        body.insert(u"contact_email"_s, u"not-an-email"_s);
        // Any status from 400 up counts as a refusal here.
        QVERIFY(http().put(u"enterprises/info"_s, body, m_admin).status >= 400);
        // The email is cleared first so that only the bad logo can cause the next refusal.
        body.insert(u"contact_email"_s, QString());
        body.insert(u"logo"_s, u"javascript:alert(1)"_s);
        QVERIFY(http().put(u"enterprises/info"_s, body, m_admin).status >= 400);
        const QString staff = http().login(u"staff"_s, kDemoPassword);
        // Staff may read the enterprise information but not change it.
        QCOMPARE(http().put(u"enterprises/info"_s, body, staff).status, 403);
        QCOMPARE(http().get(u"enterprises/info"_s, staff).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestOrderSettlementService)
#include "tst_order_settlement_service.moc"
