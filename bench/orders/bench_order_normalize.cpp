// Reads a service answer of 10,000 orders (the JSON text as it comes off the wire) and normalises
// every record, as the order store does with a list page. Prints the median time of several runs
// for parsing plus normalising and for normalising alone, and the records per second.
//
// Usage: bench_orders_normalize [records] [runs]   (default 10000 and 9)

#include "client/orders/order_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Ten statuses, and record i takes kStatuses[i % 10], so they cycle in a fixed order. For example,
// record 12 gets "deposit_paid" because 12 % 10 = 2.
const QStringList kStatuses{u"pending"_s,  u"confirmed"_s, u"deposit_paid"_s, u"group_fee_paid"_s,
                            u"shipped"_s,  u"completed"_s, u"cancelled"_s,    u"refunding"_s,
                            u"refunded"_s, u"on_hold"_s};
// Seven types, one of them written outside the ASCII set. Record i takes kTypes[i % 7], so every
// type shows up in every block of seven records.
const QStringList kTypes{u"confirmed"_s, u"reserved"_s,    u"offline_adjustment"_s,
                         u"team"_s,      u"reservation"_s, u"custom_tour"_s,
                         u"团队订单"_s};
const QStringList kPaymentStatuses{u"unpaid"_s, u"partial"_s, u"paid"_s, u"pending"_s};
const QStringList kProducts{u"海滨五日游"_s, u"古镇两日游"_s, u"雪山七日游"_s, u"草原自驾四日游"_s};
const QStringList kNames{u"张伟"_s, u"王芳"_s, u"李娜"_s, u"刘洋"_s, u"陈静"_s, u"杨帆"_s};

// index is the tourist's place within its order. Place 0 is "self" and the rest are "spouse",
// places 0 and 1 are adults and later ones children, and gender alternates male, female. The price
// is 800 to 2799, and the id is a fresh UUID on each call.
QJsonObject tourist(QRandomGenerator& random, int index) {
    return QJsonObject{{u"tourist_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                       {u"name"_s, kNames.at(index % kNames.size())},
                       {u"gender"_s, index % 2 ? u"female"_s : u"male"_s},
                       {u"relation"_s, index == 0 ? u"self"_s : u"spouse"_s},
                       {u"tourist_type"_s, index < 2 ? u"adult"_s : u"child"_s},
                       {u"tourist_price"_s, 800 + int(random.bounded(2000))},
                       {u"id_card"_s, u"110101199001011234"_s},
                       {u"phone"_s, u"13800000000"_s}};
}

QJsonObject order(QRandomGenerator& random, int index) {
    // The total is drawn in cents from 100 to 4,999,999, since bounded excludes its upper end,
    // which gives 1.00 to 49,999.99.
    const double total = double(random.bounded(100, 5000000)) / 100.0;
    // Paid never exceeds the total. With a total of 5.00 the bound is 500 + 1 = 501, so paid
    // ranges from 0.00 to 5.00.
    const double paid = double(random.bounded(0, int(total * 100) + 1)) / 100.0;
    QJsonArray tourists;
    // Each order gets 1 to 4 tourists, and t restarts at 0 for each order, so the role rules in
    // tourist() apply per order.
    for (int t = 0, count = 1 + int(random.bounded(4)); t < count; ++t)
        tourists.append(tourist(random, t));
    // Every fifth record (index % 5 == 0) sends total_amount as a two-decimal string and the rest
    // send a number, so the normaliser meets both forms. Dates use day 1 + index % 28, padded to
    // two digits, so index 30 gives "03".
    QJsonObject record{
        {u"order_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {u"order_no"_s, u"TO%1"_s.arg(20240000000 + index)},
        {u"status"_s, kStatuses.at(index % kStatuses.size())},
        {u"order_type"_s, kTypes.at(index % kTypes.size())},
        {u"payment_status"_s, kPaymentStatuses.at(index % kPaymentStatuses.size())},
        {u"customer_name"_s, kNames.at(index % kNames.size())},
        {u"product_name"_s, kProducts.at(index % kProducts.size())},
        {u"destination"_s, u"三亚"_s},
        {u"store_name_snapshot"_s, u"城东门店"_s},
        {u"total_amount"_s,
         index % 5 == 0 ? QJsonValue(QString::number(total, 'f', 2)) : QJsonValue(total)},
        {u"paid_amount"_s, paid},
        {u"order_date"_s, u"2024-06-%1 10:20:00"_s.arg(1 + index % 28, 2, 10, QLatin1Char('0'))},
        {u"departure_date"_s, u"2024-07-%1"_s.arg(1 + index % 28, 2, 10, QLatin1Char('0'))},
        {u"handler_name"_s, kNames.at((index + 3) % kNames.size())},
        {u"handler_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {u"remark"_s, u"客户要求靠窗座位"_s},
        {u"activity_name"_s, u"暑期亲子季"_s},
    };
    // Some services send their lists as JSON text.
    if (index % 3 == 0)
        record.insert(u"tourists"_s,
                      QString::fromUtf8(QJsonDocument(tourists).toJson(QJsonDocument::Compact)));
    else
        record.insert(u"tourists"_s, tourists);
    // Fee packages are always sent as a real array, never as JSON text.
    record.insert(u"selected_fee_packages"_s,
                  QJsonArray{QJsonObject{{u"name"_s, u"接送机"_s}, {u"price"_s, 120}}});
    return record;
}

QByteArray serviceAnswer(int records) {
    // The fixed seed makes amounts, tourist counts and prices repeat between program runs. Only
    // the UUIDs differ.
    QRandomGenerator random(20240601);
    QJsonArray rows;
    for (int i = 0; i < records; ++i)
        rows.append(order(random, i));
    const QJsonObject data{
        {u"data"_s, rows}, {u"total"_s, records}, {u"current_page"_s, 1}, {u"per_page"_s, records}};
    return QJsonDocument(QJsonObject{{u"code"_s, 0}, {u"data"_s, data}})
        .toJson(QJsonDocument::Compact);
}

// Follows the data.data path that serviceAnswer writes. A missing or mistyped level yields an
// empty array, not an error, and the count check in main then fails.
QJsonArray rowsOf(const QByteArray& text) {
    return QJsonDocument::fromJson(text)
        .object()
        .value(u"data"_s)
        .toObject()
        .value(u"data"_s)
        .toArray();
}

// The list is reserved before the loop, so growing it adds no reallocation to the timing. The
// returned count is summed and checked in main.
qsizetype normalizeAll(const QJsonArray& rows) {
    QList<QJsonObject> orders;
    orders.reserve(rows.size());
    for (const QJsonValue row : rows)
        orders.append(xianyue::orders::normalizeOrder(row.toObject()));
    return orders.size();
}

// values is taken by value, so sorting leaves the caller's vector untouched. For an even count the
// upper middle is taken, e.g. 4 values gives index 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Non-numeric text makes toInt return 0, and max raises 0 or any negative to 1.
    const int records = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10000;
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 9;

    // The answer is built once, before the timed loop, so generating it never counts toward a run.
    const QByteArray answer = serviceAnswer(records);
    std::printf("answer: %d orders, %.1f MB of JSON\n", records, answer.size() / 1048576.0);

    std::vector<double> withParsing;
    std::vector<double> normalizingOnly;
    qsizetype checked = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Each run parses the same bytes from scratch.
        const QJsonArray rows = rowsOf(answer);
        // Read from the same running timer, so the normalise-only time is totalNs minus parsedNs.
        const qint64 parsedNs = timer.nsecsElapsed();
        checked += normalizeAll(rows);
        const qint64 totalNs = timer.nsecsElapsed();
        withParsing.push_back(totalNs / 1e6);
        normalizingOnly.push_back((totalNs - parsedNs) / 1e6);
    }
    // 10,000 records over 9 runs must give 90,000. Any shortfall exits with 1 before timings are
    // printed.
    if (checked != qsizetype(records) * runs) {
        std::fprintf(stderr, "normalised %lld records, expected %lld\n", qlonglong(checked),
                     qlonglong(records) * runs);
        return 1;
    }
    const double total = median(withParsing);
    const double normalizing = median(normalizingOnly);
    std::printf("parse + normalise: %.1f ms median of %d runs, %.0f records/s\n", total, runs,
                records / (total / 1000.0));
    std::printf("normalise only:    %.1f ms median of %d runs, %.0f records/s\n", normalizing, runs,
                records / (normalizing / 1000.0));
    return 0;
}
