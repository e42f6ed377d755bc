/*
 * Tests the form-field and record-display helpers. It covers the starting value each field type
 * gets, visibility that follows other fields' values, and the round trip of a field through its
 * JSON wire form. It also covers how cellDisplayText turns a service row into table text for a
 * given module and column. Rows are written as JSON text and parsed with QJsonDocument, and the
 * data slots feed tables to the matching test slots. The fourth cellDisplayText argument is the
 * row number shown in the row_no column: 21 for orders and 1 elsewhere.
 */
#include "client/modules/form_field.h"
#include "client/modules/record_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::modules;

namespace {

// Records are written as JSON so a row reads like what the service sends.
QJsonObject record(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Wraps the text in brackets and takes element 0, so a bare value such as an array can be written
// in the tests; malformed text yields an undefined value.
QJsonValue jsonValue(const char* json) {
    return QJsonDocument::fromJson("[" + QByteArray(json) + "]").array().at(0);
}

}  // namespace

// Registers FormField with Qt's metatype system so it can be a QTest data column.
Q_DECLARE_METATYPE(xianyue::modules::FormField)

class ModuleRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialValue_data();
    void initialValue();
    void visibleWhenFollowsTheValues();
    void formFieldSurvivesTheWire();
    void unknownWireTypeBecomesText();
    void ordersCellText_data();
    void ordersCellText();
    void sharedFieldsCellText_data();
    void sharedFieldsCellText();
    void fallbackReplacesTheDash();
};

// Number starts at its min when one is set (5), otherwise at 0. A field's own value wins over any
// type default.
void ModuleRecordsTest::initialValue_data() {
    QTest::addColumn<FormField>("field");
    QTest::addColumn<QJsonValue>("expected");

    QTest::newRow("text") << FormField{.type = FieldType::Text} << QJsonValue(QString());
    QTest::newRow("password") << FormField{.type = FieldType::Password} << QJsonValue(QString());
    QTest::newRow("textarea") << FormField{.type = FieldType::Textarea} << QJsonValue(QString());
    QTest::newRow("select") << FormField{.type = FieldType::Select} << QJsonValue(QString());
    QTest::newRow("date") << FormField{.type = FieldType::Date} << QJsonValue(QString());
    QTest::newRow("time") << FormField{.type = FieldType::Time} << QJsonValue(QString());
    QTest::newRow("image") << FormField{.type = FieldType::Image} << QJsonValue(QString());
    QTest::newRow("multi-select") << FormField{.type = FieldType::MultiSelect}
                                  << QJsonValue(QJsonArray());
    QTest::newRow("switch") << FormField{.type = FieldType::Switch} << QJsonValue(false);
    QTest::newRow("number without min") << FormField{.type = FieldType::Number} << QJsonValue(0);
    QTest::newRow("number with min")
        << FormField{.type = FieldType::Number, .min = 5} << QJsonValue(5);
    // Custom fields start with a single empty name/value pair.
    QTest::newRow("custom-fields")
        << FormField{.type = FieldType::CustomFields} << jsonValue(R"([{"name":"","value":""}])");
    QTest::newRow("own value wins over min")
        << FormField{.type = FieldType::Number, .value = QJsonValue(12.5), .min = 5}
        << QJsonValue(12.5);
    QTest::newRow("own switch value")
        << FormField{.type = FieldType::Switch, .value = QJsonValue(true)} << QJsonValue(true);
    // An explicitly empty array is kept rather than replaced by the one-pair default, so an empty
    // value is not treated as missing.
    QTest::newRow("own empty list is kept")
        << FormField{.type = FieldType::CustomFields, .value = QJsonValue(QJsonArray())}
        << QJsonValue(QJsonArray());
}

void ModuleRecordsTest::initialValue() {
    QFETCH(FormField, field);
    QFETCH(QJsonValue, expected);
    QCOMPARE(xianyue::modules::initialValue(field), expected);
}

// initialValues gathers each field's starting value under its key. visibleWhen compares another
// field's current value, so changing mode from cash to transfer reveals account.
void ModuleRecordsTest::visibleWhenFollowsTheValues() {
    const QList<FormField> fields{
        FormField{.key = u"mode"_s, .type = FieldType::Select, .value = QJsonValue(u"cash"_s)},
        FormField{.key = u"account"_s,
                  .type = FieldType::Text,
                  .visibleWhen = VisibleWhen{u"mode"_s, u"transfer"_s}},
    };
    QJsonObject values = initialValues(fields);
    QCOMPARE(values, record(R"({"mode":"cash","account":""})"));
    QVERIFY(isFieldVisible(fields[0], values));
    QVERIFY(!isFieldVisible(fields[1], values));
    values.insert(u"mode"_s, u"transfer"_s);
    QVERIFY(isFieldVisible(fields[1], values));
}

void ModuleRecordsTest::formFieldSurvivesTheWire() {
    // Many members are set, including a visibleWhen whose value is a boolean, so that equality
    // after the round trip covers them.
    const FormField field{.key = u"amount"_s,
                          .label = u"金额"_s,
                          .type = FieldType::Number,
                          .placeholder = u"请输入金额"_s,
                          .value = QJsonValue(0),
                          .options = {{u"甲"_s, u"a"_s}},
                          .min = 0,
                          .max = 100000,
                          .step = 0.5,
                          .precision = 2,
                          .rows = 3,
                          .required = true,
                          .disabled = true,
                          .allowCreate = true,
                          .remoteSource = RemoteSource::Customers,
                          .visibleWhen = VisibleWhen{u"mode"_s, true}};
    const QJsonObject wire = toJson(field);
    // Field types and remote sources travel as lower-case names.
    QCOMPARE(wire.value(u"type"_s).toString(), u"number"_s);
    QCOMPARE(wire.value(u"remoteSource"_s).toString(), u"customers"_s);
    QCOMPARE(formFieldFromJson(wire), field);

    const FormField plain{.key = u"tags"_s, .label = u"标签"_s, .type = FieldType::MultiSelect};
    const QJsonObject plainWire = toJson(plain);
    QVERIFY(!plainWire.contains(u"value"_s));  // absent stays absent, so the type default applies
    QCOMPARE(formFieldFromJson(plainWire), plain);
    // The list forms round-trip as well, keeping their order.
    QCOMPARE(formFieldsFromJson(toJson(QList<FormField>{field, plain})),
             (QList<FormField>{field, plain}));
}

void ModuleRecordsTest::unknownWireTypeBecomesText() {
    // An unrecognised type name falls back to Text instead of failing.
    const FormField field = formFieldFromJson(record(R"({"key":"x","type":"colour"})"));
    QCOMPARE(field.type, FieldType::Text);
    // Enum values map to hyphenated names in both directions.
    QCOMPARE(fieldTypeName(FieldType::CustomFields), u"custom-fields"_s);
    QCOMPARE(fieldTypeFromName(u"multi-select"), std::optional<FieldType>(FieldType::MultiSelect));
}

void ModuleRecordsTest::ordersCellText_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");

    // row_no ignores the row and shows the number passed in, so the offset across pages comes from
    // the caller.
    QTest::newRow("row number counts over pages") << u"{}"_s << u"row_no"_s << u"21"_s;
    QTest::newRow("own key") << uR"({"order_no":"TO-1","title":"T"})"_s << u"order_no"_s
                             << u"TO-1"_s;
    // When the column's own key is missing, aliases are tried in order; for order_no, title comes
    // before orderNo.
    QTest::newRow("first alias") << uR"({"title":"T","orderNo":"N"})"_s << u"order_no"_s << u"T"_s;
    // An empty string or a null counts as missing and falls through to the next alias.
    QTest::newRow("empty key falls to alias")
        << uR"({"order_no":"","orderNo":"N"})"_s << u"order_no"_s << u"N"_s;
    QTest::newRow("null key falls to alias")
        << uR"({"customer_name":null,"customer":"甲"})"_s << u"customer_name"_s << u"甲"_s;
    QTest::newRow("second alias") << uR"({"branch_name":"示例分店"})"_s << u"store_name"_s
                                  << u"示例分店"_s;
    // Numeric amounts get a yen sign and thousands grouping, with decimals kept as stored: 1234.5
    // shows as ¥1,234.5. Zero is a real value, a negative puts the minus before the sign, and a
    // string amount is shown unchanged.
    QTest::newRow("amount with grouping")
        << uR"({"total_amount":12800})"_s << u"total_amount"_s << u"¥12,800"_s;
    QTest::newRow("amount from alias")
        << uR"({"amount":1234.5})"_s << u"total_amount"_s << u"¥1,234.5"_s;
    QTest::newRow("zero amount is a value")
        << uR"({"total_amount":0})"_s << u"total_amount"_s << u"¥0"_s;
    QTest::newRow("negative amount")
        << uR"({"total_amount":-500})"_s << u"total_amount"_s << u"-¥500"_s;
    QTest::newRow("amount as text stays text")
        << uR"({"total_amount":"12800.00"})"_s << u"total_amount"_s << u"12800.00"_s;
    // With nothing found, or only whitespace, the cell shows a dash.
    QTest::newRow("nothing anywhere") << uR"({"status":""})"_s << u"order_status"_s << u"-"_s;
    QTest::newRow("blank text") << uR"({"destination":"  "})"_s << u"destination"_s << u"-"_s;
    QTest::newRow("column without definition")
        << uR"({"destination":"海滨"})"_s << u"destination"_s << u"海滨"_s;
}

void ModuleRecordsTest::ordersCellText() {
    QFETCH(QString, json);
    QFETCH(QString, column);
    QFETCH(QString, text);
    const QJsonObject row = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(cellDisplayText(u"orders", row, column, 21), text);
}

// tour-products resolves shared aliases such as recordId for id, name for title and owner for
// owner_id. Zero and false count as values, while an empty string, a missing key or an empty list
// shows a dash.
void ModuleRecordsTest::sharedFieldsCellText_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");

    QTest::newRow("id from alias") << uR"({"recordId":"r-1"})"_s << u"id"_s << u"r-1"_s;
    QTest::newRow("title from name") << uR"({"name":"示例"})"_s << u"title"_s << u"示例"_s;
    QTest::newRow("owner id from owner") << uR"({"owner":"周宁"})"_s << u"owner_id"_s << u"周宁"_s;
    QTest::newRow("zero shows zero") << uR"({"quantity":0})"_s << u"quantity"_s << u"0"_s;
    QTest::newRow("empty string shows dash") << uR"({"quantity":""})"_s << u"quantity"_s << u"-"_s;
    QTest::newRow("missing shows dash") << u"{}"_s << u"quantity"_s << u"-"_s;
    // Day columns are recognised in both snake case and camel case, and get the day suffix only
    // when the value is numeric.
    QTest::newRow("days") << uR"({"duration_days":5})"_s << u"duration_days"_s << u"5天"_s;
    QTest::newRow("days in any case") << uR"({"tripDays":2.5})"_s << u"tripDays"_s << u"2.5天"_s;
    QTest::newRow("days as text stays text")
        << uR"({"duration_days":"5"})"_s << u"duration_days"_s << u"5"_s;
    // Money formatting is chosen by column name, including the upper-case BaseSalary. A plain
    // number column such as capacity gets no grouping.
    QTest::newRow("price") << uR"({"adult_price":3680})"_s << u"adult_price"_s << u"¥3,680"_s;
    QTest::newRow("salary upper case")
        << uR"({"BaseSalary":9600.75})"_s << u"BaseSalary"_s << u"¥9,600.75"_s;
    QTest::newRow("payable") << uR"({"payable_total":1000000})"_s << u"payable_total"_s
                             << u"¥1,000,000"_s;
    QTest::newRow("plain number") << uR"({"capacity":12800})"_s << u"capacity"_s << u"12800"_s;
    // List items are joined with the Chinese enumeration comma, and numbers in a list print as
    // stored.
    QTest::newRow("list joined") << uR"({"tags":["亲子","长线"]})"_s << u"tags"_s
                                 << u"亲子、长线"_s;
    QTest::newRow("list of numbers") << uR"({"seats":[1,2.5]})"_s << u"seats"_s << u"1、2.5"_s;
    QTest::newRow("empty list shows dash") << uR"({"tags":[]})"_s << u"tags"_s << u"-"_s;
    QTest::newRow("false is a value") << uR"({"enabled":false})"_s << u"enabled"_s << u"false"_s;
}

void ModuleRecordsTest::sharedFieldsCellText() {
    QFETCH(QString, json);
    QFETCH(QString, column);
    QFETCH(QString, text);
    const QJsonObject row = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(cellDisplayText(u"tour-products", row, column, 1), text);
}

// A RecordField holds a key, a label, aliases and fallback text; the fallback replaces the dash
// only when no value is found.
void ModuleRecordsTest::fallbackReplacesTheDash() {
    const QList<RecordField> fields{{u"owner_id"_s, u"负责人"_s, {u"owner"_s}, u"未分配"_s}};
    QCOMPARE(cellDisplayText(fields, record(R"({})"), u"owner_id", 1), u"未分配"_s);
    QCOMPARE(cellDisplayText(fields, record(R"({"owner":"周宁"})"), u"owner_id", 1), u"周宁"_s);
}

QTEST_GUILESS_MAIN(ModuleRecordsTest)
#include "tst_module_records.moc"
