// The data of the generic dialogs as it crosses windows: payloads, submissions, values and the
// window sizes they ask for.

#include "dialog_samples.h"

#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/detail_payload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::modules;

// No slot here shows a widget; each checks one rule of the payload types. That is why the file
// uses the GUI-less test main.
class DialogPayloadsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void actionPayloadSurvivesJson() {
        const ActionDialogPayload sent = dialog_samples::activityForm();
        // The payload is converted to JSON text and parsed back, rather than reusing the object.
        // This way the round trip covers both serialising and parsing.
        const QByteArray text = QJsonDocument(sent.toJson()).toJson();
        const ActionDialogPayload received =
            ActionDialogPayload::fromJson(QJsonDocument::fromJson(text).object());
        QCOMPARE(received, sent);
        // The two lists no form uses still travel, empty.
        QCOMPARE(sent.toJson().value(u"sections"_s), QJsonValue(QJsonArray()));
        QCOMPARE(sent.toJson().value(u"steps"_s), QJsonValue(QJsonArray()));
    }

    void actionPayloadDefaults() {
        const ActionDialogPayload payload =
            ActionDialogPayload::fromJson(QJsonObject{{u"title"_s, u"调整规则"_s}});
        QCOMPARE(payload.width, u"560px"_s);
        QCOMPARE(payload.primaryText, u"确认"_s);
        QVERIFY(payload.secondaryText.isEmpty());
        QVERIFY(!payload.danger);
        // recordId is optional. With no key in the JSON, it stays unset rather than becoming an
        // empty string.
        QVERIFY(!payload.recordId);
        // A record id the service sent as a number is still an id.
        const ActionDialogPayload numbered = ActionDialogPayload::fromJson(
            QJsonObject{{u"title"_s, u"新增收款"_s}, {u"recordId"_s, 1024}});
        QCOMPARE(numbered.recordId, std::optional<QString>(u"1024"_s));
    }

    // Widths that are not a px or bare number, or are too small, give the floor of 680. Otherwise
    // the window width is the given width plus 80: 760px gives 840 and a bare 900 gives 980. The
    // height is 720 in every row.
    void actionWindowSize_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("missing") << QString() << 680;
        QTest::newRow("not a number") << u"abc"_s << 680;
        QTest::newRow("percent") << u"80%"_s << 680;
        QTest::newRow("narrow") << u"300px"_s << 680;
        QTest::newRow("wide") << u"760px"_s << 840;
        QTest::newRow("bare number") << u"900"_s << 980;
    }
    void actionWindowSize() {
        QFETCH(QString, width);
        QFETCH(int, windowWidth);
        ActionDialogPayload payload;
        payload.width = width;
        QCOMPARE(xianyue::modules::actionWindowSize(payload), QSize(windowWidth, 720));
    }

    void inPageWidthFallsBackTo560() {
        ActionDialogPayload payload;
        payload.width = u"wide"_s;
        // An unreadable width falls back to 560 inside the page. A px width such as 760px is used
        // exactly.
        QCOMPARE(inPageDialogWidth(payload), 560);
        payload.width = u"760px"_s;
        QCOMPARE(inPageDialogWidth(payload), 760);
    }

    void copiedValuesKeepOnlyPlainShapes() {
        const QJsonObject values{
            {u"name"_s, u"王芳"_s},
            {u"amount"_s, 12800.5},
            {u"enabled"_s, true},
            {u"channels"_s, QJsonArray{u"phone"_s, u"sms"_s}},
            {u"tourists"_s, QJsonArray{QJsonObject{{u"name"_s, u"李雷"_s},
                                                   {u"value"_s, u"13800000000"_s},
                                                   {u"extra"_s, u"dropped"_s}}}},
            {u"nothing"_s, QJsonValue::Null},
            {u"nested"_s, QJsonObject{{u"a"_s, 1}}},
            {u"mixed"_s, QJsonArray{u"text"_s, 3}},
            {u"pairsWithNumber"_s, QJsonArray{QJsonObject{{u"name"_s, 1}, {u"value"_s, u"x"_s}}}},
        };
        // Only these kinds of value are kept: strings, numbers, booleans, arrays of strings, and
        // arrays of objects with a string name and value. Those objects lose every other key, such
        // as extra. Null, nested objects, mixed arrays and pairs whose name is a number are all
        // dropped.
        const QJsonObject expected{
            {u"name"_s, u"王芳"_s},
            {u"amount"_s, 12800.5},
            {u"enabled"_s, true},
            {u"channels"_s, QJsonArray{u"phone"_s, u"sms"_s}},
            {u"tourists"_s,
             QJsonArray{QJsonObject{{u"name"_s, u"李雷"_s}, {u"value"_s, u"13800000000"_s}}}},
        };
        QCOMPARE(copyActionValues(values), expected);
    }

    void submissionIdHasItsShape() {
        // The id is a fixed prefix, then a run of digits and lowercase letters, then exactly six
        // more such characters.
        static const QRegularExpression shape(u"^module-action-[0-9a-z]+-[0-9a-z]{6}$"_s);
        const QString first = makeSubmissionId();
        QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
        // Two ids made one after the other must differ.
        QVERIFY(makeSubmissionId() != first);
    }

    // Each row breaks one rule on an otherwise complete submission. The last row shows that a
    // source label made only of spaces counts as missing.
    void malformedSubmissionsAreRefused_data() {
        QTest::addColumn<QJsonObject>("submission");
        const QJsonObject dialog = dialog_samples::paymentForm().toJson();
        QTest::newRow("no dialog") << QJsonObject{{u"values"_s, QJsonObject()},
                                                  {u"submissionId"_s, u"module-action-1-abcdef"_s},
                                                  {u"sourceWindowLabel"_s, u"dialog-action-1"_s}};
        QTest::newRow("values not an object")
            << QJsonObject{{u"dialog"_s, dialog},
                           {u"values"_s, u"amount=1"_s},
                           {u"submissionId"_s, u"module-action-1-abcdef"_s},
                           {u"sourceWindowLabel"_s, u"dialog-action-1"_s}};
        QTest::newRow("no submission id")
            << QJsonObject{{u"dialog"_s, dialog},
                           {u"values"_s, QJsonObject()},
                           {u"sourceWindowLabel"_s, u"dialog-action-1"_s}};
        QTest::newRow("blank source")
            << QJsonObject{{u"dialog"_s, dialog},
                           {u"values"_s, QJsonObject()},
                           {u"submissionId"_s, u"module-action-1-abcdef"_s},
                           {u"sourceWindowLabel"_s, u"  "_s}};
    }
    void malformedSubmissionsAreRefused() {
        QFETCH(QJsonObject, submission);
        QVERIFY(!ModuleActionSubmission::fromJson(submission));
    }

    void submissionSurvivesJson() {
        const ModuleActionSubmission sent{dialog_samples::paymentForm(),
                                          QJsonObject{{u"amount"_s, 500}},
                                          u"module-action-lx1-abc123"_s, u"dialog-action-1-7"_s};
        // fromJson returns an empty result when it refuses a submission. received is checked
        // before it is dereferenced.
        const auto received = ModuleActionSubmission::fromJson(sent.toJson());
        QVERIFY(received);
        QCOMPARE(received->dialog, sent.dialog);
        QCOMPARE(received->values, sent.values);
        QCOMPARE(received->submissionId, sent.submissionId);
        QCOMPARE(received->sourceWindowLabel, sent.sourceWindowLabel);
    }

    void detailPayloadSurvivesJson() {
        for (const DetailPayload& sent :
             {dialog_samples::supplierDetail(), dialog_samples::orderDetail()}) {
            const QByteArray text = QJsonDocument(sent.toJson()).toJson();
            // Both detail samples must come back equal, including the tabs, the table with a
            // missing cell and the explicit summary.
            QCOMPARE(DetailPayload::fromJson(QJsonDocument::fromJson(text).object()), sent);
        }
    }

    // readOnly defaults to false only for the orders and marketing-activities pages. Any other
    // page key gives a read-only detail.
    void detailPayloadDefaults_data() {
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("orders") << u"orders"_s << false;
        QTest::newRow("marketing events") << u"marketing-activities"_s << false;
        QTest::newRow("any other page") << u"tour-ground-agents"_s << true;
    }
    void detailPayloadDefaults() {
        QFETCH(QString, pageKey);
        QFETCH(bool, readOnly);
        const DetailPayload payload = DetailPayload::fromJson(QJsonObject{{u"pageKey"_s, pageKey}});
        QCOMPARE(payload.readOnly, readOnly);
        QCOMPARE(payload.tone, u"info"_s);
        // There is no pageTitle here, so the badge falls back to a fixed character.
        QCOMPARE(payload.badgeLetter(), u"业"_s);
        QVERIFY(payload.showRecordId);
    }

    void summaryDefaultsToFirstFourFieldsOfFirstSection() {
        DetailPayload payload = dialog_samples::supplierDetail();
        // supplierDetail sets no summary, so the effective summary is the first four rows of its
        // first section. It runs from the supplier name to the rating row.
        const QList<DetailField> summary = payload.effectiveSummaryFields();
        QCOMPARE(summary.size(), 4);
        QCOMPARE(summary.first().label, u"供应商名称"_s);
        QCOMPARE(summary.last().label, u"合作评级"_s);
        payload.summaryFields = {{u"a"_s, u"甲"_s, u"1"_s, QString()}};
        // Once summaryFields has any entry, it is used as it stands, even with a single row.
        QCOMPARE(payload.effectiveSummaryFields().size(), 1);
        payload.summaryFields.clear();
        payload.sections.clear();
        // With no summary and no sections, the result is empty rather than an error.
        QVERIFY(payload.effectiveSummaryFields().isEmpty());
    }

    void badgeIsFirstCharacterOfHeading() {
        DetailPayload payload;
        payload.pageTitle = u"供应商详情"_s;
        QCOMPARE(payload.badgeLetter(), u"供"_s);
        payload.pageTitle = u"𠀀字头"_s;  // outside the basic plane: two UTF-16 units
        QCOMPARE(payload.badgeLetter(), u"𠀀"_s);
    }

    // orders and marketing-activities each get their own sizes. Any other key, such as
    // tour-products, gets 860x780 with a minimum of 760x620.
    void detailWindowSizes_data() {
        QTest::addColumn<QString>("pageKey");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("orders") << u"orders"_s << QSize(1080, 860) << QSize(960, 720);
        QTest::newRow("marketing events")
            << u"marketing-activities"_s << QSize(1120, 860) << QSize(960, 680);
        QTest::newRow("other") << u"tour-products"_s << QSize(860, 780) << QSize(760, 620);
    }
    void detailWindowSizes() {
        QFETCH(QString, pageKey);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        const DetailWindowSizes sizes = xianyue::modules::detailWindowSizes(pageKey);
        QCOMPARE(sizes.size, size);
        QCOMPARE(sizes.minimumSize, minimum);
    }
};

QTEST_GUILESS_MAIN(DialogPayloadsTest)
#include "tst_dialog_payloads.moc"
