// The generic collection endpoints, on a collection declared by the test itself.
#include "http_test_client.h"
#include "service/collections/collection_registry.h"
#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/service_context.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue::service;
using namespace xianyue::service::testing;

namespace {

// Each list here drives a behavior that the cases below check. Title and body feed keyword search;
// only status, pinned and priority filter; only title and priority sort. Title is required, code
// is unique, and the labels 标题 and 编码 prefix the validation and conflict messages. The permissions
// borrow the customer.* codes, so what each seeded role may do on notes follows its rights on
// customers.
CollectionDefinition notesDefinition() {
    return {.name = u"notes"_s,
            .path = u"notes"_s,
            .label = u"便签"_s,
            .idField = u"note_id"_s,
            .searchable = {u"title"_s, u"body"_s},
            .filterable = {u"status"_s, u"pinned"_s, u"priority"_s},
            .sortable = {u"title"_s, u"priority"_s},
            .required = {u"title"_s},
            .unique = {u"code"_s},
            .types = {{u"title"_s, FieldType::Text},
                      {u"priority"_s, FieldType::Integer},
                      {u"pinned"_s, FieldType::Boolean},
                      {u"tags"_s, FieldType::Array}},
            .fieldLabels = {{u"title"_s, u"标题"_s}, {u"code"_s, u"编码"_s}},
            .permissions = {.view = {u"customer.view"_s},
                            .create = {u"customer.create"_s},
                            .update = {u"customer.update"_s},
                            .remove = {u"customer.delete"_s}}};
}

// Pads to two digits, so 7 becomes "便签 07" and sorting titles as text matches numeric order for 1
// to 25.
QString noteTitle(int i) {
    return u"便签 %1"_s.arg(i, 2, 10, QLatin1Char('0'));
}

// QUrlQuery parses already percent-encoded text, so rows can write queries as they appear on the
// wire.
QUrlQuery queryOf(const QString& text) {
    return QUrlQuery(text);
}

}  // namespace

class ServiceCollectionsTest : public QObject {
    Q_OBJECT

private:
    // Member order matters: m_server, built on m_context's dispatcher, is destroyed before
    // m_context, and both go before the temporary directory.
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<ApiServer> m_server;
    std::unique_ptr<HttpTestClient> m_http;
    // Admin token, used by most requests and by createNote.
    QString m_admin;

    // Writes the first enterprise record straight through RecordStore, bypassing HTTP. Undefined
    // removes test_feature, and any other value is stored as given, whether a string or a boolean.
    void setCapability(const QJsonValue& state) {
        const RecordStore& records = m_context->records();
        QJsonObject enterprise = records.all(collection_names::enterprises()).value(0);
        QJsonObject capabilities = enterprise.value(u"capabilities"_s).toObject();
        if (state.isUndefined()) {
            capabilities.remove(u"test_feature"_s);
        } else {
            capabilities.insert(u"test_feature"_s, state);
        }
        enterprise.insert(u"capabilities"_s, capabilities);
        records.update(collection_names::enterprises(), enterprise.value(u"id"_s).toString(),
                       enterprise);
    }

    // Expects 201; on any other status it only warns and returns data as an object, which is empty
    // when data is not an object, so callers check the id themselves.
    QJsonObject createNote(const QJsonObject& body) {
        const HttpResult result = m_http->post(u"notes"_s, body, m_admin);
        if (result.status != 201) {
            qWarning() << "note not created:" << result.body;
        }
        return result.data().toObject();
    }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        m_context = ServiceContext::open({.dataDir = m_dir.path()}, &error);
        QVERIFY2(m_context, qPrintable(error));
        // Modules and the three test collections are all registered before seed() runs and before
        // the server is created.
        registerServiceModules(*m_context);
        m_context->collections().declare(notesDefinition());
        // gated requires capability test_feature, which setCapability switches per row.
        m_context->collections().declare(
            {.name = u"gated"_s, .path = u"gated/items"_s, .capability = u"test_feature"_s});
        // The payment page style changes the shape of list answers, as
        // paymentListsUseItemsAndPageSize checks.
        m_context->collections().declare({.name = u"channels"_s,
                                          .path = u"payments/channels"_s,
                                          .pageStyle = PageStyle::Payment});
        m_context->seed();
        m_server = std::make_unique<ApiServer>(m_context->dispatcher());
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
        // The server listened on port 0, so the client's base is built from the port it reports,
        // with /api appended.
        m_http =
            std::make_unique<HttpTestClient>(u"http://127.0.0.1:%1/api"_s.arg(m_server->port()));
        m_admin = m_http->login(u"admin"_s, kDemoPassword);
        QVERIFY(!m_admin.isEmpty());

        // Seeds 25 notes numbered 1 to 25. Even numbers are open (12) and odd ones done (13),
        // multiples of 5 are pinned (5), and priority is i % 3, so 8 notes have 0. Codes N1 to N25
        // are unique. The counts in list_data follow from this, so list must run before later
        // cases add notes.
        for (int i = 1; i <= 25; ++i) {
            const QJsonObject note = createNote({{u"title"_s, noteTitle(i)},
                                                 {u"body"_s, u"第 %1 条"_s.arg(i)},
                                                 {u"code"_s, u"N%1"_s.arg(i)},
                                                 {u"status"_s, i % 2 == 0 ? u"open"_s : u"done"_s},
                                                 {u"pinned"_s, i % 5 == 0},
                                                 {u"priority"_s, i % 3}});
            QVERIFY(!note.value(u"id"_s).toString().isEmpty());
        }
    }

    void list_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<int>("perPage");

        // With 25 notes newest first, page 1 holds notes 25 down to 6 and page 2 holds 5 down to
        // 1.
        QTest::newRow("defaults: newest first, 20 a page")
            << QString() << 25 << 20 << noteTitle(25) << 20;
        QTest::newRow("second page") << u"page=2"_s << 25 << 5 << noteTitle(5) << 20;
        // At 10 a page, pages 1 and 2 take notes 25 to 6, so page 3 is notes 5 down to 1.
        QTest::newRow("page size 10, third page")
            << u"page=3&per_page=10"_s << 25 << 5 << noteTitle(5) << 10;
        // A page past the end is not an error: total stays 25 and the page has no rows.
        QTest::newRow("beyond the last page") << u"page=9"_s << 25 << 0 << QString() << 20;
        QTest::newRow("page_size is read too") << u"page_size=4"_s << 25 << 4 << noteTitle(25) << 4;
        // per_page is capped at 500, so all 25 rows fit on one page and per_page reports 500.
        QTest::newRow("over 500 is capped")
            << u"per_page=1000"_s << 25 << 25 << noteTitle(25) << 500;
        // Worked filter counts: open is the 12 even notes, newest 24; pinned is 5, 10, 15, 20 and
        // 25; priority 0 is the multiples of 3, newest 24; open with priority 0 is the multiples
        // of 6, namely 6, 12, 18 and 24.
        QTest::newRow("text filter") << u"status=open"_s << 12 << 12 << noteTitle(24) << 20;
        QTest::newRow("boolean filter") << u"pinned=true"_s << 5 << 5 << noteTitle(25) << 20;
        QTest::newRow("number filter") << u"priority=0"_s << 8 << 8 << noteTitle(24) << 20;
        QTest::newRow("two filters")
            << u"status=open&priority=0"_s << 4 << 4 << noteTitle(24) << 20;
        // Both keyword and search are accepted as the search parameter, and search covers body as
        // well as title.
        QTest::newRow("keyword") << u"keyword=%E4%BE%BF%E7%AD%BE%201"_s << 10 << 10 << noteTitle(19)
                                 << 20;
        QTest::newRow("keyword in another field")
            << u"search=%E7%AC%AC%207%20"_s << 1 << 1 << noteTitle(7) << 20;
        // A percent sign and quote-laden values match nothing, showing they are compared as
        // literal text and not as patterns or syntax.
        QTest::newRow("keyword wildcard is literal")
            << u"keyword=%25"_s << 0 << 0 << QString() << 20;
        QTest::newRow("keyword quote is literal")
            << u"keyword=%27%20OR%201%3D1%20--"_s << 0 << 0 << QString() << 20;
        QTest::newRow("filter value quote is literal")
            << u"status=open%27%20OR%20%271%27%3D%271"_s << 0 << 0 << QString() << 20;
        // code is not filterable in notesDefinition, so the parameter is dropped and all 25 notes
        // come back.
        QTest::newRow("undeclared filter is ignored")
            << u"code=N3"_s << 25 << 20 << noteTitle(25) << 20;
        // title is sortable, and the zero-padded titles make ascending order start at note 1; code
        // is not sortable, so the default newest-first order stays.
        QTest::newRow("declared sort")
            << u"sort_by=title&sort_order=asc"_s << 25 << 20 << noteTitle(1) << 20;
        QTest::newRow("undeclared sort is ignored")
            << u"sort_by=code&sort_order=asc"_s << 25 << 20 << noteTitle(25) << 20;
    }

    void list() {
        QFETCH(QString, query);
        QFETCH(int, total);
        QFETCH(int, rows);
        QFETCH(QString, firstTitle);
        QFETCH(int, perPage);

        const HttpResult result = m_http->get(u"notes"_s, m_admin, queryOf(query));
        QCOMPARE(result.status, 200);
        const QJsonObject page = result.data().toObject();
        QCOMPARE(page.value(u"total"_s).toInt(), total);
        QCOMPARE(page.value(u"per_page"_s).toInt(), perPage);
        const QJsonArray data = page.value(u"data"_s).toArray();
        QCOMPARE(data.size(), rows);
        if (rows > 0) {
            const QJsonObject first = data.first().toObject();
            QCOMPARE(first.value(u"title"_s).toString(), firstTitle);
            // note_id, the declared idField, mirrors id in the returned rows.
            QCOMPARE(first.value(u"note_id"_s), first.value(u"id"_s));
        }
    }

    void listRejectsBadPaging_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("field");
        // Bad paging values are 422 errors keyed by the parameter, unlike a page past the end,
        // which is just empty.
        QTest::newRow("page 0") << u"page=0"_s << u"page"_s;
        QTest::newRow("page not a number") << u"page=first"_s << u"page"_s;
        QTest::newRow("negative page size") << u"per_page=-5"_s << u"per_page"_s;
        QTest::newRow("fractional page size") << u"per_page=2.5"_s << u"per_page"_s;
    }

    void listRejectsBadPaging() {
        QFETCH(QString, query);
        QFETCH(QString, field);
        const HttpResult result = m_http->get(u"notes"_s, m_admin, queryOf(query));
        QCOMPARE(result.status, 422);
        QVERIFY2(result.errors().contains(field), result.body.constData());
    }

    // The payment style answers with items and page_size instead of data and per_page; with 3
    // channels and page_size=2, the first page holds 2 items.
    void paymentListsUseItemsAndPageSize() {
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(
                m_http->post(u"payments/channels"_s, {{u"name"_s, u"渠道%1"_s.arg(i)}}, m_admin)
                    .status,
                201);
        }
        const HttpResult result =
            m_http->get(u"payments/channels"_s, m_admin, queryOf(u"page=1&page_size=2"_s));
        QCOMPARE(result.status, 200);
        const QJsonObject page = result.data().toObject();
        QCOMPARE(page.value(u"items"_s).toArray().size(), 2);
        QCOMPARE(page.value(u"total"_s).toInt(), 3);
        QCOMPARE(page.value(u"page_size"_s).toInt(), 2);
        QVERIFY(!page.contains(u"data"_s));
    }

    void createAndGet() {
        // The id and created_at sent by the client are ignored: the service assigns a UUID and its
        // own timestamp, trims the title and starts version at 1.
        const HttpResult created = m_http->post(u"notes"_s,
                                                {{u"title"_s, u"  出团前确认  "_s},
                                                 {u"id"_s, u"chosen-by-client"_s},
                                                 {u"created_at"_s, u"2000-01-01T00:00:00+08:00"_s},
                                                 {u"tags"_s, QJsonArray{u"团期"_s}}},
                                                m_admin);
        QCOMPARE(created.status, 201);
        const QJsonObject note = created.data().toObject();
        const QString id = note.value(u"id"_s).toString();
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(note.value(u"note_id"_s).toString(), id);
        QCOMPARE(note.value(u"title"_s).toString(), u"出团前确认"_s);
        QCOMPARE(note.value(u"version"_s).toInt(), 1);
        QVERIFY(note.value(u"created_at"_s).toString() != u"2000-01-01T00:00:00+08:00"_s);

        const HttpResult fetched = m_http->get(u"notes/"_s + id, m_admin);
        QCOMPARE(fetched.status, 200);
        // The GET must return exactly the object the POST answered with.
        QCOMPARE(fetched.data().toObject(), note);
    }

    void createRejects_data() {
        // The body is kept as raw bytes so rows can send a JSON list or broken JSON, which a
        // QJsonObject cannot express.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorField");
        QTest::addColumn<QString>("message");

        QTest::newRow("required field missing")
            << QByteArray(R"({"body": "x"})") << 422 << u"title"_s << u"标题：不能为空"_s;
        QTest::newRow("required field blank")
            << QByteArray(R"({"title": "   "})") << 422 << u"title"_s << u"标题：不能为空"_s;
        QTest::newRow("text field given a number")
            << QByteArray(R"({"title": 12})") << 422 << u"title"_s << QString();
        QTest::newRow("integer field given text")
            << QByteArray(R"({"title": "a", "priority": "high"})") << 422 << u"priority"_s
            << QString();
        QTest::newRow("integer field given a fraction")
            << QByteArray(R"({"title": "a", "priority": 1.5})") << 422 << u"priority"_s
            << QString();
        QTest::newRow("boolean field given text")
            << QByteArray(R"({"title": "a", "pinned": "yes"})") << 422 << u"pinned"_s << QString();
        QTest::newRow("list field given text")
            << QByteArray(R"({"title": "a", "tags": "团期"})") << 422 << u"tags"_s << QString();
        // N3 belongs to seeded note 3, so this is a 409 whose message names the 编码 label.
        QTest::newRow("unique value taken") << QByteArray(R"({"title": "a", "code": "N3"})") << 409
                                            << QString() << u"编码“N3”已存在，请勿重复提交"_s;
        QTest::newRow("body is a list") << QByteArray(R"([{"title": "a"}])") << 400 << QString()
                                        << u"请求内容必须是 JSON 对象"_s;
        QTest::newRow("malformed JSON") << QByteArray(R"({"title": )") << 400 << QString()
                                        << u"请求内容不是有效的 JSON，请检查后重试"_s;
    }

    void createRejects() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errorField);
        QFETCH(QString, message);

        // Totals before and after must match, so no rejected request may store a note.
        const int before = m_http->get(u"notes"_s, m_admin).data()[u"total"_s].toInt();
        const HttpResult result =
            m_http->sendRaw("POST", u"notes"_s, body, "application/json", m_admin);
        QCOMPARE(result.status, status);
        QCOMPARE(result.envelope().value(u"code"_s).toInt(), status);
        if (!errorField.isEmpty()) {
            QVERIFY2(result.errors().contains(errorField), result.body.constData());
        }
        if (!message.isEmpty()) {
            const QJsonArray fieldMessages = result.errors().value(errorField).toArray();
            // The expected text may appear either as the top-level message or inside that field's
            // errors list, and either one counts.
            QVERIFY2(result.message() == message || fieldMessages.contains(message),
                     result.body.constData());
        }
        QCOMPARE(m_http->get(u"notes"_s, m_admin).data()[u"total"_s].toInt(), before);
    }

    void update() {
        // A second note owning U2 is created so that a later update can collide with it.
        const QJsonObject note = createNote({{u"title"_s, u"改前"_s}, {u"code"_s, u"U1"_s}});
        const QString id = note.value(u"id"_s).toString();
        createNote({{u"title"_s, u"别人的"_s}, {u"code"_s, u"U2"_s}});

        // A partial update keeps the fields it does not name; server fields stay the service's.
        HttpResult result = m_http->put(
            u"notes/"_s + id,
            {{u"priority"_s, 9}, {u"code"_s, u"U1"_s}, {u"created_at"_s, u"1999"_s}}, m_admin);
        QCOMPARE(result.status, 200);
        QJsonObject updated = result.data().toObject();
        // Resending its own code U1 is not a conflict; created_at keeps the stored value, and
        // version moves from 1 to 2.
        QCOMPARE(updated.value(u"title"_s).toString(), u"改前"_s);
        QCOMPARE(updated.value(u"priority"_s).toInt(), 9);
        QCOMPARE(updated.value(u"version"_s).toInt(), 2);
        QCOMPARE(updated.value(u"created_at"_s), note.value(u"created_at"_s));

        // Sending the version read earlier after someone else saved is a conflict.
        result =
            m_http->put(u"notes/"_s + id, {{u"title"_s, u"晚到的"_s}, {u"version"_s, 1}}, m_admin);
        // Version 1 is stale after the save above, so this is 409; sending the current version 2
        // succeeds and bumps it to 3.
        QCOMPARE(result.status, 409);
        result =
            m_http->put(u"notes/"_s + id, {{u"title"_s, u"及时的"_s}, {u"version"_s, 2}}, m_admin);
        QCOMPARE(result.status, 200);
        QCOMPARE(result.data()[u"version"_s].toInt(), 3);

        // Validation and uniqueness also apply to updates: an empty title and a text pinned are
        // 422, and taking U2 from the other note is 409.
        QCOMPARE(m_http->put(u"notes/"_s + id, {{u"title"_s, u""_s}}, m_admin).status, 422);
        QCOMPARE(m_http->put(u"notes/"_s + id, {{u"pinned"_s, u"no"_s}}, m_admin).status, 422);
        QCOMPARE(m_http->put(u"notes/"_s + id, {{u"code"_s, u"U2"_s}}, m_admin).status, 409);

        // A well-formed id that matches no note gives 404, with the collection label in the
        // message.
        const HttpResult missing = m_http->put(u"notes/3b241101-e2bb-4255-8caf-4136c566a962"_s,
                                               {{u"title"_s, u"x"_s}}, m_admin);
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.message(), u"便签不存在或已被删除"_s);

        // Failed updates leave no trace: the title is from the last successful write and code is
        // still U1.
        const QJsonObject stored = m_http->get(u"notes/"_s + id, m_admin).data().toObject();
        QCOMPARE(stored.value(u"title"_s).toString(), u"及时的"_s);
        QCOMPARE(stored.value(u"code"_s).toString(), u"U1"_s);
    }

    void remove() {
        const QString id = createNote({{u"title"_s, u"待删除"_s}}).value(u"id"_s).toString();
        const HttpResult removed = m_http->remove(u"notes/"_s + id, m_admin);
        // Delete answers 204 with no body; the note is then gone, and a second delete is 404
        // rather than 204.
        QCOMPARE(removed.status, 204);
        QVERIFY(removed.body.isEmpty());
        QCOMPARE(m_http->get(u"notes/"_s + id, m_admin).status, 404);
        const HttpResult again = m_http->remove(u"notes/"_s + id, m_admin);
        QCOMPARE(again.status, 404);
        QCOMPARE(again.message(), u"便签不存在或已被删除"_s);
    }

    void permissionsAreChecked_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");

        QTest::newRow("staff may list") << u"staff"_s << QByteArray("GET") << 200;
        QTest::newRow("staff may create") << u"staff"_s << QByteArray("POST") << 201;
        QTest::newRow("staff may not delete") << u"staff"_s << QByteArray("DELETE") << 403;
        QTest::newRow("finance may list") << u"finance"_s << QByteArray("GET") << 200;
        QTest::newRow("finance may not create") << u"finance"_s << QByteArray("POST") << 403;
        QTest::newRow("planner may not update") << u"planner"_s << QByteArray("PUT") << 403;
        QTest::newRow("no session") << QString() << QByteArray("GET") << 401;
    }

    void permissionsAreChecked() {
        QFETCH(QString, account);
        QFETCH(QByteArray, method);
        QFETCH(int, status);

        // Each row makes a fresh target note as admin, so rows do not depend on earlier deletes or
        // edits.
        const QString target = createNote({{u"title"_s, u"权限"_s}}).value(u"id"_s).toString();
        // An empty account means no login, so the request goes out without Authorization and must
        // get 401.
        const QString token = account.isEmpty() ? QString() : m_http->login(account, kDemoPassword);
        // GET and POST go to the collection, while PUT and DELETE go to the target note; only POST
        // and PUT send a body.
        const QString path =
            method == "GET" || method == "POST" ? u"notes"_s : u"notes/"_s + target;
        const QByteArray body =
            method == "GET" || method == "DELETE" ? QByteArray() : R"({"title": "新"})";
        // Content-Type is sent with every method, even those that carry no body.
        const HttpResult result = m_http->sendRaw(method, path, body, "application/json", token);
        QCOMPARE(result.status, status);
        if (status == 403) {
            QCOMPARE(result.message(), u"当前账号无权执行此操作"_s);
            // A refused write must leave the target unchanged, still titled 权限.
            QCOMPARE(m_http->get(u"notes/"_s + target, m_admin).data()[u"title"_s].toString(),
                     u"权限"_s);
        }
    }

    void capabilitiesGateTheCollection_data() {
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        // Both the string enabled and the boolean true open the collection.
        QTest::newRow("enabled") << QJsonValue(u"enabled"_s) << 200 << QString();
        QTest::newRow("switched on as a flag") << QJsonValue(true) << 200 << QString();
        // Denials carry a code string in message, and the envelope's code mirrors the HTTP status.
        QTest::newRow("disabled") << QJsonValue(u"disabled"_s) << 403 << u"CAPABILITY_REQUIRED"_s;
        QTest::newRow("never subscribed")
            << QJsonValue(QJsonValue::Undefined) << 403 << u"CAPABILITY_REQUIRED"_s;
        // unavailable is a separate state that answers 503 instead of 403.
        QTest::newRow("check unavailable")
            << QJsonValue(u"unavailable"_s) << 503 << u"CAPABILITY_UNAVAILABLE"_s;
    }

    void capabilitiesGateTheCollection() {
        QFETCH(QJsonValue, state);
        QFETCH(int, status);
        QFETCH(QString, message);

        // Each row sets the capability itself, so the rows do not depend on each other's order;
        // the last row leaves gated unavailable.
        setCapability(state);
        const HttpResult result = m_http->get(u"gated/items"_s, m_admin);
        QCOMPARE(result.status, status);
        if (!message.isEmpty()) {
            QCOMPARE(result.message(), message);
            QCOMPARE(result.envelope().value(u"code"_s).toInt(), status);
        }
    }

    void handWrittenRoutesNextToACollection() {
        // "notes/{id}" is declared; a literal route added later on the same level wins.
        m_context->router().add(HttpMethod::Get, u"notes/summary"_s,
                                [](const ApiRequest&) { return ApiResponse::ok(u"summary"_s); });
        // The literal notes/summary route answers here, instead of notes/{id} treating summary as
        // an id.
        QCOMPARE(m_http->get(u"notes/summary"_s, m_admin).data().toString(), u"summary"_s);

        // A handler that fails unexpectedly answers 500 in the envelope; the service goes on.
        m_context->router().add(HttpMethod::Post, u"notes/archive"_s, [](const ApiRequest&) {
            // The exception's own text does not reach the client, which gets the generic message
            // checked below.
            throw std::runtime_error("disk on fire");
            return ApiResponse::noContent();
        });
        const HttpResult failed = m_http->post(u"notes/archive"_s, {}, m_admin);
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.message(), u"服务器处理异常，请稍后重试"_s);
        // A later request still succeeds, so the failure stayed inside that one request.
        QCOMPARE(m_http->get(u"notes"_s, m_admin).status, 200);
    }
};

QTEST_GUILESS_MAIN(ServiceCollectionsTest)
#include "tst_service_collections.moc"
