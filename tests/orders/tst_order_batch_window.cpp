// Batch order creation as the program runs it: the staff user presses "批量下单" on the order
// list, the batch window opens with its references, a workbook laid out as spreadsheet programs
// save one is imported (an existing customer matched by identity number, two new customers, one of
// them with a phone the service refuses), the batch is sent, and the failed row, once corrected, is
// retried alone: it keeps its row number and key, and no other order is created twice.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/api/api_client.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_install.h"
#include "client/modules/page/module_page_install.h"
#include "client/modules/page/module_page_view.h"
#include "client/orders/views/order_batch_create_dialog.h"
#include "client/orders/views/order_batch_row_editor.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"
#include "host/event_hub.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"
#include "tests/ui/accessibility_verify.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Presses the control through its accessibility press action, not a synthetic mouse click, so the
// test also fails when a control exposes no press action. A failed QVERIFY here records the
// failure and returns from this helper only.
void press(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Shared strings are written as XML text, so markup characters are escaped before the text is
// encoded as UTF-8.
QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// A workbook laid out the way spreadsheet programs save one: content types, relations, a
// workbook naming its sheet through a relation, shared strings, a style with a date format.
// Above the header sit a title and a blank line; the header has a sequence column and
// bracketed and starred headings; every person has a birthday (a date cell) and a remark.
QByteArray rosterWorkbook(const QList<QStringList>& people) {
    // The shared-string table: each text cell stores its text's index in this list, not the text
    // itself.
    QStringList strings;
    // Appends a text only the first time it is seen and returns its index. For example, the remark
    // written on every person's row is stored once, and each of those cells gets the same index.
    const auto shared = [&strings](const QString& text) {
        if (!strings.contains(text))
            strings.append(text);
        return QByteArray::number(strings.indexOf(text));
    };
    const auto textCell = [&shared](const QByteArray& ref, const QString& text) {
        return "<c r=\"" + ref + "\" t=\"s\"><v>" + shared(text) + "</v></c>";
    };
    // Row 1 holds a title and row 2 is never written, so the importer has to skip a title and a
    // blank line before it finds the header on row 3.
    QByteArray rows = "<row r=\"1\">" + textCell("A1", u"春季团员名单"_s) + "</row>";
    const QStringList headings{u"序号"_s, u"客户姓名（必填）"_s, u"证件号码*"_s,
                               u"手机"_s, u"出生日期"_s,         u"备注"_s};
    // The headings fill A3 to F3. Column letters come from 'A' + c, which works for up to 26
    // columns; there are six here.
    rows += "<row r=\"3\">";
    for (int c = 0; c < headings.size(); ++c)
        rows += textCell(QByteArray(1, char('A' + c)) + "3", headings[c]);
    rows += "</row>";
    // People start on row 4. Column A holds the 1-based sequence number as a plain numeric cell
    // with no t attribute, unlike the shared-string cells.
    for (int r = 0; r < people.size(); ++r) {
        const QByteArray n = QByteArray::number(4 + r);
        rows +=
            "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + QByteArray::number(r + 1) + "</v></c>";
        // Each person is given as name, identity number, phone, which go to columns B, C and D. An
        // empty entry writes no cell at all, so the first person's row has no D cell.
        for (int c = 0; c < 3; ++c) {
            if (!people[r][c].isEmpty())
                rows += textCell(QByteArray(1, char('B' + c)) + n, people[r][c]);
        }
        // Column E is a numeric value with style index 1. In styles.xml that index is the second
        // xf, built-in number format 14, so the importer must treat the cell as a date.
        rows += "<c r=\"E" + n + "\" s=\"1\"><v>32939</v></c>" + textCell("F" + n, u"批量导入"_s) +
                "</row>";
    }
    // The table is built only after every row exists, because building the rows is what fills
    // strings.
    QByteArray sst =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString& text : std::as_const(strings))
        sst += "<si><t>" + escaped(text) + "</t></si>";
    sst += "</sst>";
    // The workbook names its sheet only through relation rId1, and workbook.xml.rels resolves that
    // to worksheets/sheet1.xml. An importer that reads the sheet by a fixed path would skip this
    // lookup.
    const QList<std::pair<QString, QByteArray>> parts = {
        {u"[Content_Types].xml"_s,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
         "Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {u"_rels/.rels"_s,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {u"xl/workbook.xml"_s,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"团员\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {u"xl/_rels/workbook.xml.rels"_s,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
         "Target=\"styles.xml\"/></Relationships>"},
        {u"xl/styles.xml"_s,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs "
         "count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" "
         "applyNumberFormat=\"1\"/></cellXfs></styleSheet>"},
        {u"xl/sharedStrings.xml"_s, sst},
        {u"xl/worksheets/sheet1.xml"_s,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
             rows + "</sheetData></worksheet>"}};
    // The archive is written into memory. If the archive or any entry fails to open, an empty
    // array comes back, which the caller rejects with QVERIFY(!workbook.isEmpty()).
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto& [name, content] : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return {};
        file.write(content);
        file.close();
    }
    // The archive is only complete once it is closed, so bytes must not be read before this call.
    zip.close();
    return bytes;
}

// Asks for a single-item page just to read the order total. It returns -1 when the request fails
// or has no total, which callers reject with QVERIFY(>= 0).
qint64 orderTotal(core::WindowContext& context) {
    core::RequestOptions options;
    options.query = {{u"page"_s, u"1"_s}, {u"per_page"_s, u"1"_s}};
    const auto outcome = testing::finish(context.api().json(u"orders"_s, options));
    return outcome.value ? outcome.value->toObject().value(u"total"_s).toInteger(-1) : -1;
}

// Finds the row's contact phone field by its accessible name. It skips fields with the same name
// inside the tourist-details part of the row editor, and returns nullptr when there is no match.
QLineEdit* rowPhone(orders::views::OrderBatchRowEditor* editor) {
    for (QLineEdit* edit : editor->findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == u"手机号"_s && !editor->touristDetails()->isAncestorOf(edit))
            return edit;
    }
    return nullptr;
}

}  // namespace

class OrderBatchWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One end-to-end scenario. Each step relies on the state left by the one before: login, then
    // the window, then the import, the submit and the retries.
    void importedBatchIsCreatedAndItsFailedRowRetriedAlone();
};

void OrderBatchWindowTest::importedBatchIsCreatedAndItsFailedRowRetriedAlone() {
    // The service keeps its data in a temporary directory. Its API base is exported before the
    // host and client below are created.
    QTemporaryDir data;
    service::LocalService service({.dataDir = data.path()});
    QVERIFY(service.start(0));
    qputenv("XIANYUE_API_BASE", service.apiBase().toUtf8());

    host::Host host(host::appConfig());
    app::installClient(host);
    modules::installModulePage();
    customers::installCustomers();
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    auto* root = mainWindow->findChild<app::AppRoot*>();
    QVERIFY(root);
    // The client is only used once its router has a route, so the test waits here for start-up.
    QTRY_VERIFY_WITH_TIMEOUT(root->router().hasRoute(), 10000);
    core::WindowContext& context = root->context();
    // Every later request, including the order counts, runs under this staff session.
    const testing::TaskOutcome login =
        testing::finish(context.store<core::SessionStore>().login(u"staff"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));

    // A customer of the demo agency with an identity card, to be matched by it.
    core::RequestOptions query;
    // Looks through the first 50 customers and keeps the first one that has both an identity
    // number and a phone.
    query.query = {{u"page"_s, u"1"_s}, {u"per_page"_s, u"50"_s}};
    const auto customers = testing::finish(context.api().json(u"customers"_s, query));
    QVERIFY(customers.value);
    QJsonObject known;
    for (const QJsonValue entry : customers.value->toObject().value(u"data"_s).toArray()) {
        if (!entry[u"id_card"_s].toString().isEmpty() && !entry[u"phone"_s].toString().isEmpty()) {
            known = entry.toObject();
            break;
        }
    }
    QVERIFY2(!known.isEmpty(), "the demo data has a customer with an identity card");
    // The baseline the order counts are later checked against: +2 after the first submit, +3 after
    // the retry.
    const qint64 ordersBefore = orderTotal(context);
    QVERIFY(ordersBefore >= 0);

    root->router().push(u"/orders"_s);
    modules::ModulePageView* page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = mainWindow->findChild<modules::ModulePageView*>()), 10000);
    QPushButton* batchButton = nullptr;
    // The toolbar button can appear after the page loads, so the test polls for it instead of
    // looking once.
    QTRY_VERIFY_WITH_TIMEOUT((batchButton = page->toolbarButton(u"批量下单"_s)), 10000);
    press(batchButton);

    // The batch window opens as a separate host window. Its label is found by scanning all labels
    // for the key; if several match, the last one wins.
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString& name : host.windows().labels()) {
                if (name.contains(u"order-batch-create"_s))
                    label = name;
            }
            return !label.isEmpty();
        }(),
        20000);
    host::HostWindow* window = host.windows().window(label);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"批量下单"_s);
    orders::views::OrderBatchCreateDialog* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = window->findChild<orders::views::OrderBatchCreateDialog*>()),
                             10000);
    // The references have loaded once a product and a departure are preselected; submission
    // depends on both.
    QVERIFY(!form->productInput()->value().isEmpty());
    QVERIFY(!form->departureInput()->value().isEmpty());
    QTest::qWait(200);
    VERIFY_ACCESSIBLE(window);

    const QString knownId = known[u"customer_id"_s].toString();
    // Three rows are built. The known customer has a lower-cased identity number and no phone, so
    // matching must ignore case. One new customer has a valid phone. The other new customer has
    // the phone "12-34".
    const QByteArray workbook = rosterWorkbook(
        {{known[u"customer_name"_s].toString(), known[u"id_card"_s].toString().toLower(), u""_s},
         {u"批量新客甲"_s, u"110101199003074514"_s, u"13600001111"_s},
         {u"批量新客乙"_s, u"110101199103074522"_s, u"12-34"_s}});
    QVERIFY(!workbook.isEmpty());
    testing::start(form->importFile(u"名单.xlsx"_s, workbook));
    QTRY_VERIFY2_WITH_TIMEOUT(!form->importSummary().isEmpty(),
                              qPrintable(ui::ToastStack::of(form)->messages().join(u'|')), 60000);
    QCOMPARE(form->importSummary(), u"名单.xlsx，已填入 3 行，匹配已有 1 行，新客户 2 行"_s);
    QList<orders::batch::BatchRow> rows = form->rows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].customerId, knownId);
    QCOMPARE(rows[0].statusText, u"按证件号匹配"_s);
    QCOMPARE(rows[1].customerMode, u"new"_s);
    // The imported "12-34" is kept as "1234", so non-digits are dropped on import. The service
    // still rejects this number later.
    QCOMPARE(rows[2].contactPhone, u"1234"_s);
    QCOMPARE(rows[1].remark, u"批量导入"_s);

    // What the window sends to the main window, submission by submission.
    host::EventHub* events = context.events();
    QVERIFY(events);
    QList<QJsonArray> submissions;
    QObject watcher;
    const auto listener =
        events->listen(u"main"_s, u"quillmere:order-batch-create:submit"_s, &watcher,
                       [&submissions](const host::HostEvent& event) {
                           submissions.append(event.payload[u"payload"_s][u"rows"_s].toArray());
                       });
    // Waits until all three rows have a result, successful or not, before reading the rows again.
    press(form->submitButton());
    QTRY_VERIFY_WITH_TIMEOUT(form->results().size() == 3, 30000);
    rows = form->rows();
    QVERIFY2(rows[0].lastResult->success, qPrintable(rows[0].statusText));
    QVERIFY2(rows[1].lastResult->success, qPrintable(rows[1].statusText));
    QVERIFY(!rows[2].lastResult->success);
    QCOMPARE(rows[2].statusText, u"创建失败：手机号码格式不正确"_s);
    const QString firstOrderNo = rows[0].lastResult->orderNo;
    // A successful row's status is the success text followed by its order number. That number is
    // kept to show the retry does not replace it.
    QVERIFY(rows[0].statusText == u"创建成功："_s + firstOrderNo);
    auto* results = form->findChild<QLabel*>(u"batchResults"_s);
    QVERIFY(results->text().contains(u"第 3 行 失败：手机号码格式不正确"_s));
    // Only the two accepted rows created orders; the rejected row created none.
    QCOMPARE(orderTotal(context), ordersBefore + 2);

    // Correct the phone of the failed row and retry it alone.
    QLineEdit* phone = rowPhone(form->rowEditors().at(2));
    QVERIFY(phone);
    phone->clear();
    QTest::keyClicks(phone, u"13600002222"_s);
    QCOMPARE(form->rows().at(2).contactPhone, u"13600002222"_s);
    press(form->retryButton());
    QTRY_VERIFY_WITH_TIMEOUT(form->rows().at(2).lastResult->success, 30000);
    events->unlisten(listener);
    // There were two submissions, with 3 rows and then 1. The retried row keeps its 1-based row
    // number 3 and the same idempotency key as its first attempt, and it carries the corrected
    // phone.
    QCOMPARE(submissions.size(), 2);
    QCOMPARE(submissions[0].size(), 3);
    QCOMPARE(submissions[1].size(), 1);
    QCOMPARE(submissions[1][0][u"client_row_no"_s].toInt(), 3);
    QCOMPARE(submissions[1][0][u"idempotency_key"_s], submissions[0][2][u"idempotency_key"_s]);
    QCOMPARE(submissions[1][0][u"contact_phone"_s].toString(), u"13600002222"_s);
    QCOMPARE(form->results().size(), 3);
    QCOMPARE(form->rows().at(0).lastResult->orderNo, firstOrderNo);
    QCOMPARE(orderTotal(context), ordersBefore + 3);

    // Everything is created: a further retry has nothing to send.
    press(form->retryButton());
    QTest::qWait(300);
    QCOMPARE(orderTotal(context), ordersBefore + 3);

    // A screenshot is saved only when the snapshot directory variable is set.
    const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(folder + u"/order-batch-create-window.png"_s);
    }
    // All host windows are destroyed, then deferred deletions are flushed, so the widgets are gone
    // before the test function returns.
    for (const QString& name : host.windows().labels())
        host.windows().destroy(name);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(OrderBatchWindowTest)
#include "tst_order_batch_window.moc"
