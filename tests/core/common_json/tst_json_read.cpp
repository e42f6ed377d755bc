/*
 * Data-driven tests for helpers that read typed values out of loosely typed service records. They
 * cover the first usable text among several keys, the first non-null value, numbers, integers,
 * flags, and arrays or objects that may arrive embedded as JSON text. Each row writes its value as
 * JSON text; `fromJson` turns a single value into a `QJsonValue`, and `objectFrom` parses a whole
 * record. Missing results are checked through the emptiness of the returned optionals.
 */
#include "client/core/common/json_read.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::core;

namespace {

// Test values are written as JSON so a row reads like what the service sends.
QJsonValue fromJson(const QString& text) {
    // Wrapping the text in brackets lets scalars such as `null` or `"abc"` parse. Text that does
    // not parse gives an undefined value.
    const QJsonDocument document = QJsonDocument::fromJson(u"[%1]"_s.arg(text).toUtf8());
    return document.array().at(0);
}

// Text that is not a JSON object yields an empty object.
QJsonObject objectFrom(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

}  // namespace

class JsonReadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstText_data();
    void firstText();
    void firstPresentSkipsNullButKeepsFalsyValues();
    void number_data();
    void number();
    void integer_data();
    void integer();
    void flag_data();
    void flag();
    void embeddedJson_data();
    void embeddedJson();
};

// Keys are tried in the order `real_name`, `employee_name`, `username`. The rows expect blank and
// null values to be skipped, numbers to become text, and objects or no match to give the `-`
// fallback.
void JsonReadTest::firstText_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first key wins")
        << u"{\"real_name\":\"张三\",\"username\":\"zs\"}"_s << u"张三"_s;
    QTest::newRow("empty falls through")
        << u"{\"real_name\":\"  \",\"employee_name\":\"李四\"}"_s << u"李四"_s;
    QTest::newRow("null falls through") << u"{\"real_name\":null,\"username\":\"zs\"}"_s << u"zs"_s;
    // The value does not fit in 32 bits yet is expected as plain digits, not in exponent form.
    QTest::newRow("number as text") << u"{\"username\":13800000000}"_s << u"13800000000"_s;
    QTest::newRow("trimmed") << u"{\"username\":\" zs \"}"_s << u"zs"_s;
    QTest::newRow("object is no text") << u"{\"real_name\":{\"a\":1}}"_s << u"-"_s;
    QTest::newRow("none present") << u"{}"_s << u"-"_s;
}

void JsonReadTest::firstText() {
    QFETCH(QString, record);
    QFETCH(QString, expected);
    QCOMPARE(
        json::firstText(objectFrom(record), {u"real_name", u"employee_name", u"username"}, u"-"_s),
        expected);
}

// Unlike `firstText`, `firstPresent` skips only missing and null members. It returns the first
// value that is present even when that value is 0.
void JsonReadTest::firstPresentSkipsNullButKeepsFalsyValues() {
    const QJsonObject record = objectFrom(u"{\"a\":null,\"b\":0,\"c\":\"x\"}"_s);
    const auto found = json::firstPresent(record, {u"missing", u"a", u"b", u"c"});
    QVERIFY(found.has_value());
    QCOMPARE(*found, QJsonValue(0));
    QVERIFY(!json::firstPresent(record, {u"missing", u"a"}).has_value());
}

// The rows expect text to be trimmed and then to parse as a whole finite number. Trailing junk,
// infinity, null and booleans all give no value.
void JsonReadTest::number_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<double>("expected");

    QTest::newRow("number") << u"12.5"_s << true << 12.5;
    QTest::newRow("zero is present") << u"0"_s << true << 0.0;
    // `" 199.90 "` is trimmed and then parsed to 199.9.
    QTest::newRow("text") << u"\" 199.90 \""_s << true << 199.9;
    QTest::newRow("negative text") << u"\"-3\""_s << true << -3.0;
    QTest::newRow("empty text") << u"\"\""_s << false << 0.0;
    QTest::newRow("words") << u"\"abc\""_s << false << 0.0;
    QTest::newRow("trailing junk") << u"\"12abc\""_s << false << 0.0;
    QTest::newRow("not finite text") << u"\"inf\""_s << false << 0.0;
    QTest::newRow("null") << u"null"_s << false << 0.0;
    QTest::newRow("boolean") << u"true"_s << false << 0.0;
}

void JsonReadTest::number() {
    QFETCH(QString, value);
    QFETCH(bool, present);
    QFETCH(double, expected);
    const auto number = json::toNumber(fromJson(value));
    QCOMPARE(number.has_value(), present);
    if (present) {
        QCOMPARE(*number, expected);
    }
}

// Whole numbers, whether written as `42.0` or as text, are accepted. Fractions and values too
// large for an exact integer give no value.
void JsonReadTest::integer_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("whole number") << u"42"_s << true << qint64(42);
    QTest::newRow("whole double") << u"42.0"_s << true << qint64(42);
    QTest::newRow("text") << u"\"7\""_s << true << qint64(7);
    QTest::newRow("fraction") << u"4.5"_s << false << qint64(0);
    QTest::newRow("beyond exact range") << u"1e300"_s << false << qint64(0);
}

void JsonReadTest::integer() {
    QFETCH(QString, value);
    QFETCH(bool, present);
    QFETCH(qint64, expected);
    const auto number = json::toInteger(fromJson(value));
    QCOMPARE(number.has_value(), present);
    if (present) {
        QCOMPARE(*number, expected);
    }
}

// The expected column packs the optional flag into one int so that a row can say missing, false or
// true.
void JsonReadTest::flag_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");  // -1: missing, 0: false, 1: true

    QTest::newRow("true") << u"true"_s << 1;
    QTest::newRow("one") << u"1"_s << 1;
    QTest::newRow("text one") << u"\"1\""_s << 1;
    QTest::newRow("text true any case") << u"\" TRUE \""_s << 1;
    QTest::newRow("false") << u"false"_s << 0;
    QTest::newRow("zero") << u"0"_s << 0;
    // Only 1, `true`, and their text forms are true. Other non-null values such as 2 or `"yes"`
    // are false, not missing.
    QTest::newRow("two is not a flag") << u"2"_s << 0;
    QTest::newRow("text yes") << u"\"yes\""_s << 0;
    QTest::newRow("text false") << u"\"false\""_s << 0;
    QTest::newRow("null") << u"null"_s << -1;
}

void JsonReadTest::flag() {
    QFETCH(QString, value);
    QFETCH(int, expected);
    const auto flag = json::toFlag(fromJson(value));
    QCOMPARE(flag.has_value() ? int(*flag) : -1, expected);
    // `isSet` must be true exactly when the flag is present and true.
    QCOMPARE(json::isSet(fromJson(value)), expected == 1);
}

// An array or object may come directly or as a string holding JSON. The rows expect list items to
// be trimmed, empty items dropped and numbers turned into text.
void JsonReadTest::embeddedJson_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("objectName");

    QTest::newRow("array") << u"[\"a\",\" b \",\"\",3]"_s << QStringList{u"a"_s, u"b"_s, u"3"_s}
                           << QString();
    QTest::newRow("array as text")
        << u"\"[\\\"x\\\",\\\"y\\\"]\""_s << QStringList{u"x"_s, u"y"_s} << QString();
    QTest::newRow("object") << u"{\"name\":\"甲\"}"_s << QStringList() << u"甲"_s;
    QTest::newRow("object as text")
        << u"\"{\\\"name\\\":\\\"乙\\\"}\""_s << QStringList() << u"乙"_s;
    // Text that fails to parse, or parses to neither an array nor an object, gives an empty list
    // and an empty object.
    QTest::newRow("broken text") << u"\"[1,\""_s << QStringList() << QString();
    QTest::newRow("plain text") << u"\"hello\""_s << QStringList() << QString();
    QTest::newRow("null") << u"null"_s << QStringList() << QString();
}

void JsonReadTest::embeddedJson() {
    QFETCH(QString, value);
    QFETCH(QStringList, texts);
    QFETCH(QString, objectName);
    const QJsonValue json = fromJson(value);
    QCOMPARE(json::toTextList(json), texts);
    // The object result is checked through its `name` member, which is empty whenever `toObject`
    // returns no object.
    QCOMPARE(json::toObject(json).value(u"name").toString(), objectName);
}

QTEST_GUILESS_MAIN(JsonReadTest)
#include "tst_json_read.moc"
