/*
 * Data-driven QtTest cases for the address helpers. They cover how buildAddress joins a base, a
 * path and query items, and how apiPath percent-encodes id segments or throws ApiRequestError for
 * segments that would move the call. They also check that resolveMediaAddress and resolveSiteLink
 * return a usable link or an empty string, how ApiConfig::fromSettings normalises the API and site
 * bases, and which API bases apiBaseRefusal accepts. Each check is a _data function that adds
 * columns and named rows, paired with a slot that fetches one row and compares it, so a new case
 * is one more newRow with values in column order.
 */
#include "client/core/api/api_address.h"
#include "client/core/api/api_config.h"
#include "client/core/api/api_error.h"

#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace xianyue::core;

// QTest pairs each slot with the slot of the same name plus _data and runs it once per row, so
// renaming one of a pair without the other leaves QFETCH with no data.
class ApiAddressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildAddress_data();
    void buildAddress();
    void queryValuesSurviveEncoding();
    void apiPathKeepsIdsInTheirSegment_data();
    void apiPathKeepsIdsInTheirSegment();
    void apiPathRefusesSegmentsThatMove_data();
    void apiPathRefusesSegmentsThatMove();
    void resolveMediaAddress_data();
    void resolveMediaAddress();
    void resolveSiteLink_data();
    void resolveSiteLink();
    void siteBase_data();
    void siteBase();
    void apiBaseRefusal_data();
    void apiBaseRefusal();
};

// Expected addresses are written fully encoded, so they carry escapes such as %2C for the comma
// that joins list items.
void ApiAddressTest::buildAddress_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QueryItems>("query");
    QTest::addColumn<QString>("expected");

    const QString base = u"https://svc.example/api"_s;
    // Trailing slashes on the base and leading slashes on the path collapse to one: "api//" plus
    // "//customers" gives "api/customers".
    QTest::newRow("one slash between") << u"https://svc.example/api//"_s << u"//customers"_s
                                       << QueryItems{} << u"https://svc.example/api/customers"_s;
    // Only empty text and a null QVariant are dropped, while 0 and false are kept and printed as
    // "0" and "false", so only page and mine remain.
    QTest::newRow("empty text left out, 0 and false kept")
        << base << u"orders"_s
        << QueryItems{{u"keyword"_s, u""_s},
                      {u"page"_s, 0},
                      {u"mine"_s, false},
                      {u"status"_s, QVariant()}}
        << u"https://svc.example/api/orders?page=0&mine=false"_s;
    QTest::newRow("insertion order kept")
        << base << u"orders"_s
        << QueryItems{{u"per_page"_s, 20}, {u"page"_s, 2}, {u"active"_s, true}}
        << u"https://svc.example/api/orders?per_page=20&page=2&active=true"_s;
    // A QStringList and a QJsonArray are both joined with a comma, which the encoded form shows as
    // %2C: {"a","b"} becomes a%2Cb.
    QTest::newRow("lists joined with commas")
        << base << u"customers"_s
        << QueryItems{{u"ids"_s, QStringList{u"a"_s, u"b"_s}},
                      {u"nums"_s, QVariant::fromValue(QJsonArray{1, 2})}}
        << u"https://svc.example/api/customers?ids=a%2Cb&nums=1%2C2"_s;
    // 12.5 stays 12.5 and 3.0 is written as 3, with no trailing ".0".
    QTest::newRow("fractions in shortest form")
        << base << u"x"_s << QueryItems{{u"amount"_s, 12.5}, {u"whole"_s, 3.0}}
        << u"https://svc.example/api/x?amount=12.5&whole=3"_s;
    // When every item is dropped, the address ends at the path.
    QTest::newRow("nothing left, no question mark")
        << base << u"x"_s << QueryItems{{u"a"_s, u""_s}} << u"https://svc.example/api/x"_s;
}

void ApiAddressTest::buildAddress() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QueryItems, query);
    QFETCH(QString, expected);
    // Comparing the FullyEncoded form makes each escape in the expected text count; a decoded
    // comparison would hide them.
    QCOMPARE(xianyue::core::buildAddress(base, path, query).toString(QUrl::FullyEncoded), expected);
}

// Round trip: a value holding plus, space, ampersand, equals, non-ASCII text, slash, hash and
// question mark, under a key that holds an ampersand, must decode back unchanged through
// QUrlQuery.
void ApiAddressTest::queryValuesSurviveEncoding() {
    const QString tricky = u"a+b c&d=é/中#?"_s;
    const QUrl url = xianyue::core::buildAddress(u"https://h/api"_s, u"s"_s, {{u"q&x"_s, tricky}});
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(u"q&x"_s, QUrl::FullyDecoded), tricky);
    // A space must therefore go out as %20, and a literal plus must be escaped as well.
    QVERIFY(!url.toString(QUrl::FullyEncoded).contains(u'+'));  // "+" would read as a space
}

// Hostile ids: each must stay one segment between "orders" and "payments", in the path that
// is finally sent.
void ApiAddressTest::apiPathKeepsIdsInTheirSegment_data() {
    // The encoded column is the single segment expected between orders and payments, both from
    // apiPath and after buildAddress.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain uuid") << u"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012"_s
                                << u"3f2b6c1e-8d4a-4b7e-9c21-5a6d7e8f9012"_s;
    QTest::newRow("slash") << u"a/b"_s << u"a%2Fb"_s;
    QTest::newRow("parent then folder") << u"../x"_s << u"..%2Fx"_s;
    QTest::newRow("question mark") << u"a?b"_s << u"a%3Fb"_s;
    QTest::newRow("hash") << u"a#b"_s << u"a%23b"_s;
    // An existing escape is encoded again (% becomes %25), so the server reads the literal text
    // %2F rather than a slash.
    QTest::newRow("already encoded slash") << u"%2F"_s << u"%252F"_s;
    QTest::newRow("spaces") << u" a b "_s << u"%20a%20b%20"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a%5Cb"_s;
    QTest::newRow("chinese") << u"订单"_s << u"%E8%AE%A2%E5%8D%95"_s;
    // Three dots is an ordinary name and not a dot segment, so it passes unchanged; only "." and
    // ".." are refused below.
    QTest::newRow("three dots") << u"..."_s << u"..."_s;
}

void ApiAddressTest::apiPathKeepsIdsInTheirSegment() {
    QFETCH(QString, id);
    QFETCH(QString, encoded);
    // The path is checked twice: as apiPath returns it, and after buildAddress, which must neither
    // re-encode nor normalise it, nor let an encoded ? or # start a query or fragment.
    const QString path = xianyue::core::apiPath({u"orders", id, u"payments"});
    QCOMPARE(path, u"orders/"_s + encoded + u"/payments"_s);
    const QUrl url = xianyue::core::buildAddress(u"https://svc.example/api"_s, path);
    QCOMPARE(url.path(QUrl::FullyEncoded), u"/api/orders/"_s + encoded + u"/payments"_s);
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
}

// Segments that servers fold away would still move the call: nothing is built for them.
void ApiAddressTest::apiPathRefusesSegmentsThatMove_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("parent") << u".."_s;
    QTest::newRow("current") << u"."_s;
    QTest::newRow("empty") << QString();
}

void ApiAddressTest::apiPathRefusesSegmentsThatMove() {
    QFETCH(QString, id);
    // apiPath throws for these segments instead of returning; reaching QFAIL means a path was
    // built, and the failure shows its text.
    try {
        const QString path = xianyue::core::apiPath({u"orders", id, u"payments"});
        QFAIL(qPrintable(u"built "_s + path));
    } catch (const xianyue::core::ApiRequestError& error) {
        // The thrown error carries status 400 and the fixed user message, not the rejected
        // segment.
        QCOMPARE(error.message(), u"选择的数据无效，请重新选择"_s);
        QCOMPARE(error.status(), 400);
    }
}

// An empty expected value means refused; every refused row, blank input included, returns an empty
// QString.
void ApiAddressTest::resolveMediaAddress_data() {
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QString base = u"https://svc.example:8443/api"_s;
    QTest::newRow("empty") << base << u"  "_s << QString();
    // Surrounding spaces and letter case do not stop the script scheme from being refused.
    QTest::newRow("script") << base << u" JavaScript:alert(1)"_s << QString();
    QTest::newRow("vbscript") << base << u"vbscript:x"_s << QString();
    QTest::newRow("data") << base << u"data:image/png;base64,AAAA"_s << QString();
    QTest::newRow("blob") << base << u"blob:https://x/1"_s << QString();
    // An accepted absolute address is only trimmed, and its scheme keeps its case.
    QTest::newRow("absolute unchanged")
        << base << u" HTTPS://cdn.example/a.png "_s << u"HTTPS://cdn.example/a.png"_s;
    // A path that starts with / replaces the base's /api path but keeps its scheme, host and port
    // 8443.
    QTest::newRow("root relative keeps scheme and host")
        << base << u"/uploads/a.png"_s << u"https://svc.example:8443/uploads/a.png"_s;
    // Resolution follows standard URL rules, so the last base segment "api" is replaced:
    // "uploads/a b.png" becomes /uploads/a%20b.png, with the space encoded.
    QTest::newRow("relative against the base")
        << base << u"uploads/a b.png"_s << u"https://svc.example:8443/uploads/a%20b.png"_s;
    // An address starting with // takes its scheme from the API base, https here.
    QTest::newRow("protocol relative")
        << base << u"//cdn.example/a.png"_s << u"https://cdn.example/a.png"_s;
    // Only web addresses are ever loaded: a local file or another scheme is refused.
    QTest::newRow("file address refused") << base << u"file:///etc/passwd"_s << QString();
    QTest::newRow("other scheme refused") << base << u"ftp://x/a.png"_s << QString();
    // A relative API base has no origin, so the site base given as the third argument below
    // supplies one.
    QTest::newRow("relative base uses the site origin")
        << u"/api"_s << u"uploads/a.png"_s << u"https://site.example/uploads/a.png"_s;
}

void ApiAddressTest::resolveMediaAddress() {
    QFETCH(QString, apiBase);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(xianyue::core::resolveMediaAddress(apiBase, value, u"https://site.example"_s),
             expected);
}

void ApiAddressTest::resolveSiteLink_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Only a path starting with a single / is joined, to the origin of the site base, whose /base
    // path is dropped; the query is kept and the outer spaces are trimmed.
    QTest::newRow("site relative")
        << u" /help/start?x=1 "_s << u"https://www.site.example/help/start?x=1"_s;
    QTest::newRow("absolute unchanged")
        << u"http://other.example/p"_s << u"http://other.example/p"_s;
    // An address starting with // is refused here, although resolveMediaAddress accepts it, and a
    // bare relative word is refused rather than resolved.
    QTest::newRow("protocol relative refused") << u"//evil.example/p"_s << QString();
    QTest::newRow("bare word refused") << u"help/start"_s << QString();
    QTest::newRow("script refused") << u"javascript:alert(1)"_s << QString();
    QTest::newRow("data refused") << u"DATA:text/html,x"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void ApiAddressTest::resolveSiteLink() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(xianyue::core::resolveSiteLink(u"https://www.site.example/base"_s, value), expected);
}

void ApiAddressTest::siteBase_data() {
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("siteSetting");
    QTest::addColumn<QString>("expectedApi");
    QTest::addColumn<QString>("expectedSite");

    // Trailing slashes are stripped from both bases, and the site setting keeps the case of its
    // scheme.
    QTest::newRow("site setting used")
        << u"https://svc.example/api/"_s << u"HTTPS://www.example//"_s
        << u"https://svc.example/api"_s << u"HTTPS://www.example"_s;
    QTest::newRow("empty site falls back to the API origin")
        << u"https://svc.example:8443/api"_s << QString() << u"https://svc.example:8443/api"_s
        << u"https://svc.example:8443"_s;
    // A site setting without a scheme is ignored, and the scheme, host and port of the API base
    // are used instead.
    QTest::newRow("non-web site falls back to the API origin")
        << u"http://127.0.0.1:18080/api"_s << u"www.example"_s << u"http://127.0.0.1:18080/api"_s
        << u"http://127.0.0.1:18080"_s;
    QTest::newRow("relative API base uses the built-in site")
        << u"/api"_s << QString() << u"/api"_s << u"http://localhost"_s;
}

void ApiAddressTest::siteBase() {
    QFETCH(QString, apiBase);
    QFETCH(QString, siteSetting);
    QFETCH(QString, expectedApi);
    QFETCH(QString, expectedSite);
    const ApiConfig config = ApiConfig::fromSettings(apiBase, siteSetting);
    QCOMPARE(config.apiBase, expectedApi);
    QCOMPARE(config.siteBase, expectedSite);
}

void ApiAddressTest::apiBaseRefusal_data() {
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<bool>("accepted");

    // A row counts as accepted when apiBaseRefusal returns an empty reason. Plain http passes only
    // on loopback: any 127.x.y.z, [::1], or localhost in any case.
    QTest::newRow("https") << u"https://svc.example/api"_s << true;
    QTest::newRow("http on 127.0.0.1") << u"http://127.0.0.1:18080/api"_s << true;
    QTest::newRow("http on 127.8.9.10") << u"http://127.8.9.10/api"_s << true;
    QTest::newRow("http on ::1") << u"http://[::1]:8080/api"_s << true;
    QTest::newRow("http on localhost") << u"http://LocalHost:8080/api"_s << true;
    QTest::newRow("http elsewhere") << u"http://svc.example/api"_s << false;
    // A private LAN address, or a host that merely begins with "localhost.", is not loopback and
    // is refused.
    QTest::newRow("http on a private address") << u"http://192.168.1.2/api"_s << false;
    QTest::newRow("localhost as a subdomain") << u"http://localhost.evil.example/api"_s << false;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/api"_s << false;
    // Relative and empty bases are refused, although fromSettings above keeps a relative base.
    QTest::newRow("relative") << u"/api"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void ApiAddressTest::apiBaseRefusal() {
    QFETCH(QString, apiBase);
    QFETCH(bool, accepted);
    const QString reason = xianyue::core::apiBaseRefusal(apiBase);
    // Only whether the reason is empty is checked, so its wording can change without breaking this
    // test.
    QCOMPARE(reason.isEmpty(), accepted);
}

QTEST_GUILESS_MAIN(ApiAddressTest)
#include "tst_api_address.moc"
