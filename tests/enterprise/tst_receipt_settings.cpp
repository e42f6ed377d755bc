// The receipt print settings as the service may store them: every member read by its rule, the
// sixteen fields always present, the dividers bounded, the show flags saved with the fields.

#include "client/enterprise/receipt_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue::enterprise;

namespace {

// Returns an empty object when the text does not parse to a JSON object.
QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Aborts the test run through qFatal when no field has this id, since no reference could be
// returned for it.
const ReceiptField& fieldById(const ReceiptSettings& settings, const QString& id) {
    for (const ReceiptField& field : settings.fields) {
        if (field.id == id) {
            return field;
        }
    }
    qFatal("no field %s", qPrintable(id));
}

// Keeps the ids in stored order, so tests can check the sorting.
QStringList fieldIds(const ReceiptSettings& settings) {
    QStringList ids;
    for (const ReceiptField& field : settings.fields) {
        ids.append(field.id);
    }
    return ids;
}

}  // namespace

class TestReceiptSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a stored member and the value it has after a read and a save. Out-of-range or
    // wrongly typed input falls back to the default rather than being clamped.
    void scalarMembers_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char* name, const char* stored, const char* member, QVariant expected) {
            QTest::newRow(name) << QByteArray(stored) << QString::fromLatin1(member) << expected;
        };
        row("width 40 stays", R"({"line_width":40})", "line_width", 40);
        // Widths 24 through 48 are kept, 23 and 49 fall back to 32, and a fraction is rejected.
        row("width 23 falls back", R"({"line_width":23})", "line_width", 32);
        row("width 49 falls back", R"({"line_width":49})", "line_width", 32);
        row("width 32.5 falls back", R"({"line_width":32.5})", "line_width", 32);
        // A whole number given as text is accepted.
        row("width as text", R"({"line_width":"24"})", "line_width", 24);
        // A spacing of 19 falls back to 30, while 60 is kept.
        row("spacing 19", R"({"line_spacing":19})", "line_spacing", 30);
        row("spacing 60", R"({"line_spacing":60})", "line_spacing", 60);
        row("margin 25", R"({"left_margin":25})", "left_margin", 0);
        // A margin of 25 falls back to 0 and a feed of 0 falls back to 4; 5 copies are kept, but 6
        // fall back to 1.
        row("feed 0", R"({"feed_lines":0})", "feed_lines", 4);
        row("copies 5", R"({"copies":5})", "copies", 5);
        row("copies 6", R"({"copies":6})", "copies", 1);
        // Booleans accept only JSON true and false: the text "true" gives false here, and the
        // number 0 for title_bold keeps its default.
        row("cut as text is no boolean", R"({"cut_paper":"true"})", "cut_paper", false);
        row("cut true", R"({"cut_paper":true})", "cut_paper", true);
        row("compact", R"({"font_mode":"compact"})", "font_mode", u"compact"_s);
        row("unknown font", R"({"font_mode":"tiny"})", "font_mode", u"normal"_s);
        // A title or footer of only blanks falls back to its default; otherwise the text is
        // trimmed.
        row("title of blanks", R"({"title":"   "})", "title", u"订单收款小票"_s);
        row("title trimmed", R"({"title":"  收据 "})", "title", u"收据"_s);
        row("footer of blanks", R"({"footer":" "})", "footer", u"请妥善保管本小票"_s);
        row("align right", R"({"title_align":"right"})", "title_align", u"right"_s);
        // An unknown alignment falls back to center.
        row("align odd", R"({"title_align":"justify"})", "title_align", u"center"_s);
        row("title bold as number", R"({"title_bold":0})", "title_bold", true);
    }

    // The comparison reads the saved JSON, so each row also checks the member name and its JSON
    // type.
    void scalarMembers() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, member);
        QFETCH(QVariant, expected);
        const ReceiptSettings settings = normalizeReceiptSettings(parsed(stored.constData()));
        const QJsonObject saved = receiptSettingsToJson(settings);
        QCOMPARE(saved.value(member).toVariant(), expected);
    }

    // The title is 40 characters but 60 UTF-16 units. It is cut to 32 code points, so the cut
    // never splits a surrogate pair, and the order of the characters is kept.
    void longTextsAreCutByCharacters() {
        QString title;
        for (int i = 0; i < 40; ++i) {
            title += i % 2 ? u"票"_s : u"😀"_s;  // a character outside the BMP is one character
        }
        const ReceiptSettings settings = normalizeReceiptSettings(QJsonObject{{u"title"_s, title}});
        QCOMPARE(settings.title.toUcs4().size(), 32);
        QVERIFY(settings.title.startsWith(u"😀票"_s));
        QVERIFY(!settings.title.back().isHighSurrogate());
    }

    // For a duplicate id the first entry wins, with label 单号. Unknown ids and non-object entries
    // are dropped, and missing fields come from the defaults, so there are always sixteen.
    void fieldListAlwaysHoldsTheSixteen() {
        const ReceiptSettings settings = normalizeReceiptSettings(parsed(R"({"fields":[
            {"id":"order_no","label":"单号","sort":500},
            {"id":"order_no","label":"重复"},
            {"id":"not_a_field","label":"x"},
            "text",
            {"id":"paid_amount","bold":false,"align":"left","prefix":"实收"}
        ]})"));
        QCOMPARE(settings.fields.size(), 16);
        const QStringList ids = fieldIds(settings);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 16);
        QCOMPARE(fieldById(settings, u"order_no"_s).label, u"单号"_s);
        // Sort 500 is in range and places order_no last.
        QCOMPARE(fieldIds(settings).last(), u"order_no"_s);
        const ReceiptField& paid = fieldById(settings, u"paid_amount"_s);
        QCOMPARE(paid.bold, false);
        QCOMPARE(paid.align, u"left"_s);
        QCOMPARE(paid.prefix, u"实收"_s);
        // Unlisted fields keep their defaults, so total_amount stays emphasised.
        QCOMPARE(fieldById(settings, u"total_amount"_s).bold, true);
    }

    // Sort values 0 and 1000 are out of range, so order_no and printed_at keep their default
    // places. paid_amount and customer_name tie at 5, and the tie is broken by id. Both come
    // before enterprise_name, which is first by default.
    void sortOutOfRangeKeepsDefaultAndTiesGoById() {
        const ReceiptSettings settings = normalizeReceiptSettings(parsed(R"({"fields":[
            {"id":"order_no","sort":0},
            {"id":"printed_at","sort":1000},
            {"id":"paid_amount","sort":5},
            {"id":"customer_name","sort":5}
        ]})"));
        const QStringList ids = fieldIds(settings);
        QCOMPARE(ids.at(0), u"customer_name"_s);
        QCOMPARE(ids.at(1), u"paid_amount"_s);
        QCOMPARE(ids.at(2), u"enterprise_name"_s);
        QCOMPARE(ids.at(3), u"order_no"_s);
        QCOMPARE(ids.last(), u"printed_at"_s);
    }

    // show_enterprise_info false hides both the name and the address. show_enterprise_phone true
    // keeps the phone, and show_sales false hides sales_name although it is listed. customer_phone
    // is hidden by its own flag, and order_no is unaffected.
    void visibilityFollowsShowFlags() {
        const ReceiptSettings settings = normalizeReceiptSettings(parsed(R"({
            "show_enterprise_info": false,
            "show_enterprise_phone": true,
            "show_sales": false,
            "fields": [{"id":"customer_phone","visible":false},{"id":"sales_name"}]
        })"));
        QCOMPARE(fieldById(settings, u"enterprise_name"_s).visible, false);
        QCOMPARE(fieldById(settings, u"enterprise_address"_s).visible, false);
        QCOMPARE(fieldById(settings, u"enterprise_phone"_s).visible, true);
        QCOMPARE(fieldById(settings, u"sales_name"_s).visible, false);
        QCOMPARE(fieldById(settings, u"customer_phone"_s).visible, false);
        QCOMPARE(fieldById(settings, u"order_no"_s).visible, true);
    }

    // Saving recomputes each show flag from field visibility, so hiding order_no saves false
    // despite the stored true. sales_name is visible by default, so show_sales is saved as true.
    // The last check proves that a save followed by a read is stable.
    void savedShowFlagsFollowTheFields() {
        ReceiptSettings settings =
            normalizeReceiptSettings(QJsonObject{{u"show_order_no"_s, true}});
        for (ReceiptField& field : settings.fields) {
            if (field.id == u"order_no") {
                field.visible = false;
            }
        }
        const QJsonObject saved = receiptSettingsToJson(settings);
        QCOMPARE(saved.value(u"show_order_no"_s).toBool(), false);
        QCOMPARE(saved.value(u"show_sales"_s).toBool(), true);
        const ReceiptSettings reread = normalizeReceiptSettings(saved);
        QVERIFY(!reread.shows(u"order_no"_s));
        QCOMPARE(reread, normalizeReceiptSettings(receiptSettingsToJson(reread)));
    }

    void dividers_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("positions");
        QTest::addColumn<QList<bool>>("visible");
        // With no dividers stored, the three defaults are used, all visible.
        QTest::newRow("none stored")
            << QByteArray(R"({})")
            << QStringList{u"__header__"_s, u"collection_status"_s, u"outstanding_amount"_s}
            << QList<bool>{true, true, true};
        // An empty list with show_divider false gives the defaults hidden rather than no dividers.
        QTest::newRow("none, dividers off")
            << QByteArray(R"({"show_divider":false,"dividers":[]})")
            << QStringList{u"__header__"_s, u"collection_status"_s, u"outstanding_amount"_s}
            << QList<bool>{false, false, false};
        // Non-object entries are dropped, and with none left the defaults apply.
        QTest::newRow("only junk")
            << QByteArray(R"({"dividers":[1,"x",null]})")
            << QStringList{u"__header__"_s, u"collection_status"_s, u"outstanding_amount"_s}
            << QList<bool>{true, true, true};
        // An unknown after_field_id moves the divider to the footer and keeps its visibility.
        QTest::newRow("unknown place moves to the footer")
            << QByteArray(R"({"dividers":[{"after_field_id":"nowhere","visible":false}]})")
            << QStringList{u"__footer__"_s} << QList<bool>{false};
        QByteArray ten = R"({"dividers":[)";
        for (int i = 0; i < 10; ++i) {
            ten += (i ? "," : "") + QByteArray(R"({"after_field_id":"order_no"})");
        }
        ten += "]}";
        // Only the first eight dividers are kept.
        QTest::newRow("ten cut to eight")
            << ten << QStringList(8, u"order_no"_s) << QList<bool>(8, true);
    }

    void dividers() {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, positions);
        QFETCH(QList<bool>, visible);
        const ReceiptSettings settings = normalizeReceiptSettings(parsed(stored.constData()));
        QStringList gotPositions;
        QList<bool> gotVisible;
        for (const ReceiptDivider& divider : settings.dividers) {
            gotPositions.append(divider.afterFieldId);
            gotVisible.append(divider.visible);
        }
        QCOMPARE(gotPositions, positions);
        QCOMPARE(gotVisible, visible);
    }

    // "x" is dropped. The first kept divider has no id, so it gets "divider-1" from its 1-based
    // place among the kept dividers, and it keeps its style. An explicit id is kept.
    void dividerIdsDefaultToTheirPosition() {
        const ReceiptSettings settings =
            normalizeReceiptSettings(parsed(R"({"dividers":["x",{"style":"double"},{"id":"a"}]})"));
        QCOMPARE(settings.dividers.at(0).id, u"divider-1"_s);
        QCOMPARE(settings.dividers.at(0).style, u"double"_s);
        QCOMPARE(settings.dividers.at(1).id, u"a"_s);
    }

    // Saving with no dividers reads back as the defaults, hidden because show_divider is false.
    void deletingEveryDividerSavesTheDefaults() {
        ReceiptSettings settings = defaultReceiptSettings();
        settings.dividers.clear();
        settings.showDivider = false;
        const ReceiptSettings reread = normalizeReceiptSettings(receiptSettingsToJson(settings));
        QCOMPARE(reread.dividers, defaultReceiptDividers(false));
    }

    // A JSON string holding an object is parsed first. Text that does not parse gives exactly the
    // defaults.
    void settingsArriveAsJsonText() {
        const ReceiptSettings settings =
            normalizeReceiptSettings(QJsonValue(u"{\"line_width\":48,\"copies\":3}"_s));
        QCOMPARE(settings.lineWidth, 48);
        QCOMPARE(settings.copies, 3);
        QCOMPARE(normalizeReceiptSettings(QJsonValue(u"not json"_s)), defaultReceiptSettings());
    }

    // The config holds exactly six members; four of them are checked here.
    void printerConfigHasTheSixMembers() {
        const QJsonObject config = receiptPrinterConfig(normalizeReceiptSettings(
            parsed(R"({"font_mode":"compact","line_spacing":40,"copies":2,"cut_paper":true})")));
        QCOMPARE(config.keys().size(), 6);
        QCOMPARE(config.value(u"font_mode"_s).toString(), u"compact"_s);
        QCOMPARE(config.value(u"line_spacing"_s).toInt(), 40);
        QCOMPARE(config.value(u"copies"_s).toInt(), 2);
        QCOMPARE(config.value(u"cut_paper"_s).toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestReceiptSettings)
#include "tst_receipt_settings.moc"
