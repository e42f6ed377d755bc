/*
 * Registers the marketing-event endpoints under "huixiao/": events, the product routes attached to
 * an event, customer invitations with check-in, and per-event statistics. The data lives in three
 * SQLite tables. Each handler first loads its event or invitation, which throws not-found when it
 * is missing, then validates the JSON body and writes. It answers with the stored row read back,
 * so responses carry derived fields such as status and participant_count. Event status is never
 * stored: it is computed from the event's days against the service's current day each time an
 * event is read.
 */
#include "service/marketing/activity_routes.h"

#include "service/auth/user_store.h"
#include "service/collections/list_query.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/marketing/activity_tables.h"
#include "service/service_context.h"
#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QDate>
#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

namespace mk = marketing;

// Strings come back trimmed, and numbers come back as whole-number text, so 12.7 gives "13" and an
// id sent as a JSON number still reads as text. Booleans, arrays, objects and missing keys give
// "".
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString().trimmed().isNull() ? u""_s : value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return u""_s;  // empty, never null: the columns take no NULL
}

// Days arrive as "YYYY-MM-DD" or with a time ("...T00:00:00+08:00"); only the day counts.
QString dayOf(const QJsonObject& object, const QString& key) {
    // Only the first ten characters are parsed. If they are not a valid yyyy-MM-dd day, the result
    // is a null string, which every caller treats as missing.
    const QString day = text(object, key).left(10);
    return QDate::fromString(day, u"yyyy-MM-dd"_s).isValid() ? day : QString();
}

// Falls back to the username when no real name is set, and gives "" for an unknown id. Callers
// copy the result into the row they write.
QString staffName(ServiceContext& ctx, const QString& userId) {
    const std::optional<UserAccount> user = ctx.users().findById(userId);
    if (!user)
        return {};
    return user->realName.isEmpty() ? user->username : user->realName;
}

qint64 eventIdOf(const ApiRequest& request) {
    bool ok = false;
    const qint64 id = request.param(u"id"_s).toLongLong(&ok);
    // A non-numeric id is answered as not found, the same as an id with no row.
    if (!ok)
        throw ApiError::notFound(u"活动不存在"_s);
    return id;
}

qint64 countOf(ServiceContext& ctx, const QString& sql, const QVariantList& values) {
    QSqlQuery query = ctx.database().run(sql, values);
    // Gives 0 when the query returns no row.
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Columns are read by name, so the SELECT may list them in any order. `today` is passed in so that
// a whole page of events is judged against one day.
QJsonObject eventFromQuery(const QSqlQuery& query, const QString& today) {
    const QSqlRecord row = query.record();
    QJsonObject event;
    event.insert(u"event_id"_s, row.value(u"event_id"_s).toLongLong());
    for (const QString& key :
         {u"name"_s, u"description"_s, u"start_date"_s, u"end_date"_s, u"location"_s,
          u"organizer_user_id"_s, u"organizer_name"_s, u"created_at"_s, u"updated_at"_s})
        event.insert(key, row.value(key).toString());
    event.insert(u"expected_attendees"_s, row.value(u"expected_attendees"_s).toLongLong());
    event.insert(u"participant_count"_s, row.value(u"participant_count"_s).toLongLong());
    event.insert(u"status"_s, mk::eventStatus(event.value(u"start_date"_s).toString(),
                                              event.value(u"end_date"_s).toString(), today));
    return event;
}

// Ends in a space so callers can append WHERE or ORDER BY directly. participant_count counts only
// checked-in invitations.
const QString kEventSelect =
    u"SELECT e.*, (SELECT COUNT(*) FROM huixiao_invitations i WHERE i.event_id = e.event_id"
    " AND i.checkin_status = 'checked_in') AS participant_count FROM huixiao_events e "_s;

QJsonObject storedEvent(ServiceContext& ctx, qint64 id) {
    QSqlQuery query = ctx.database().run(kEventSelect + u"WHERE e.event_id = ?"_s, {id});
    if (!query.next())
        throw ApiError::notFound(u"活动不存在"_s);
    return eventFromQuery(query, mk::serviceToday());
}

// --- events

ApiResponse listEvents(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    // The total counts every event, whatever page is asked for.
    slice.total = countOf(ctx, u"SELECT COUNT(*) FROM huixiao_events"_s, {});
    // The offset is (page - 1) × perPage, computed in 64 bits; page 3 at 20 per page skips 40
    // rows. event_id DESC orders events that start on the same day, so pages do not overlap.
    QSqlQuery query = ctx.database().run(
        kEventSelect + u"ORDER BY e.start_date DESC, e.event_id DESC LIMIT ? OFFSET ?"_s,
        {paging.perPage, qint64(paging.page - 1) * paging.perPage});
    const QString today = mk::serviceToday();
    while (query.next())
        slice.rows.append(eventFromQuery(query, today));
    return ApiResponse::page(slice);
}

ApiResponse getEvent(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(storedEvent(ctx, eventIdOf(request)));
}

struct EventFields {
    QString name;
    QString start;
    QString end;
    QString location;
    QString description;
};

EventFields readEvent(const QJsonObject& body) {
    EventFields fields{text(body, u"name"_s), dayOf(body, u"start_date"_s),
                       dayOf(body, u"end_date"_s), text(body, u"location"_s),
                       text(body, u"description"_s)};
    // All field errors are collected before throwing, so the client sees every bad field at once.
    FieldErrors errors;
    if (fields.name.isEmpty())
        errors.add(u"name"_s, u"请输入活动名称"_s);
    if (fields.start.isEmpty())
        errors.add(u"start_date"_s, u"请选择开始日期"_s);
    // Days compare as text, which for fixed-width yyyy-MM-dd is chronological order. The end is
    // checked against the start only when both are present, and an end equal to the start passes.
    if (fields.end.isEmpty())
        errors.add(u"end_date"_s, u"请选择结束日期"_s);
    else if (!fields.start.isEmpty() && fields.start > fields.end)
        errors.add(u"end_date"_s, u"结束日期不能早于开始日期"_s);
    errors.throwIfAny();
    return fields;
}

ApiResponse createEvent(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    const EventFields fields = readEvent(body);
    QString organizer = text(body, u"organizer_user_id"_s);
    // Without organizer_user_id in the body, the caller becomes the organizer. organizer_name is a
    // copy of that user's name taken now.
    if (organizer.isEmpty())
        organizer = request.signedIn().userId;
    const QString now = nowText();
    // expected_attendees is clamped at 0 and loses its fraction: -5 gives 0, 12.9 gives 12, and a
    // missing value gives 0.
    QSqlQuery insert = ctx.database().run(
        u"INSERT INTO huixiao_events (name, description, start_date, end_date, location,"
        " expected_attendees, organizer_user_id, organizer_name, created_at, updated_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {fields.name, fields.description, fields.start, fields.end, fields.location,
         qint64(std::max(0.0, body.value(u"expected_attendees"_s).toDouble())), organizer,
         staffName(ctx, organizer), now, now});
    // The new row is read back by its generated id so that the 201 answer includes the computed
    // fields.
    return ApiResponse::ok(storedEvent(ctx, insert.lastInsertId().toLongLong()), 201);
}

ApiResponse updateEvent(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    // The existence check runs before validation, so a missing event answers not-found even when
    // the body is invalid.
    storedEvent(ctx, id);
    // readEvent requires the same fields as create, so an update must resend the name and both
    // days. expected_attendees is left as created.
    const EventFields fields = readEvent(request.jsonObject());
    // The organiser is whoever created the event; an update never moves it.
    ctx.database().run(
        u"UPDATE huixiao_events SET name = ?, description = ?, start_date = ?, end_date = ?,"
        " location = ?, updated_at = ? WHERE event_id = ?"_s,
        {fields.name, fields.description, fields.start, fields.end, fields.location, nowText(),
         id});
    return ApiResponse::ok(storedEvent(ctx, id));
}

ApiResponse deleteEvent(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    storedEvent(ctx, id);
    // The invitations and product links are deleted before the event. All three deletes are
    // committed together, and only when commit is reached.
    Database::Transaction transaction(ctx.database());
    ctx.database().run(u"DELETE FROM huixiao_invitations WHERE event_id = ?"_s, {id});
    ctx.database().run(u"DELETE FROM huixiao_event_products WHERE event_id = ?"_s, {id});
    ctx.database().run(u"DELETE FROM huixiao_events WHERE event_id = ?"_s, {id});
    transaction.commit();
    return ApiResponse::ok(QJsonObject{{u"deleted"_s, true}});
}

// --- routes of an event

ApiResponse listProducts(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    storedEvent(ctx, id);
    // Entries with the same sort value are ordered by product_id.
    QSqlQuery query = ctx.database().run(
        u"SELECT product_id, price, sort FROM huixiao_event_products WHERE event_id = ?"
        " ORDER BY sort, product_id"_s,
        {id});
    QJsonArray rows;
    while (query.next())
        rows.append(QJsonObject{{u"product_id"_s, query.value(0).toString()},
                                {u"price"_s, query.value(1).toDouble()},
                                {u"sort"_s, query.value(2).toLongLong()}});
    return ApiResponse::ok(rows);
}

ApiResponse addProduct(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    storedEvent(ctx, id);
    const QJsonObject body = request.jsonObject();
    const QString productId = text(body, u"product_id"_s);
    const QJsonValue price = body.value(u"price"_s);
    FieldErrors errors;
    if (productId.isEmpty())
        errors.add(u"product_id"_s, u"请选择活动线路"_s);
    // price must be a JSON number; a numeric string is refused here, even though text() would
    // accept a number for product_id.
    if (!price.isDouble() || !std::isfinite(price.toDouble()) || price.toDouble() < 0)
        errors.add(u"price"_s, u"活动价无效"_s);
    errors.throwIfAny();
    // A product appears at most once per event, so adding it again is a conflict rather than an
    // update.
    if (countOf(
            ctx,
            u"SELECT COUNT(*) FROM huixiao_event_products WHERE event_id = ? AND product_id = ?"_s,
            {id, productId}) > 0)
        throw ApiError::conflict(u"该线路已在活动中"_s);
    // The price is rounded to cents, so 19.999 becomes 1999.9, rounds to 2000 and is stored as 20.
    // A missing sort is stored as 0.
    ctx.database().run(
        u"INSERT INTO huixiao_event_products (event_id, product_id, price, sort) VALUES (?, ?, ?, ?)"_s,
        {id, productId, std::round(price.toDouble() * 100) / 100,
         qint64(body.value(u"sort"_s).toDouble())});
    return ApiResponse::ok(QJsonObject{{u"product_id"_s, productId}}, 201);
}

ApiResponse removeProduct(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    // Only the pair is looked up, so a missing event and a product not in the event give the same
    // not-found.
    const QString productId = request.param(u"productId"_s);
    if (countOf(
            ctx,
            u"SELECT COUNT(*) FROM huixiao_event_products WHERE event_id = ? AND product_id = ?"_s,
            {id, productId}) == 0)
        throw ApiError::notFound(u"活动线路不存在"_s);
    ctx.database().run(
        u"DELETE FROM huixiao_event_products WHERE event_id = ? AND product_id = ?"_s,
        {id, productId});
    return ApiResponse::ok(QJsonObject{{u"deleted"_s, true}});
}

// --- invitations

QString periodOf(const QJsonObject& body) {
    const QString period = text(body, u"attendance_period"_s);
    // Any other value gives a null string, which requireAttendance reports as missing.
    return period == u"morning" || period == u"afternoon" ? period : QString();
}

ApiResponse listInvitations(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    storedEvent(ctx, id);
    const Paging paging = readPaging(request);
    QStringList where{u"event_id = ?"_s};
    QVariantList values{id};
    // An empty filter, or the value "all", adds no condition.
    const auto equal = [&](const QString& column, const QString& value) {
        if (value.isEmpty() || value == u"all")
            return;
        where.append(column + u" = ?"_s);
        values.append(value);
    };
    // checkin_status takes precedence; status is read only when checkin_status is absent or blank.
    QString status = request.queryValue(u"checkin_status"_s).trimmed();
    if (status.isEmpty())
        status = request.queryValue(u"status"_s).trimmed();
    equal(u"checkin_status"_s, status);
    equal(u"attendance_date"_s, request.queryValue(u"attendance_date"_s).trimmed().left(10));
    equal(u"attendance_period"_s, request.queryValue(u"attendance_period"_s).trimmed());
    equal(u"staff_id"_s, request.queryValue(u"staff_id"_s).trimmed());
    const QString search = request.queryValue(u"search"_s).trimmed();
    // The text may match anywhere in the name or the phone, so the same value is bound once for
    // each placeholder.
    if (!search.isEmpty()) {
        where.append(u"(instr(customer_name, ?) > 0 OR instr(customer_phone, ?) > 0)"_s);
        values << search << search;
    }
    const QString condition = u"WHERE "_s + where.join(u" AND "_s) + u" "_s;
    PageSlice slice;
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    slice.total = countOf(ctx, u"SELECT COUNT(*) FROM huixiao_invitations "_s + condition, values);
    // The count and the page share the condition and its values. LIMIT and OFFSET values go last
    // to match their placeholders at the end of the SQL.
    QVariantList pageValues = values;
    pageValues << paging.perPage << qint64(paging.page - 1) * paging.perPage;
    QSqlQuery query =
        ctx.database().run(mk::invitationSelect() + condition +
                               u"ORDER BY invitation_time DESC, invitation_id LIMIT ? OFFSET ?"_s,
                           pageValues);
    // Values are read by position, so invitationSelect() must return its columns in the order of
    // invitationColumns().
    const int columns = int(mk::invitationColumns().size());
    while (query.next()) {
        QList<QVariant> row;
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        slice.rows.append(mk::invitationFromRow(row));
    }
    return ApiResponse::page(slice);
}

QJsonObject storedInvitation(ServiceContext& ctx, const QString& invitationId) {
    QSqlQuery query =
        ctx.database().run(mk::invitationSelect() + u"WHERE invitation_id = ?"_s, {invitationId});
    if (!query.next())
        throw ApiError::notFound(u"邀约记录不存在"_s);
    QList<QVariant> row;
    for (int i = 0; i < mk::invitationColumns().size(); ++i)
        row.append(query.value(i));
    return mk::invitationFromRow(row);
}

void insertInvitation(ServiceContext& ctx, const QJsonObject& invitation) {
    QVariantList values;
    QStringList marks;
    // Every column in invitationColumns() is written, in that order. A JSON number is stored as a
    // 64-bit integer with its fraction dropped.
    for (const QString& column : mk::invitationColumns()) {
        const QJsonValue value = invitation.value(column);
        // Absent texts are stored empty: the columns take no NULL.
        values.append(value.isDouble()
                          ? QVariant(qint64(value.toDouble()))
                          : QVariant(value.toString().isNull() ? u""_s : value.toString()));
        marks.append(u"?"_s);
    }
    ctx.database().run(u"INSERT INTO huixiao_invitations ("_s +
                           mk::invitationColumns().join(u", "_s) + u") VALUES ("_s +
                           marks.join(u", "_s) + u")"_s,
                       values);
}

QJsonObject newInvitation(ServiceContext& ctx, qint64 eventId, const QString& staffId,
                          const QString& day, const QString& period) {
    // Each invitation gets a fresh UUID without braces. event_id is held as a double in the JSON
    // object, and insertInvitation turns it back into an integer. The status starts as pending,
    // and callers add the customer fields.
    return {{u"invitation_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {u"event_id"_s, double(eventId)},
            {u"staff_id"_s, staffId},
            {u"staff_name"_s, staffName(ctx, staffId)},
            {u"store_id"_s, QString()},
            {u"invitation_time"_s, nowText()},
            {u"attendance_date"_s, day},
            {u"attendance_period"_s, period},
            {u"checkin_status"_s, u"pending"_s},
            {u"checkin_at"_s, QString()},
            {u"remark"_s, QString()}};
}

// Days compare as yyyy-MM-dd text and the range includes both ends, so a day equal to start_date
// or end_date passes.
void requireAttendance(const QJsonObject& event, const QString& day, const QString& period) {
    FieldErrors errors;
    if (day.isEmpty())
        errors.add(u"attendance_date"_s, u"请选择客户参加日期"_s);
    else if (day < event.value(u"start_date"_s).toString() ||
             day > event.value(u"end_date"_s).toString())
        errors.add(u"attendance_date"_s, u"参加日期须在活动日期内"_s);
    if (period.isEmpty())
        errors.add(u"attendance_period"_s, u"请选择参加时段"_s);
    errors.throwIfAny();
}

ApiResponse invite(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    const QJsonObject event = storedEvent(ctx, id);
    const QJsonObject body = request.jsonObject();
    const QString day = dayOf(body, u"attendance_date"_s);
    const QString period = periodOf(body);
    requireAttendance(event, day, period);
    QStringList customerIds;
    // Entries that are not strings, are blank after trimming, or repeat an earlier one are
    // dropped: ["c1", " c1 ", 7] leaves only c1.
    for (const QJsonValue& value : body.value(u"customer_ids"_s).toArray()) {
        const QString customerId = value.isString() ? value.toString().trimmed() : QString();
        if (!customerId.isEmpty() && !customerIds.contains(customerId))
            customerIds.append(customerId);
    }
    if (customerIds.isEmpty())
        throw ApiError::invalid(u"请选择至少一位客户"_s);
    QString staffId = text(body, u"staff_id"_s);
    if (staffId.isEmpty())
        staffId = request.signedIn().userId;
    QJsonArray created;
    // Every insert for the batch runs in this one transaction.
    Database::Transaction transaction(ctx.database());
    for (const QString& customerId : customerIds) {
        QSqlQuery customer = ctx.database().run(
            u"SELECT customer_name, phone FROM customers WHERE customer_id = ?"_s, {customerId});
        // An unknown customer id throws before commit, so nothing from the batch is committed.
        if (!customer.next())
            throw ApiError::invalid(u"客户不存在：%1"_s.arg(customerId));
        // A customer is invited to an event once.
        if (countOf(
                ctx,
                u"SELECT COUNT(*) FROM huixiao_invitations WHERE event_id = ? AND customer_id = ?"_s,
                {id, customerId}) > 0)
            continue;
        // Only customers not yet invited to this event reach this point; the skipped ones are left
        // out of `created`, which can end up empty while the answer is still 201.
        QJsonObject invitation = newInvitation(ctx, id, staffId, day, period);
        invitation.insert(u"customer_id"_s, customerId);
        // The name and phone are copied from the customer record at invitation time.
        invitation.insert(u"customer_name"_s, customer.value(0).toString());
        invitation.insert(u"customer_phone"_s, customer.value(1).toString());
        invitation.insert(u"invite_type"_s, u"normal"_s);
        insertInvitation(ctx, invitation);
        created.append(storedInvitation(ctx, invitation.value(u"invitation_id"_s).toString()));
    }
    transaction.commit();
    return ApiResponse::ok(created, 201);
}

ApiResponse inviteWalkIn(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    const QJsonObject event = storedEvent(ctx, id);
    const QJsonObject body = request.jsonObject();
    const QString name = text(body, u"customer_name"_s);
    const QString phone = text(body, u"customer_phone"_s);
    FieldErrors errors;
    if (name.isEmpty())
        errors.add(u"customer_name"_s, u"请填写客户姓名"_s);
    if (phone.isEmpty())
        errors.add(u"customer_phone"_s, u"请填写联系电话"_s);
    // The limit counts the UTF-16 code units of the trimmed remark.
    if (text(body, u"remark"_s).size() > 200)
        errors.add(u"remark"_s, u"备注最多 200 个字符"_s);
    errors.throwIfAny();
    const QString day = dayOf(body, u"attendance_date"_s);
    const QString period = periodOf(body);
    requireAttendance(event, day, period);
    const bool checkIn = body.value(u"auto_checkin"_s).toBool();
    // Only an event whose status is "upcoming" blocks the immediate check-in.
    if (checkIn && event.value(u"status"_s).toString() == u"upcoming")
        throw ApiError::invalid(u"活动尚未开始，暂不能签到"_s);
    QString staffId = text(body, u"staff_id"_s);
    if (staffId.isEmpty())
        staffId = request.signedIn().userId;
    // A walk-in has no customer id and, unlike invite, no check for an earlier invitation of the
    // same person.
    QJsonObject invitation = newInvitation(ctx, id, staffId, day, period);
    invitation.insert(u"customer_id"_s, QString());
    invitation.insert(u"customer_name"_s, name);
    invitation.insert(u"customer_phone"_s, phone);
    invitation.insert(u"store_id"_s, text(body, u"store_id"_s));
    invitation.insert(u"invite_type"_s, u"temporary"_s);
    invitation.insert(u"remark"_s, text(body, u"remark"_s));
    if (checkIn) {
        invitation.insert(u"checkin_status"_s, u"checked_in"_s);
        invitation.insert(u"checkin_at"_s, nowText());
    }
    insertInvitation(ctx, invitation);
    return ApiResponse::ok(storedInvitation(ctx, invitation.value(u"invitation_id"_s).toString()),
                           201);
}

ApiResponse updateInvitation(ServiceContext& ctx, const ApiRequest& request) {
    const QString invitationId = request.param(u"id"_s);
    const QJsonObject invitation = storedInvitation(ctx, invitationId);
    const QJsonObject event = storedEvent(ctx, qint64(invitation.value(u"event_id"_s).toDouble()));
    const QJsonObject body = request.jsonObject();
    const Caller& caller = request.signedIn();
    // A body asking for checked_in takes the check-in path and returns without touching the day,
    // period or remark; any other body edits those three. The route admits callers holding either
    // huixiao.invite or huixiao.checkin, so each path checks its own code here.
    if (text(body, u"checkin_status"_s) == u"checked_in") {
        if (!caller.holds(u"huixiao.checkin"_s))
            throw ApiError::forbidden(u"当前账号暂无会销签到权限"_s);
        if (event.value(u"status"_s).toString() == u"upcoming")
            throw ApiError::invalid(u"活动尚未开始，暂不能签到"_s);
        // Checking in twice changes nothing, and the first checkin_at is kept.
        if (invitation.value(u"checkin_status"_s).toString() != u"checked_in")
            ctx.database().run(
                u"UPDATE huixiao_invitations SET checkin_status = 'checked_in', checkin_at = ?"
                " WHERE invitation_id = ?"_s,
                {nowText(), invitationId});
        return ApiResponse::ok(storedInvitation(ctx, invitationId));
    }
    if (!caller.holds(u"huixiao.invite"_s))
        throw ApiError::forbidden(u"当前账号暂无邀约客户权限"_s);
    const QString day = dayOf(body, u"attendance_date"_s);
    const QString period = periodOf(body);
    // The edited day and period are checked against the invitation's own event. The remark is
    // replaced, and becomes "" when absent.
    requireAttendance(event, day, period);
    const QString remark = text(body, u"remark"_s);
    if (remark.size() > 200)
        throw ApiError::invalid(u"备注最多 200 个字符"_s);
    ctx.database().run(
        u"UPDATE huixiao_invitations SET attendance_date = ?, attendance_period = ?, remark = ?"
        " WHERE invitation_id = ?"_s,
        {day, period, remark, invitationId});
    return ApiResponse::ok(storedInvitation(ctx, invitationId));
}

ApiResponse deleteInvitation(ServiceContext& ctx, const ApiRequest& request) {
    const QString invitationId = request.param(u"id"_s);
    // An unknown id answers not-found instead of deleting nothing.
    storedInvitation(ctx, invitationId);
    ctx.database().run(u"DELETE FROM huixiao_invitations WHERE invitation_id = ?"_s,
                       {invitationId});
    return ApiResponse::ok(QJsonObject{{u"deleted"_s, true}});
}

ApiResponse stats(ServiceContext& ctx, const ApiRequest& request) {
    const qint64 id = eventIdOf(request);
    storedEvent(ctx, id);
    const qint64 invited =
        countOf(ctx, u"SELECT COUNT(*) FROM huixiao_invitations WHERE event_id = ?"_s, {id});
    const qint64 present = countOf(
        ctx,
        u"SELECT COUNT(*) FROM huixiao_invitations WHERE event_id = ? AND checkin_status = 'checked_in'"_s,
        {id});
    // The event's orders carry its id in their record.
    QSqlQuery amount = ctx.database().run(
        u"SELECT COALESCE(SUM(o.total_fen), 0) FROM orders o JOIN order_bodies b"
        " ON b.order_id = o.order_id WHERE json_extract(b.body, '$.activity_id') = ?"
        " AND o.status NOT IN ('cancelled', 'revoked')"_s,
        {QString::number(id)});
    // total_fen is summed in fen and divided by 100 for the answer, so 12345 fen gives 123.45. The
    // event id is matched as text against the order body's activity_id, and cancelled or revoked
    // orders are left out.
    const qint64 fen = amount.next() ? amount.value(0).toLongLong() : 0;
    return ApiResponse::ok(QJsonObject{{u"invitation_count"_s, double(invited)},
                                       {u"participation_count"_s, double(present)},
                                       {u"order_amount"_s, double(fen) / 100.0}});
}

RouteOptions needs(const QStringList& codes) {
    // Every route here needs a signed-in caller holding at least one of `codes`, and none names a
    // capability.
    return {.access = Access::SignedIn, .anyPermission = codes};
}

}  // namespace

void registerActivityRoutes(ServiceContext& ctx) {
    // The tables are ensured before any route is registered.
    mk::ensureActivityTables(ctx.database());
    Router& router = ctx.router();
    const auto add = [&](HttpMethod method, const QString& path, Endpoint endpoint,
                         const QStringList& codes) {
        router.add(method, path, bindEndpoint(ctx, endpoint), needs(codes));
    };
    using M = HttpMethod;
    const QStringList view{u"huixiao.view"_s};
    add(M::Get, u"huixiao/events"_s, listEvents, view);
    add(M::Post, u"huixiao/events"_s, createEvent, {u"huixiao.create"_s});
    add(M::Get, u"huixiao/events/{id}"_s, getEvent, view);
    add(M::Put, u"huixiao/events/{id}"_s, updateEvent, {u"huixiao.update"_s});
    add(M::Delete, u"huixiao/events/{id}"_s, deleteEvent, {u"huixiao.delete"_s});
    add(M::Get, u"huixiao/events/{id}/products"_s, listProducts, view);
    add(M::Post, u"huixiao/events/{id}/products"_s, addProduct,
        {u"huixiao.create"_s, u"huixiao.update"_s});
    add(M::Delete, u"huixiao/events/{id}/products/{productId}"_s, removeProduct,
        {u"huixiao.create"_s, u"huixiao.update"_s});
    add(M::Get, u"huixiao/events/{id}/invitations"_s, listInvitations, view);
    add(M::Post, u"huixiao/events/{id}/invitations"_s, invite, {u"huixiao.invite"_s});
    add(M::Post, u"huixiao/events/{id}/invitations/temporary"_s, inviteWalkIn,
        {u"huixiao.invite"_s});
    // Here {id} is an invitation's UUID, not an event id, so these handlers read it as text rather
    // than through eventIdOf.
    add(M::Put, u"huixiao/invitations/{id}"_s, updateInvitation,
        {u"huixiao.invite"_s, u"huixiao.checkin"_s});
    add(M::Delete, u"huixiao/invitations/{id}"_s, deleteInvitation,
        {u"huixiao.invitation.delete"_s});
    // Either huixiao.view or huixiao.stats is enough to read the statistics.
    add(M::Get, u"huixiao/events/{id}/stats"_s, stats, {u"huixiao.view"_s, u"huixiao.stats"_s});
}

}  // namespace xianyue::service
