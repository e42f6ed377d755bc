// Rules of the customer register that need no service: identity numbers, the status filters'
// dates, record reading, the CSV import reader, batch result messages and the create checks.

#include "client/core/common/dates.h"
#include "client/customers/customer_batch.h"
#include "client/customers/customer_create.h"
#include "client/customers/customer_csv_import.h"
#include "client/customers/customer_list_query.h"
#include "client/customers/customer_lookup.h"
#include "client/customers/customer_record.h"
#include "client/customers/identity_number.h"

#include <QJsonArray>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;

namespace {

// Returns the first item with that name. Booleans are written as true or false, other values
// through toString. A missing item gives the marker <absent>, which lets a test check that a
// parameter is not sent.
QString queryValue(const core::QueryItems& items, const QString& name) {
    for (const auto& [key, value] : items) {
        if (key == name)
            return value.typeId() == QMetaType::Bool ? (value.toBool() ? u"true"_s : u"false"_s)
                                                     : value.toString();
    }
    return u"<absent>"_s;
}

// Fixed ids that appear in references(), so the create checks can recognise the store and the tag.
const QString kStoreId = u"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"_s;
const QString kLevelId = u"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"_s;
const QString kTagId = u"2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e"_s;

// One store, one category and one tag with a colour, plus the default customer types; createBody's
// results are resolved against these.
CustomerFormReferences references() {
    CustomerFormReferences refs;
    refs.stores = {{kStoreId, u"澄川旅行社总店"_s, {}}};
    refs.categories = {{kLevelId, u"金卡会员"_s, {}}};
    refs.tags = {{kTagId, u"高意向"_s, u"#e5484d"_s}};
    refs.customerTypes = defaultCustomerTypes();
    return refs;
}

}  // namespace

class CustomerRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identityNumbers_data();
    void identityNumbers();
    void identityShape_data();
    void identityShape();

    void statusQueryDates_data();
    void statusQueryDates();
    void filtersAreSentOnlyWhenTheyRestrict();

    void normalizesCustomerRecords();
    void referenceListsAndOwners();

    void decodesCsvBytes_data();
    void decodesCsvBytes();
    void parsesCsvRows();
    void importHeadersAndLocalSkips_data();
    void importHeadersAndLocalSkips();
    void importRowBecomesServiceRow();
    void importRefusals();
    void importOutcomeCountsLocalSkips();

    void batchResultMessages_data();
    void batchResultMessages();
    void batchDescriptions();

    void createChecksInOrder_data();
    void createChecksInOrder();
    void createBody();

    void lookupQueryFromAnotherWindow();
};

// 11010519491231002X is the standard's own example; the others are built with its rule.
void CustomerRulesTest::identityNumbers_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("today");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("gender");
    // Age is counted in whole years before the birthday in `today`. 1949-12-31 on 2026-03-15 gives
    // 2026 - 1949 - 1 = 76. 1990-03-07 gives 36 on 15 March and 35 on 6 March. Gender comes from
    // the 17th digit, or from the last digit of a 15-digit number: 002 is even and female, 001 is
    // odd and male.
    QTest::newRow("standard example, X check") << u"11010519491231002X"_s << u"2026-03-15"_s << true
                                               << u"1949-12-31"_s << 76 << u"female"_s;
    QTest::newRow("lower-case x and blanks") << u" 110105 19491231 002x "_s << u"2026-03-15"_s
                                             << true << u"1949-12-31"_s << 76 << u"female"_s;
    QTest::newRow("digit check, male")
        << u"330102199003070019"_s << u"2026-03-15"_s << true << u"1990-03-07"_s << 36 << u"male"_s;
    QTest::newRow("birthday tomorrow: one year less")
        << u"330102199003070019"_s << u"2026-03-06"_s << true << u"1990-03-07"_s << 35 << u"male"_s;
    QTest::newRow("wrong check character")
        << u"330102199003070017"_s << u"2026-03-15"_s << false << QString() << 0 << QString();
    // A 15-digit number carries a two-digit year read as 19xx, so 49 gives 1949, and it has no
    // check character.
    QTest::newRow("15 digits, even: female")
        << u"110105491231002"_s << u"2026-03-15"_s << true << u"1949-12-31"_s << 76 << u"female"_s;
    QTest::newRow("15 digits, odd: male")
        << u"330102900307001"_s << u"2026-03-15"_s << true << u"1990-03-07"_s << 36 << u"male"_s;
    QTest::newRow("born today: age 0")
        << u"330102202603150017"_s << u"2026-03-15"_s << true << u"2026-03-15"_s << 0 << u"male"_s;
    QTest::newRow("born tomorrow")
        << u"330102202603160012"_s << u"2026-03-15"_s << false << QString() << 0 << QString();
    QTest::newRow("not a calendar day")
        << u"330102199002300011"_s << u"2026-03-15"_s << false << QString() << 0 << QString();
    // 130 years is still accepted and 131 is not. Future birthdays and impossible dates such as 30
    // February are refused.
    QTest::newRow("130 years old") << u"330102189603150013"_s << u"2026-03-15"_s << true
                                   << u"1896-03-15"_s << 130 << u"male"_s;
    QTest::newRow("131 years old")
        << u"330102189503150016"_s << u"2026-03-15"_s << false << QString() << 0 << QString();
    QTest::newRow("17 characters")
        << u"33010219900307001"_s << u"2026-03-15"_s << false << QString() << 0 << QString();
    QTest::newRow("X inside") << u"3301021990X3070019"_s << u"2026-03-15"_s << false << QString()
                              << 0 << QString();
}

void CustomerRulesTest::identityNumbers() {
    QFETCH(QString, number);
    QFETCH(QString, today);
    QFETCH(bool, valid);
    const std::optional<IdentityFacts> facts =
        deriveIdentity(number, QDate::fromString(today, Qt::ISODate));
    QCOMPARE(facts.has_value(), valid);
    // Invalid rows carry no birthday, age or gender, so the test stops before fetching them.
    if (!valid)
        return;
    QFETCH(QString, birthday);
    QFETCH(int, age);
    QFETCH(QString, gender);
    QCOMPARE(facts->birthday.toString(Qt::ISODate), birthday);
    QCOMPARE(facts->age, age);
    QCOMPARE(facts->gender, gender);
}

// The shape check looks only at length and characters, not at the check character. 18 digits, or
// 17 digits followed by x or X, pass, and so do 15 digits. 16 digits, an X in a 15-digit number
// and full-width digits fail.
void CustomerRulesTest::identityShape_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("shaped");
    QTest::newRow("18 digits, wrong check still shaped") << u"330102199003070017"_s << true;
    QTest::newRow("17 digits and x") << u"11010519491231002x"_s << true;
    QTest::newRow("15 digits") << u"110105491231002"_s << true;
    QTest::newRow("16 digits") << u"1101054912310021"_s << false;
    QTest::newRow("15 with X") << u"11010549123100X"_s << false;
    QTest::newRow("full-width digits") << u"１１０１０５４９１２３１００２"_s << false;
}

void CustomerRulesTest::identityShape() {
    QFETCH(QString, number);
    QFETCH(bool, shaped);
    QCOMPARE(hasIdentityNumberShape(number), shaped);
}

// The status filters use the day in Shanghai: 16:00 UTC is already the next day there.
void CustomerRulesTest::statusQueryDates_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("noFollowSince");
    QTest::addColumn<QString>("birthdayMonth");
    // Shanghai is UTC+8: 15:59:59 UTC is 23:59:59 on 31 March there, and 16:00 UTC is already 1
    // April.
    const QDateTime beforeMidnight(QDate(2026, 3, 31), QTime(15, 59, 59), Qt::UTC);
    const QDateTime afterMidnight(QDate(2026, 3, 31), QTime(16, 0, 0), Qt::UTC);
    // The birthday status sends the first day of the Shanghai month plus its month number. Pending
    // sends the day 30 days before today: 31 March gives 1 March, and 1 April gives 2 March. All
    // sends neither.
    QTest::newRow("birthday, 15 March") << QDateTime(QDate(2026, 3, 15), QTime(4, 0), Qt::UTC)
                                        << u"birthday"_s << u"2026-03-01"_s << u"3"_s;
    QTest::newRow("birthday, 31 March 23:59:59 Shanghai")
        << beforeMidnight << u"birthday"_s << u"2026-03-01"_s << u"3"_s;
    QTest::newRow("birthday, 1 April 00:00 Shanghai")
        << afterMidnight << u"birthday"_s << u"2026-04-01"_s << u"4"_s;
    QTest::newRow("pending before midnight")
        << beforeMidnight << u"pending"_s << u"2026-03-01"_s << u"<absent>"_s;
    QTest::newRow("pending after midnight")
        << afterMidnight << u"pending"_s << u"2026-03-02"_s << u"<absent>"_s;
    QTest::newRow("all") << afterMidnight << u"all"_s << u"<absent>"_s << u"<absent>"_s;
}

void CustomerRulesTest::statusQueryDates() {
    QFETCH(QDateTime, now);
    QFETCH(QString, status);
    QFETCH(QString, noFollowSince);
    QFETCH(QString, birthdayMonth);
    // Fixes the clock at `now` for this scope; the test relies on todayInShanghai reading it.
    core::ScopedClock clock(now);
    CustomerListQuery query;
    query.status = statusFilterFromCode(status);
    const core::QueryItems items = query.toQueryItems(core::todayInShanghai());
    QCOMPARE(queryValue(items, u"no_follow_since"_s), noFollowSince);
    QCOMPARE(queryValue(items, u"birthday_month"_s), birthdayMonth);
    // Every status, including all, asks for follow-up data.
    QCOMPARE(queryValue(items, u"include_follow_up"_s), u"true"_s);
}

// The keyword is trimmed, while a tag of all and an empty owner are left out. The amount is passed
// through, and the page size defaults to 10.
void CustomerRulesTest::filtersAreSentOnlyWhenTheyRestrict() {
    CustomerListQuery query;
    query.premiumOnly = true;
    query.filters.keyword = u"  张 "_s;
    query.filters.tagId = u"all"_s;
    query.filters.ownerId = QString();
    query.filters.minTotalSpent = u"100"_s;
    const core::QueryItems items = query.toQueryItems(QDate(2026, 3, 15));
    QCOMPARE(queryValue(items, u"premium_only"_s), u"true"_s);
    QCOMPARE(queryValue(items, u"keyword"_s), u"张"_s);
    QCOMPARE(queryValue(items, u"tag_id"_s), u"<absent>"_s);
    QCOMPARE(queryValue(items, u"owner_id"_s), u"<absent>"_s);
    QCOMPARE(queryValue(items, u"min_total_spent"_s), u"100"_s);
    QCOMPARE(queryValue(items, u"per_page"_s), u"10"_s);

    const StatisticsQueries statistics = statisticsQueries(false, QDate(2026, 3, 15));
    QCOMPARE(queryValue(statistics.consumption, u"include_consumption_statistics"_s), u"true"_s);
    // The pending statistics go 30 days back from 15 March, which is 13 February.
    QCOMPARE(queryValue(statistics.pending, u"no_follow_since"_s), u"2026-02-13"_s);
    QCOMPARE(queryValue(statistics.birthday, u"birthday_month"_s), u"3"_s);
    QCOMPARE(queryValue(statistics.birthday, u"statistics_only"_s), u"true"_s);
}

void CustomerRulesTest::normalizesCustomerRecords() {
    // custom_fields arrives as a JSON string and is parsed. An empty tag id is dropped, " t2" is
    // trimmed, and unknown keys such as extra are kept.
    const QJsonObject raw{{u"customer_id"_s, u" c-1 "_s},
                          {u"customer_name"_s, u" 王子涵 "_s},
                          {u"contact_phone"_s, u"13957100001"_s},
                          {u"store_name"_s, u"旧名"_s},
                          {u"store_name_snapshot"_s, u"澄川旅行社总店"_s},
                          {u"status"_s, u"frozen"_s},
                          {u"status_code"_s, u"SLEEPING"_s},
                          {u"source"_s, u"Walk_In"_s},
                          {u"is_in_pool"_s, u"true"_s},
                          {u"total_spent"_s, u"abc"_s},
                          {u"birthday_text"_s, u"1990-03-07"_s},
                          {u"custom_fields"_s,
                           uR"({"selected_tag_ids":["t1",""," t2"],"selected_tag_labels":["高意向"],
              "wanted_destination":"三亚","visited_destinations":["丽江","西安"],"extra":1})"_s}};
    // Trims id and name and prefers store_name_snapshot over store_name. status_code, lower-cased,
    // wins over status, and Walk_In maps to 上门. A non-numeric total becomes 0, a missing balance
    // becomes 0.00, and owner, category and type fall back to defaults.
    const CustomerRecord record = normalizeCustomer(raw);
    QCOMPARE(record.customerId, u"c-1"_s);
    QCOMPARE(record.customerName, u"王子涵"_s);
    QCOMPARE(record.phone, u"13957100001"_s);
    QCOMPARE(record.storeName, u"澄川旅行社总店"_s);
    QCOMPARE(record.status, u"sleeping"_s);
    QCOMPARE(record.source, u"上门"_s);
    QVERIFY(!record.isInPool);  // only a real true counts
    QCOMPARE(record.totalSpent, 0.0);
    QCOMPARE(record.balanceAvailable, u"0.00"_s);
    QCOMPARE(record.ownerName, u"未分配"_s);
    QCOMPARE(record.categoryName, u"未分级"_s);
    QCOMPARE(record.customerType, u"individual"_s);
    QCOMPARE(record.birthday, u"1990-03-07"_s);
    QCOMPARE(record.tagIds, (QStringList{u"t1"_s, u"t2"_s}));
    QCOMPARE(record.tagNames, QStringList{u"高意向"_s});
    QCOMPARE(record.latestDestination, u"三亚"_s);
    QCOMPARE(record.visitedDestinations, (QStringList{u"丽江"_s, u"西安"_s}));
    QCOMPARE(record.customFields.value(u"extra"_s).toInt(), 1);
    // Reading the record's own JSON gives the same record, so it crosses windows unchanged.
    QCOMPARE(normalizeCustomer(record.toJson()), record);

    // An unknown source is kept as sent, and a missing source becomes 其他.
    QCOMPARE(normalizeCustomer({{u"source"_s, u"tiktok"_s}}).source, u"tiktok"_s);
    QCOMPARE(normalizeCustomer({}).source, u"其他"_s);
    QCOMPARE(normalizeCustomer({{u"status"_s, u"inactive"_s}}).status, u"inactive"_s);
    QCOMPARE(genderBadge(u"M"_s), u"男"_s);
    QCOMPARE(genderBadge(u"female"_s), u"女"_s);
    QCOMPARE(genderBadge(u"unknown"_s), u"未填"_s);
}

void CustomerRulesTest::referenceListsAndOwners() {
    // The third tag has no id and is dropped. The second has no name and takes its id as label.
    const QList<ReferenceOption> tags = readTagOptions(QJsonArray{
        QJsonObject{
            {u"tag_id"_s, u"t1"_s}, {u"tag_name"_s, u"高意向"_s}, {u"tag_color"_s, u"#f00"_s}},
        QJsonObject{{u"id"_s, u"t2"_s}}, QJsonObject{{u"color"_s, u"#000"_s}}});
    QCOMPARE(tags.size(), 2);
    QCOMPARE(tags.at(0), (ReferenceOption{u"t1"_s, u"高意向"_s, u"#f00"_s}));
    QCOMPARE(tags.at(1).label, u"t2"_s);

    // A store without a name takes its code as label.
    const QList<ReferenceOption> stores = readStoreOptions(QJsonObject{
        {u"data"_s,
         QJsonArray{QJsonObject{{u"store_id"_s, u"s1"_s}, {u"store_code"_s, u"HQ01"_s}}}}});
    QCOMPARE(stores.value(0).label, u"HQ01"_s);

    // An empty list gives the default types. Options may be plain strings or objects with value
    // and label.
    QCOMPARE(readCustomerTypes(QJsonArray{}), defaultCustomerTypes());
    const QList<ReferenceOption> types = readCustomerTypes(QJsonArray{QJsonObject{
        {u"field_name"_s, u"客户类型（必填）"_s},
        {u"options"_s,
         QJsonArray{u"同业"_s, QJsonObject{{u"value"_s, u"vip"_s}, {u"label"_s, u"大客户"_s}}}}}});
    QCOMPARE(types.size(), 2);
    QCOMPARE(types.at(1), (ReferenceOption{u"vip"_s, u"大客户"_s, {}}));

    // The id comes from user_id, employee_id or id, and the label from real_name or employee_no.
    // The repeated u1 keeps its first entry, and u3, which has no name, is dropped.
    QList<OwnerCandidate> owners = readOwnerCandidates(QJsonArray{
        QJsonObject{{u"user_id"_s, u"u1"_s}, {u"real_name"_s, u"林望舒"_s}},
        QJsonObject{{u"employee_id"_s, u"e2"_s}, {u"employee_no"_s, u"NO.2"_s}},
        QJsonObject{{u"id"_s, u"u1"_s}, {u"name"_s, u"重复"_s}}, QJsonObject{{u"id"_s, u"u3"_s}}});
    QCOMPARE(owners, (QList<OwnerCandidate>{{u"u1"_s, u"林望舒"_s}, {u"e2"_s, u"NO.2"_s}}));
    // e2 is already present and is skipped, and u4 is added, making 3.
    appendOwnerCandidates(owners, {{u"e2"_s, u"又一个"_s}, {u"u4"_s, u"许知夏"_s}});
    QCOMPARE(owners.size(), 3);
    // A current user missing from the list is put first. One already present, such as u1, adds
    // nothing.
    QCOMPARE(ownerChoices(owners, {u"me"_s, u"我"_s}).first(), (OwnerCandidate{u"me"_s, u"我"_s}));
    QCOMPARE(ownerChoices(owners, {u"u1"_s, u"林望舒"_s}).size(), 3);
}

void CustomerRulesTest::decodesCsvBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    const QString sample = u"客户姓名,手机\n张三,13957100001"_s;
    QStringEncoder gb18030("GB18030");
    const QByteArray gbBytes = gb18030.encode(sample);
    QTest::newRow("UTF-8") << sample.toUtf8() << sample << false;
    // The byte order mark is stripped from UTF-8 text. Text that is not UTF-8 but is GB18030 is
    // decoded as GB18030.
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBF" + sample.toUtf8()) << sample << false;
    QTest::newRow("GB18030") << gbBytes << sample << false;
    // Bytes valid in neither encoding are refused, and so are bytes holding NUL, and a byte order
    // mark followed by invalid UTF-8.
    QTest::newRow("neither") << QByteArray("\xFF\xFE\xFD\x80\x80") << QString() << true;
    QTest::newRow("binary with NUL") << QByteArray("name\0x", 6) << QString() << true;
    QTest::newRow("BOM then invalid UTF-8")
        << QByteArray("\xEF\xBB\xBF\xC3\x28") << QString() << true;
}

void CustomerRulesTest::decodesCsvBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    const DecodedText decoded = decodeCsvBytes(bytes);
    // Any non-empty refusal counts as refused; the text is compared only when the bytes were
    // accepted.
    QCOMPARE(!decoded.refusal.isEmpty(), refused);
    if (!refused)
        QCOMPARE(decoded.text, text);
}

void CustomerRulesTest::parsesCsvRows() {
    // Outside quotes, fields are trimmed. Inside quotes, a doubled quote becomes one, and commas
    // and newlines stay in the field. CR LF, a lone CR and LF each end a row, so x\ry splits into
    // two rows.
    const QList<QStringList> rows =
        parseCsvRows(u"a, \"b,\"\"c\"\"\" ,d\r\n,,\r\n\"multi\nline\",x\ry\n  \n"_s);
    // The row ",," and the blank line are skipped.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), (QStringList{u"a"_s, u"b,\"c\""_s, u"d"_s}));
    QCOMPARE(rows.at(1), (QStringList{u"multi\nline"_s, u"x"_s}));
    QCOMPARE(rows.at(2), QStringList{u"y"_s});
}

void CustomerRulesTest::importHeadersAndLocalSkips_data() {
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("firstName");
    // An English name header counts. A phone like 12345 skips its row locally, and +86 with dashes
    // is accepted.
    QTest::newRow("only an English name column")
        << u"name,phone\n张三,13957100001\n李四,12345"_s << 1 << 1 << u"张三"_s;
    QTest::newRow("BOM and blanks in the header")
        << u"\uFEFF 客户 姓名 ,手机号\n王五,+86 139-5710-0002"_s << 1 << 0 << u"王五"_s;
    // With several name headers, the one earlier in the order 客户姓名, 客户全名, 姓名 wins, so 客户全名
    // supplies 乙 and 丙. An empty phone does not skip a row.
    QTest::newRow("first matching header wins")
        << u"姓名,客户全名,电话\n甲,乙,\n,丙,13957100003"_s << 2 << 0 << u"乙"_s;
    // A valid 15-digit identity number is kept. A row without a name and a row with a malformed
    // identity number are each skipped.
    QTest::newRow("rows without a name or with a bad identity number")
        << u"客户姓名,身份证号\n赵六,110105491231002\n,330102199003070019\n钱七,12345"_s << 1 << 2
        << u"赵六"_s;
}

void CustomerRulesTest::importHeadersAndLocalSkips() {
    QFETCH(QString, csv);
    QFETCH(int, kept);
    QFETCH(int, skipped);
    QFETCH(QString, firstName);
    const ImportBatch batch = readCustomerImportFile(csv.toUtf8(), {u"s1"_s, u"总店"_s});
    QVERIFY2(batch.refusal.isEmpty(), qPrintable(batch.refusal));
    QCOMPARE(batch.customers.size(), kept);
    QCOMPARE(batch.skipped, skipped);
    QCOMPARE(batch.customers.first().toObject().value(u"customer_name"_s).toString(), firstName);
}

void CustomerRulesTest::importRowBecomesServiceRow() {
    // Gender F becomes 女 and 未知 becomes empty. 企业 becomes enterprise and 个人 becomes individual.
    // Tags split on commas, full-width semicolons and pipes, are trimmed with empties dropped, and
    // are joined with 、.
    const ImportBatch batch = readCustomerImportFile(
        u"客户姓名,性别,客户类型,标签,客户来源,意向目的地,身份证,邮箱\n"
        "孙八,F,企业,\"高意向 , 亲子游；老年团|\",转介绍,三亚,11010519491231002x,a@b.cn\n"
        "周九,未知,个人,,,,,\n"_s.toUtf8(),
        {u"s1"_s, u"澄川旅行社总店"_s});
    QCOMPARE(batch.customers.size(), 2);
    const QJsonObject first = batch.customers.at(0).toObject();
    QCOMPARE(first.value(u"gender"_s).toString(), u"女"_s);
    QCOMPARE(first.value(u"customer_type"_s).toString(), u"enterprise"_s);
    QCOMPARE(first.value(u"tag_name"_s).toString(), u"高意向、亲子游、老年团"_s);
    // A lower-case check x is upper-cased.
    QCOMPARE(first.value(u"id_card"_s).toString(), u"11010519491231002X"_s);
    QCOMPARE(first.value(u"contact_email"_s).toString(), u"a@b.cn"_s);
    QCOMPARE(first.value(u"store_id"_s).toString(), u"s1"_s);
    QCOMPARE(first.value(u"store_name_snapshot"_s).toString(), u"澄川旅行社总店"_s);
    // Unrecognised columns become name/value pairs in column order; the second row's empty values
    // produce none.
    QCOMPARE(first.value(u"extra_fields"_s).toArray(),
             (QJsonArray{QJsonObject{{u"name"_s, u"客户来源"_s}, {u"value"_s, u"转介绍"_s}},
                         QJsonObject{{u"name"_s, u"意向目的地"_s}, {u"value"_s, u"三亚"_s}}}));
    const QJsonObject second = batch.customers.at(1).toObject();
    QCOMPARE(second.value(u"gender"_s).toString(), QString());
    QCOMPARE(second.value(u"customer_type"_s).toString(), u"individual"_s);
    QCOMPARE(second.value(u"extra_fields"_s).toArray(), QJsonArray());
}

void CustomerRulesTest::importRefusals() {
    const ImportTarget target{u"s1"_s, u"总店"_s};
    // Without any name column the whole file is refused.
    QCOMPARE(readCustomerImportFile("phone\n13957100001", target).refusal,
             u"导入文件必须包含“客户姓名、客户全名或姓名”列"_s);
    // A file whose rows are all skipped, like an empty file, has no valid data.
    QCOMPARE(readCustomerImportFile(u"姓名,手机\n,13957100001\n张三,1"_s.toUtf8(), target).refusal,
             u"导入文件没有有效客户数据"_s);
    QCOMPARE(readCustomerImportFile("", target).refusal, u"导入文件没有有效客户数据"_s);
    QByteArray many = "name\n";
    // Writes kMaxImportRows + 1 data rows, one more than the limit.
    for (int i = 0; i <= kMaxImportRows; ++i)
        many += "a\n";
    QVERIFY(readCustomerImportFile(many, target).refusal.contains(u"单次最多导入"_s));
    // The size limit applies to the raw bytes, one byte over kMaxImportFileBytes.
    QCOMPARE(readCustomerImportFile(QByteArray(kMaxImportFileBytes + 1, 'a'), target).refusal,
             u"CSV 文件不能超过 10MB"_s);
}

void CustomerRulesTest::importOutcomeCountsLocalSkips() {
    // The skipped count adds the service's skips to the local ones: 1 + 2 = 3.
    ImportOutcome outcome = importOutcome(3, 1, 0, 2);
    QCOMPARE(outcome.message, u"客户导入完成：成功 3 位，跳过 3 位，失败 0 位"_s);
    QVERIFY(outcome.success);
    // 0 succeeded and 2 failed, with 0 + 1 = 1 skipped, and the outcome is not a success.
    outcome = importOutcome(0, 0, 2, 1);
    QCOMPARE(outcome.message, u"客户导入完成：成功 0 位，跳过 1 位，失败 2 位"_s);
    QVERIFY(!outcome.success);
}

void CustomerRulesTest::batchResultMessages_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tone");
    QTest::newRow("all deleted") << int(BatchOperation::Delete) << 3 << 3 << u"已删除 3 位客户"_s
                                 << int(MessageTone::Success);
    // A reported count above the selection is capped: 7 of 2 is shown as 2.
    QTest::newRow("assigned more than selected")
        << int(BatchOperation::Assign) << 7 << 2 << u"已分配 2 位客户"_s
        << int(MessageTone::Success);
    // A partial result is a warning that names the rest as failures: 5 - 4 = 1.
    QTest::newRow("store partly") << int(BatchOperation::Store) << 4 << 5
                                  << u"已修改门店 4 位客户，1 位操作失败"_s
                                  << int(MessageTone::Warning);
    QTest::newRow("pool 9 of 12") << int(BatchOperation::Pool) << 9 << 12
                                  << u"已转入公海 9 位客户，3 位操作失败"_s
                                  << int(MessageTone::Warning);
    // Zero or a negative count is an error with the operation's retry text.
    QTest::newRow("none") << int(BatchOperation::Delete) << 0 << 4 << u"删除失败，请稍后重试"_s
                          << int(MessageTone::Error);
    QTest::newRow("negative count") << int(BatchOperation::Pool) << -2 << 4
                                    << u"转入公海失败，请稍后重试"_s << int(MessageTone::Error);
}

void CustomerRulesTest::batchResultMessages() {
    QFETCH(int, operation);
    QFETCH(int, reported);
    QFETCH(int, selected);
    QFETCH(QString, text);
    QFETCH(int, tone);
    const BatchResultMessage message =
        batchResultMessage(BatchOperation(operation), reported, selected);
    QCOMPARE(message.text, text);
    QCOMPARE(int(message.tone), tone);
}

void CustomerRulesTest::batchDescriptions() {
    // Ids are trimmed, empties dropped and repeats removed, keeping first-seen order.
    QCOMPARE(distinctCustomerIds({u"a"_s, u" a "_s, QString(), u"b"_s}),
             (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(batchDescription(BatchOperation::None, 2), u"请选择要对 2 位客户执行的操作。"_s);
    QCOMPARE(batchDescription(BatchOperation::Store, 2),
             u"将修改已选择的 2 位客户的归属门店，不会变更负责人。"_s);
    QCOMPARE(batchConfirmText(BatchOperation::None), u"开始处理"_s);
    QCOMPARE(batchConfirmText(BatchOperation::Pool), u"确认转入公海"_s);
}

void CustomerRulesTest::createChecksInOrder_data() {
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<QString>("currentUser");
    QTest::addColumn<QString>("refusal");
    // Each row breaks one rule on top of a valid form, so the first failing check decides the
    // refusal.
    const QJsonObject valid{{u"customer_name"_s, u"王子涵"_s},
                            {u"contact_phone"_s, u"139-5710 0001"_s},
                            {u"customer_type"_s, u"individual"_s}};
    QJsonObject values = valid;
    values.insert(u"customer_name"_s, u"  "_s);
    values.insert(u"contact_phone"_s, QString());
    QTest::newRow("name first") << values << u"u1"_s << u"请输入客户全名"_s;
    values = valid;
    // A phone of only separators counts as empty.
    values.insert(u"contact_phone"_s, u" - "_s);
    QTest::newRow("phone empty") << values << u"u1"_s << u"请输入手机号码"_s;
    // With both phone and type wrong, the phone shape is reported first.
    values.insert(u"contact_phone"_s, u"139571"_s);
    values.insert(u"customer_type"_s, QString());
    QTest::newRow("phone shape before type") << values << u"u1"_s << u"手机号码格式不正确"_s;
    values = valid;
    values.insert(u"customer_type"_s, QString());
    QTest::newRow("type") << values << u"u1"_s << u"请选择客户类型"_s;
    values = valid;
    values.insert(u"id_card"_s, u"12345"_s);
    // With no current user and a bad identity number, the identity refusal comes before the
    // missing-owner one.
    QTest::newRow("identity shape") << values << QString() << u"身份证号格式不正确"_s;
    // With no owner_id and no current user, there is no owner; otherwise the current user becomes
    // the owner.
    QTest::newRow("no owner") << valid << QString() << u"未找到有效负责人，请刷新页面后重试"_s;
    QTest::newRow("current user owns") << valid << u"u1"_s << QString();
}

void CustomerRulesTest::createChecksInOrder() {
    QFETCH(QJsonObject, values);
    QFETCH(QString, currentUser);
    QFETCH(QString, refusal);
    const CreateCustomerRequest request = customerCreateRequest(values, references(), currentUser);
    QCOMPARE(request.refusal, refusal);
    // The body is empty exactly when there is a refusal.
    QCOMPARE(request.body.isEmpty(), !refusal.isEmpty());
}

void CustomerRulesTest::createBody() {
    const QJsonObject values{
        {u"customer_name"_s, u" 王子涵 "_s},
        {u"contact_phone"_s, u"+86 139-5710-0001"_s},
        {u"customer_type"_s, u"individual"_s},
        {u"gender"_s, u"male"_s},
        {u"id_card"_s, u"110105 19491231002x"_s},
        {u"owner_id"_s, u"u9"_s},
        {u"store_id"_s, kStoreId},
        {u"category_id"_s, u"not-a-uuid"_s},
        {u"tag_ids"_s, QJsonArray{kTagId, u"gone"_s}},
        {u"custom_field_extra"_s,
         QJsonArray{QJsonObject{{u"name"_s, u" 护照有效期 "_s}, {u"value"_s, u" 2030 "_s}},
                    QJsonObject{{u"name"_s, u"空"_s}, {u"value"_s, u""_s}}}}};
    // The name is trimmed. Separators are removed from the phone, keeping +86. The identity number
    // is stripped of blanks and upper-cased. The given owner_id u9 wins over the current user u1.
    // The source defaults to other. A category id that is not a known category is left out, and
    // the store snapshot name comes from references().
    const CreateCustomerRequest request = customerCreateRequest(values, references(), u"u1"_s);
    QVERIFY(request.refusal.isEmpty());
    const QJsonObject& body = request.body;
    QCOMPARE(body.value(u"customer_name"_s).toString(), u"王子涵"_s);
    QCOMPARE(body.value(u"phone"_s).toString(), u"+8613957100001"_s);
    QCOMPARE(body.value(u"id_card"_s).toString(), u"11010519491231002X"_s);
    QCOMPARE(body.value(u"owner_id"_s).toString(), u"u9"_s);
    QCOMPARE(body.value(u"source"_s).toString(), u"other"_s);
    QVERIFY(!body.contains(u"birthday"_s));
    QVERIFY(!body.contains(u"category_id"_s));
    QCOMPARE(body.value(u"store_id"_s).toString(), kStoreId);
    QCOMPARE(body.value(u"store_name_snapshot"_s).toString(), u"澄川旅行社总店"_s);
    const QJsonObject custom = body.value(u"custom_fields"_s).toObject();
    // A known tag id takes its label from references(), and an unknown id keeps the id as its
    // label.
    QCOMPARE(custom.value(u"selected_tag_labels"_s).toArray(),
             (QJsonArray{u"高意向"_s, u"gone"_s}));
    // Names and values of extra fields are trimmed, and an entry with an empty value is dropped.
    QCOMPARE(body.value(u"extra_fields"_s).toArray(),
             (QJsonArray{QJsonObject{{u"name"_s, u"护照有效期"_s}, {u"value"_s, u"2030"_s}}}));
}

void CustomerRulesTest::lookupQueryFromAnotherWindow() {
    // Input from another window is bounded. The keyword is cut to kLookupKeywordLimit, a page
    // below 1 becomes 1, and a per_page of 500 becomes kLookupPageSize. customer_ids may be a
    // comma string; it is split, trimmed and cleared of empties while repeats are kept.
    const CustomerLookupQuery query =
        CustomerLookupQuery::fromJson({{u"keyword"_s, QString(250, u'张')},
                                       {u"page"_s, -3},
                                       {u"per_page"_s, 500},
                                       {u"customer_ids"_s, u"a, b,,a"_s},
                                       {u"excluded_customer_ids"_s, QJsonArray{u"x"_s}}});
    QCOMPARE(query.keyword.size(), kLookupKeywordLimit);
    QCOMPARE(query.page, 1);
    QCOMPARE(query.perPage, kLookupPageSize);
    QCOMPARE(query.customerIds, (QStringList{u"a"_s, u"b"_s, u"a"_s}));
    const core::QueryItems items = query.toQueryItems();
    QCOMPARE(queryValue(items, u"per_page"_s), u"20"_s);
    QCOMPARE(queryValue(items, u"excluded_customer_ids"_s), u"x"_s);
}

QTEST_GUILESS_MAIN(CustomerRulesTest)
#include "tst_customer_rules.moc"
