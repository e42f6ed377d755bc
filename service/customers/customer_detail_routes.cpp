/*
 * Serves the customer detail endpoints beyond the plain customer record. These cover a computed
 * portrait, relatives, call-recording playback with generated audio segments, the balance ledger
 * with repeat-safe adjustments, and edits of customers in the public pool. Relatives, ledger
 * entries and recordings live in their own SQL tables. The ledger and recording tables are created
 * both when the routes register and when the seeder runs. Balance changes go through recordLedger,
 * which writes the ledger row and the customer's new available balance. The seeder adds recorded
 * follow-ups and sample ledgers to up to 40 customers outside the pool.
 */
#include "service/customers/customer_detail_routes.h"

#include "service/collections/list_query.h"
#include "service/customers/customer_service.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QBuffer>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>
#include <QtEndian>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using customers::CustomerService;

// Ledger amounts are kept as integer fen. The unique index on customer and client_request_id backs
// the repeat check of adjustments. SQLite treats NULLs as distinct in a unique index, so entries
// without a request id never collide.
const QStringList kTables = {
    u"CREATE TABLE IF NOT EXISTS customer_balance_ledgers ("
    "ledger_id TEXT PRIMARY KEY,"
    "customer_id TEXT NOT NULL,"
    "ledger_type TEXT NOT NULL,"
    "delta_fen INTEGER NOT NULL,"
    "balance_after_fen INTEGER NOT NULL,"
    "reason TEXT NOT NULL,"
    "client_request_id TEXT,"
    "created_at TEXT NOT NULL)"_s,
    u"CREATE INDEX IF NOT EXISTS customer_balance_ledgers_by_customer ON customer_balance_ledgers "
    "(customer_id, created_at DESC)"_s,
    u"CREATE UNIQUE INDEX IF NOT EXISTS customer_balance_ledgers_by_request ON "
    "customer_balance_ledgers (customer_id, client_request_id)"_s,
    u"CREATE TABLE IF NOT EXISTS customer_call_recordings ("
    "recording_id TEXT PRIMARY KEY,"
    "customer_id TEXT NOT NULL,"
    "segments INTEGER NOT NULL)"_s,
};

// Builds a fresh CustomerService over the context's database, records and users for each call.
CustomerService customerService(ServiceContext& ctx) {
    return CustomerService(ctx.database(), ctx.records(), ctx.users());
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Formats fen as yuan with two decimals: -1205 gives "-12.05" and 7 gives "0.07".
QString fenText(qint64 fen) {
    const qint64 whole = std::llabs(fen);
    return (fen < 0 ? u"-"_s : QString()) + QString::number(whole / 100) + u'.' +
           QString::number(whole % 100).rightJustified(2, u'0');
}

qint64 fenOf(const QJsonValue& value) {
    // Accepts yuan as a number or as numeric text and rounds to the nearest fen: "12.3" gives
    // 1230. Text that is not a number reads as 0.
    const double yuan = value.isString() ? value.toString().toDouble() : value.toDouble();
    return std::llround(yuan * 100);
}

std::optional<qint64> parseAmount(const QString& text) {
    // Accepts up to 12 whole digits and at most two decimals, with no sign or exponent. "5.5"
    // gives 550 and "5.05" gives 505, while "-1", "1.234" and "1e3" are rejected.
    static const QRegularExpression pattern(u"^(\\d{1,12})(?:\\.(\\d{1,2}))?$"_s);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString cents = match.captured(2).leftJustified(2, u'0');
    return match.captured(1).toLongLong() * 100 + cents.toLongLong();
}

// --- portrait

bool hasServiceFigures(const QString& customerId) {
    // Half the customers carry the service's own figures, the others leave them to the client.
    const QChar last = customerId.isEmpty() ? u'0' : customerId.back();
    // Reads the last character of the id as a hex digit and keeps the even ones. A character that
    // is not hex parses as 0 and so counts as even, and an empty id uses '0'.
    return QString(last).toInt(nullptr, 16) % 2 == 0;
}

// Always answers the status, last dates and follow-ups. The computed figures are added only for
// customers picked by hasServiceFigures with a positive total spent. Score = round(spent / 3000) +
// 6 × orders + 10, clamped to 0–100. For example, spent 60000 over 3 orders gives 20 + 18 + 10 =
// 48, the lowest level, and an average order of 20000.
QJsonObject profileOf(const QJsonObject& customer, const QJsonArray& followUps) {
    const QString id = customer.value(u"customer_id"_s).toString();
    QJsonObject profile{{u"customer_id"_s, id},
                        {u"status"_s, customer.value(u"status"_s).toString(u"active"_s)},
                        {u"last_purchase_date"_s, customer.value(u"last_travel_date"_s)},
                        {u"last_interaction_date"_s, customer.value(u"last_follow_up_at"_s)},
                        {u"follow_ups"_s, followUps}};
    const double spent = customer.value(u"total_spent"_s).toDouble();
    if (!hasServiceFigures(id) || spent <= 0)
        return profile;
    // The order count is at least 1, which also keeps the average-order division from dividing by
    // zero.
    const int orders = std::max(1, customer.value(u"order_count"_s).toInt());
    const int score = std::clamp(int(std::lround(spent / 3'000)) + orders * 6 + 10, 0, 100);
    profile.insert(u"order_count"_s, orders);
    profile.insert(u"rfm_score"_s, score);
    profile.insert(u"customer_level"_s, score >= 85   ? u"高价值客户"_s
                                        : score >= 65 ? u"潜力客户"_s
                                                      : u"待培育客户"_s);
    profile.insert(u"avg_order_amount"_s, std::round(spent / orders));
    profile.insert(u"purchase_frequency_text"_s, orders > 3 ? u"高频复购"_s : u"稳定复购"_s);
    profile.insert(u"product_type_distribution"_s,
                   QJsonArray{QJsonObject{{u"label"_s, u"常规跟团"_s}, {u"count"_s, orders}},
                              QJsonObject{{u"label"_s, u"亲子游"_s}, {u"count"_s, 1}}});
    profile.insert(u"amount_distribution"_s,
                   QJsonArray{QJsonObject{{u"label"_s, u"1 万以下"_s}, {u"count"_s, 1}},
                              QJsonObject{{u"label"_s, u"1 万-2 万"_s}, {u"count"_s, orders}}});
    QJsonArray destinations;
    const QJsonArray visited = customer.value(u"visited_destinations"_s).toArray();
    // Takes at most the first four visited destinations, with descending counts: six destinations
    // give counts 6, 5, 4 and 3.
    for (qsizetype i = 0; i < visited.size() && i < 4; ++i)
        destinations.append(
            QJsonObject{{u"name"_s, visited.at(i)}, {u"count"_s, int(visited.size() - i)}});
    profile.insert(u"travel_preference"_s,
                   QJsonObject{{u"destinations"_s, destinations}, {u"season"_s, u"暑期"_s}});
    QJsonArray trend;
    const QDate month = QDate::currentDate();
    // Six months ending with the current one. The score is scaled by 0.5 + i/12, so the newest
    // month (i = 6) shows the full score and the oldest shows 7/12 of it.
    for (int i = 1; i <= 6; ++i)
        trend.append(QJsonObject{{u"month"_s, month.addMonths(i - 6).toString(u"yyyy-MM"_s)},
                                 {u"score"_s, score * (0.5 + i / 12.0)},
                                 {u"spending"_s, std::round(spent / 6 * (i % 3 + 1) / 2)},
                                 {u"orders"_s, i % 2}});
    profile.insert(u"value_trend"_s, trend);
    profile.insert(u"interaction_channels"_s,
                   QJsonArray{QJsonObject{{u"channel"_s, u"电话跟进"_s},
                                          {u"count"_s, std::max<qsizetype>(1, followUps.size())}},
                              QJsonObject{{u"channel"_s, u"微信沟通"_s}, {u"count"_s, 3}}});
    profile.insert(u"coupon_count"_s, 3);
    profile.insert(u"used_coupon_count"_s, 1);
    profile.insert(u"unused_coupon_count"_s, 2);
    profile.insert(u"expired_coupon_count"_s, 0);
    profile.insert(u"total_discount_amount"_s, 300);
    return profile;
}

// detail throws for an unknown customer, so the portrait never answers for a missing record.
ApiResponse customerProfile(ServiceContext& ctx, const ApiRequest& request) {
    const CustomerService service = customerService(ctx);
    const QString id = request.param(u"id"_s);
    const QJsonObject customer = service.detail(id);
    return ApiResponse::ok(profileOf(customer, customer.value(u"follow_ups"_s).toArray()));
}

// --- relatives

QJsonObject relativeFrom(const QJsonObject& body, QJsonObject relative) {
    // Validates the body and lays it over `relative`. Name and relation are required. The phone is
    // optional, but if sent it must be 11 digits starting with 1 and then 3–9. The five other text
    // fields are always overwritten and become empty when omitted, so an update replaces them
    // rather than patching them.
    const QString name = body.value(u"name"_s).toString().trimmed();
    const QString relation = body.value(u"relation"_s).toString().trimmed();
    if (name.isEmpty())
        throw ApiError::invalid(u"请输入关系人姓名"_s);
    if (relation.isEmpty())
        throw ApiError::invalid(u"请选择关系"_s);
    const QString phone = body.value(u"phone"_s).toString().trimmed();
    static const QRegularExpression mobile(u"^1[3-9]\\d{9}$"_s);
    if (!phone.isEmpty() && !mobile.match(phone).hasMatch())
        throw ApiError::invalid(u"请输入正确的 11 位手机号"_s);
    for (const QString& key :
         {u"gender"_s, u"birthday"_s, u"id_card"_s, u"passport"_s, u"remark"_s})
        relative.insert(key, body.value(key).toString().trimmed());
    relative.insert(u"name"_s, name);
    relative.insert(u"relation"_s, relation);
    relative.insert(u"phone"_s, phone);
    return relative;
}

void storeRelative(ServiceContext& ctx, const QJsonObject& relative) {
    // INSERT OR REPLACE keyed by relative_id serves both create and update, and stores the whole
    // relative as compact JSON.
    ctx.database().run(
        u"INSERT OR REPLACE INTO customer_relatives (relative_id, customer_id, body) VALUES (?, ?, ?)"_s,
        {relative.value(u"relative_id"_s).toString(), relative.value(u"customer_id"_s).toString(),
         QString::fromUtf8(QJsonDocument(relative).toJson(QJsonDocument::Compact))});
}

QJsonObject requireRelative(ServiceContext& ctx, const QString& customerId,
                            const QString& relativeId) {
    // The lookup is scoped to the customer in the path, so another customer's relative answers
    // 404.
    QSqlQuery row = ctx.database().run(
        u"SELECT body FROM customer_relatives WHERE relative_id = ? AND customer_id = ?"_s,
        {relativeId, customerId});
    if (!row.next())
        throw ApiError::notFound(u"关系人不存在或已删除"_s);
    return QJsonDocument::fromJson(row.value(0).toString().toUtf8()).object();
}

ApiResponse createRelative(ServiceContext& ctx, const ApiRequest& request) {
    const QString customerId = request.param(u"id"_s);
    // Used only to make sure the customer exists before the relative is stored.
    customerService(ctx).detail(customerId);
    const QJsonObject relative = relativeFrom(
        request.jsonObject(), {{u"relative_id"_s, newId()}, {u"customer_id"_s, customerId}});
    storeRelative(ctx, relative);
    return ApiResponse::ok(relative, 201);
}

ApiResponse updateRelative(ServiceContext& ctx, const ApiRequest& request) {
    const QString customerId = request.param(u"id"_s);
    const QJsonObject existing = requireRelative(ctx, customerId, request.param(u"relativeId"_s));
    const QJsonObject relative = relativeFrom(request.jsonObject(), existing);
    storeRelative(ctx, relative);
    return ApiResponse::ok(relative);
}

ApiResponse deleteRelative(ServiceContext& ctx, const ApiRequest& request) {
    const QString customerId = request.param(u"id"_s);
    const QJsonObject existing = requireRelative(ctx, customerId, request.param(u"relativeId"_s));
    ctx.database().run(u"DELETE FROM customer_relatives WHERE relative_id = ?"_s,
                       {existing.value(u"relative_id"_s).toString()});
    // Answers with the record as it was before deletion.
    return ApiResponse::ok(existing);
}

// --- recordings

// An empty customer id matches any customer (the segment downloads, which name none). Never a
// null text: it would bind as NULL and match nothing.
int recordingSegments(ServiceContext& ctx, const QString& customerId, const QString& recordingId) {
    // `? = ''` is bound to the same customer id as the comparison before it, so one empty id
    // switches the customer filter off.
    QSqlQuery row = ctx.database().run(
        u"SELECT segments FROM customer_call_recordings WHERE recording_id = ?"
        " AND (customer_id = ? OR ? = '')"_s,
        {recordingId, customerId, customerId});
    if (!row.next())
        throw ApiError::notFound(u"录音不存在或已删除"_s);
    return row.value(0).toInt();
}

// Checks that the customer exists and the recording belongs to it, then lists one URL per segment,
// highest sequence first. Each URL points to the segment route registered below.
ApiResponse recordingPlayback(ServiceContext& ctx, const ApiRequest& request) {
    const QString customerId = request.param(u"id"_s);
    const QString recordingId = request.param(u"recordingId"_s);
    customerService(ctx).detail(customerId);
    const int segments = recordingSegments(ctx, customerId, recordingId);
    QJsonArray list;
    // Listed last first: the client plays them in the order of `sequence`.
    for (int sequence = segments; sequence >= 1; --sequence)
        list.append(QJsonObject{
            {u"sequence"_s, sequence},
            {u"url"_s, u"/api/call-recordings/%1/segments/%2"_s.arg(recordingId).arg(sequence)}});
    return ApiResponse::ok(QJsonObject{{u"recording_id"_s, recordingId}, {u"segments"_s, list}});
}

ApiResponse recordingSegment(ServiceContext& ctx, const ApiRequest& request) {
    const QString recordingId = request.param(u"recordingId"_s);
    // A sequence that is not a number reads as 0 and so falls into the 404 below.
    const int sequence = request.param(u"sequence"_s).toInt();
    // The segment route names no customer, so any customer's recording matches.
    const int segments = recordingSegments(ctx, u""_s, recordingId);
    if (sequence < 1 || sequence > segments)
        throw ApiError::notFound(u"录音文件不存在"_s);
    return ApiResponse::file("audio/wav", recordingSegmentSound(sequence),
                             u"segment-%1.wav"_s.arg(sequence), true);
}

// --- balance

qint64 availableFen(const QJsonObject& customer) {
    // The customer record keeps the available balance as yuan, which is converted here to fen.
    return fenOf(customer.value(u"balance_available"_s));
}

// Counts and pages the customer's ledger separately, newest first with ledger_id breaking ties.
// The offset is computed in 64 bits: page 3 at 20 per page skips 40 rows. Deltas show a plus sign
// when positive: 58000 fen shows "+580.00" and -36000 shows "-360.00".
ApiResponse listLedgers(ServiceContext& ctx, const ApiRequest& request) {
    const QString customerId = request.param(u"id"_s);
    customerService(ctx).detail(customerId);
    const Paging paging = readPaging(request);
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    QSqlQuery count = ctx.database().run(
        u"SELECT COUNT(*) FROM customer_balance_ledgers WHERE customer_id = ?"_s, {customerId});
    slice.total = count.next() ? count.value(0).toLongLong() : 0;
    QSqlQuery rows = ctx.database().run(
        u"SELECT ledger_id, ledger_type, delta_fen, balance_after_fen, reason, created_at"
        " FROM customer_balance_ledgers WHERE customer_id = ?"
        " ORDER BY created_at DESC, ledger_id LIMIT ? OFFSET ?"_s,
        {customerId, paging.perPage, qint64(paging.page - 1) * paging.perPage});
    while (rows.next()) {
        const qint64 delta = rows.value(2).toLongLong();
        slice.rows.append(
            QJsonObject{{u"ledger_id"_s, rows.value(0).toString()},
                        {u"customer_id"_s, customerId},
                        {u"ledger_type"_s, rows.value(1).toString()},
                        {u"delta"_s, (delta > 0 ? u"+"_s : QString()) + fenText(delta)},
                        {u"balance_after"_s, fenText(rows.value(3).toLongLong())},
                        {u"reason"_s, rows.value(4).toString()},
                        {u"created_at"_s, rows.value(5).toString()}});
    }
    return ApiResponse::page(slice);
}

}  // namespace

// A ledger entry and the customer's new available balance, in one transaction.
static QString recordLedger(const Database& database, const CustomerService& service,
                            const QString& customerId, const QString& type, qint64 deltaFen,
                            const QString& reason, const QString& requestId, const QString& at) {
    // The customer read by detail carries follow_ups, which are dropped so that replace writes
    // back only the customer fields.
    QJsonObject customer = service.detail(customerId);
    customer.remove(u"follow_ups"_s);
    const qint64 after = availableFen(customer) + deltaFen;
    // A change that would leave the balance below zero is rejected before anything is written. For
    // example, a balance of 100.00 and a decrease of 150.00 give -5000 fen.
    if (after < 0)
        throw ApiError::invalid(u"客户可用余额不足"_s);
    database.run(
        u"INSERT INTO customer_balance_ledgers (ledger_id, customer_id, ledger_type, delta_fen,"
        " balance_after_fen, reason, client_request_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {newId(), customerId, type, deltaFen, after, reason,
         requestId.isEmpty() ? QVariant() : QVariant(requestId), at});
    customer.insert(u"balance_available"_s, fenText(after));
    service.repository().replace(customer);
    return fenText(after);
}

namespace {

// Checks the direction, a positive amount with at most two decimals, and a request id. The repeat
// lookup and the ledger write then share one transaction.
ApiResponse adjustBalance(ServiceContext& ctx, const ApiRequest& request) {
    const QString customerId = request.param(u"id"_s);
    const QJsonObject body = request.jsonObject();
    const QString direction = body.value(u"direction"_s).toString();
    if (direction != u"increase" && direction != u"decrease")
        throw ApiError::invalid(u"请选择调整方向"_s);
    const std::optional<qint64> amount = parseAmount(body.value(u"amount"_s).toString());
    if (!amount || *amount <= 0)
        throw ApiError::invalid(u"请输入大于 0 且最多两位小数的金额"_s);
    const QString requestId = body.value(u"client_request_id"_s).toString().trimmed();
    if (requestId.isEmpty())
        throw ApiError::invalid(u"缺少请求标识"_s);
    const CustomerService service = customerService(ctx);
    Database::Transaction transaction(ctx.database());
    // The same request sent again adjusts once and answers as the first time did.
    QSqlQuery earlier = ctx.database().run(
        u"SELECT balance_after_fen FROM customer_balance_ledgers"
        " WHERE customer_id = ? AND client_request_id = ?"_s,
        {customerId, requestId});
    // A repeated request answers with the balance recorded by its first ledger entry, not the
    // current balance.
    if (earlier.next())
        return ApiResponse::ok(
            QJsonObject{{u"customer_id"_s, customerId},
                        {u"available"_s, fenText(earlier.value(0).toLongLong())}});
    // A decrease is stored as a negative delta, and a blank reason becomes the manual-adjustment
    // text.
    const QString available = recordLedger(ctx.database(), service, customerId, direction,
                                           direction == u"increase" ? *amount : -*amount,
                                           body.value(u"reason"_s).toString().trimmed().isEmpty()
                                               ? u"手工调整"_s
                                               : body.value(u"reason"_s).toString().trimmed(),
                                           requestId, customers::customerTimeNow());
    transaction.commit();
    return ApiResponse::ok(
        QJsonObject{{u"customer_id"_s, customerId}, {u"available"_s, available}});
}

// --- the pool record

ApiResponse updatePoolCustomer(ServiceContext& ctx, const ApiRequest& request) {
    const CustomerService service = customerService(ctx);
    const QString id = request.param(u"id"_s);
    const QJsonObject customer = service.detail(id);
    // Only customers flagged as in the pool can be edited through this route.
    if (!customer.value(u"is_in_pool"_s).toBool())
        throw ApiError::invalid(u"该客户不在公海中"_s);
    return ApiResponse::ok(service.update(id, request.jsonObject()));
}

RouteOptions needs(const QStringList& codes) {
    // Routes built this way need a sign-in and any one of the given permission codes, with no
    // capability.
    return {.access = Access::SignedIn, .anyPermission = codes};
}

// --- demo

void seedDetailDemo(SeedContext& seed) {
    // The tables are created here as well, so the seeder does not depend on the routes having
    // registered first.
    for (const QString& statement : kTables)
        seed.database.run(statement);
    const CustomerService service(seed.database, seed.records, seed.users);
    // Up to 40 customers outside the pool, ordered by latest follow-up, then by creation, then by
    // id.
    QSqlQuery rows = seed.database.run(
        u"SELECT customer_id FROM customers WHERE is_in_pool = 0"
        " ORDER BY last_follow_up_at DESC, created_at DESC, customer_id LIMIT 40"_s);
    QStringList ids;
    while (rows.next())
        ids.append(rows.value(0).toString());
    // Amounts in fen: +2000.00, +580.00, -360.00 and -120.00. Together they raise each customer's
    // balance by 2100.00, and the decreases come after the increases so the balance never goes
    // negative on the way.
    static const QList<std::pair<QString, qint64>> ledgers = {{u"increase"_s, 200'000},
                                                              {u"refund"_s, 58'000},
                                                              {u"decrease"_s, -36'000},
                                                              {u"reverse"_s, -12'000}};
    static const QStringList reasons = {u"预存旅游款"_s, u"退团退款转入余额"_s, u"抵扣订单尾款"_s,
                                        u"重复入账冲正"_s};
    const QDateTime base = QDateTime::currentDateTime().addDays(-30);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString id = ids.at(i);
        // A recorded call on the newest follow-up of every other customer.
        if (i % 2 == 0) {
            const QString recordingId = SeedContext::stableId(id + u":recording"_s);
            const QJsonObject followUp{
                {u"follow_up_id"_s, SeedContext::stableId(id + u":recorded-follow-up"_s)},
                {u"customer_id"_s, id},
                {u"user_name"_s, u"系统管理员"_s},
                {u"created_at"_s, base.addDays(int(i % 25)).toString(u"yyyy-MM-dd HH:mm:ss"_s)},
                {u"type"_s, u"电话"_s},
                {u"content"_s, u"电话回访：确认出行人数与证件信息"_s},
                {u"next_follow_date"_s, QString()},
                {u"call_recordings"_s,
                 QJsonArray{QJsonObject{{u"recording_id"_s, recordingId},
                                        {u"duration"_s, 95 + int(i)},
                                        {u"status"_s, u"uploaded"_s}},
                            QJsonObject{{u"recording_id"_s,
                                         SeedContext::stableId(id + u":recording-pending"_s)},
                                        {u"duration"_s, 42},
                                        {u"status"_s, u"uploading"_s}}}}};
            service.repository().addFollowUp(followUp);
            // INSERT OR IGNORE keeps a second seeding from failing on an existing recording id.
            seed.database.run(
                u"INSERT OR IGNORE INTO customer_call_recordings (recording_id, customer_id,"
                " segments) VALUES (?, ?, 2)"_s,
                {recordingId, id});
        }
        // Ledgers of every type for the first customers.
        if (i < 12) {
            // The first 12 customers get the four ledger entries, dated 0, 3, 6 and 9 days after
            // the base date and written without a request id.
            for (qsizetype l = 0; l < ledgers.size(); ++l)
                recordLedger(seed.database, service, id, ledgers.at(l).first, ledgers.at(l).second,
                             reasons.at(l), QString(),
                             base.addDays(int(l * 3)).toString(u"yyyy-MM-dd HH:mm:ss"_s));
        }
    }
}

}  // namespace

// Writes a half-second 16-bit mono PCM WAV file at 8000 Hz: a 44-byte header and then 4000 samples
// (8000 bytes). The RIFF size is 36 plus the data bytes. The fmt chunk gives size 16, format 1,
// one channel, the rate, a byte rate of rate × 2, a block align of 2 and 16 bits. The tone is 330
// + 110 × sequence Hz, so sequence 1 gives 440 Hz, with amplitude 6000.
QByteArray recordingSegmentSound(int sequence) {
    constexpr int rate = 8'000;
    constexpr int samples = rate / 2;  // half a second
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    const double frequency = 330.0 + 110.0 * sequence;
    for (int i = 0; i < samples; ++i)
        out << qint16(std::lround(6'000 * std::sin(2 * M_PI * frequency * i / rate)));
    return data;
}

void registerCustomerDetailRoutes(ServiceContext& ctx) {
    // The ledger and recording tables are created before any route can use them.
    for (const QString& statement : kTables)
        ctx.database().run(statement);
    Router& router = ctx.router();
    const auto add = [&](HttpMethod method, const QString& path, Endpoint endpoint,
                         const QStringList& codes) {
        router.add(method, path, bindEndpoint(ctx, endpoint), needs(codes));
    };
    const QStringList view{u"customer.view"_s, u"customer_pool.view"_s};
    add(HttpMethod::Get, u"customers/{id}/profile"_s, customerProfile, view);
    add(HttpMethod::Post, u"customers/{id}/relatives"_s, createRelative,
        {u"customer.update"_s, u"customer.create"_s});
    add(HttpMethod::Put, u"customers/{id}/relatives/{relativeId}"_s, updateRelative,
        {u"customer.update"_s});
    add(HttpMethod::Delete, u"customers/{id}/relatives/{relativeId}"_s, deleteRelative,
        {u"customer.update"_s});
    add(HttpMethod::Get, u"customers/{id}/call-recordings/{recordingId}/playback"_s,
        recordingPlayback, view);
    // This path sits outside the customer route, and its handler checks only that the recording
    // exists.
    add(HttpMethod::Get, u"call-recordings/{recordingId}/segments/{sequence}"_s, recordingSegment,
        view);
    add(HttpMethod::Get, u"customer-balances/{id}/ledgers"_s, listLedgers,
        {u"customer_balance.view"_s, u"customer_balance.adjust"_s});
    add(HttpMethod::Post, u"customer-balances/{id}/adjustments"_s, adjustBalance,
        {u"customer_balance.adjust"_s});
    add(HttpMethod::Put, u"customer-pool/{id}"_s, updatePoolCustomer,
        {u"customer_pool.update"_s, u"customer.update"_s});
}

void addCustomerDetailSeeders(SeedRegistry& seeds) {
    // Registers seedDetailDemo under the name "customer-detail" with the value 47.
    seeds.add(u"customer-detail"_s, 47, seedDetailDemo);
}

}  // namespace xianyue::service
