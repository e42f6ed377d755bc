/*
 * Holds the storage for marketing events: the schema of the event, event-route and invitation
 * tables, the one column order used to write and read invitations, and the date rules behind an
 * event's status. ensureActivityTables must run before any read or write. invitationColumns,
 * invitationSelect and invitationFromRow depend on the same column order, so a column added in one
 * place must be added in all three and in the table definition. All dates are ISO text, and the
 * service's day is taken in UTC+8.
 */
#include "service/marketing/activity_tables.h"

#include "service/storage/database.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace xianyue::service::marketing {

namespace {

// Every statement uses IF NOT EXISTS, so running them again on an existing database changes
// nothing. The event-route primary key lets a route appear only once per event. The indexes serve
// the per-event list, newest invitation first, and counts by check-in status.
const QStringList kStatements = {
    u"CREATE TABLE IF NOT EXISTS huixiao_events ("
    "event_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "name TEXT NOT NULL,"
    "description TEXT NOT NULL DEFAULT '',"
    "start_date TEXT NOT NULL,"
    "end_date TEXT NOT NULL,"
    "location TEXT NOT NULL DEFAULT '',"
    "expected_attendees INTEGER NOT NULL DEFAULT 0,"
    "organizer_user_id TEXT NOT NULL DEFAULT '',"
    "organizer_name TEXT NOT NULL DEFAULT '',"
    "created_at TEXT NOT NULL,"
    "updated_at TEXT NOT NULL)"_s,
    u"CREATE TABLE IF NOT EXISTS huixiao_event_products ("
    "event_id INTEGER NOT NULL REFERENCES huixiao_events (event_id) ON DELETE CASCADE,"
    "product_id TEXT NOT NULL,"
    "price REAL NOT NULL,"
    "sort INTEGER NOT NULL,"
    "PRIMARY KEY (event_id, product_id))"_s,
    u"CREATE TABLE IF NOT EXISTS huixiao_invitations ("
    "invitation_id TEXT PRIMARY KEY,"
    "event_id INTEGER NOT NULL REFERENCES huixiao_events (event_id) ON DELETE CASCADE,"
    "customer_id TEXT NOT NULL,"
    "customer_name TEXT NOT NULL,"
    "customer_phone TEXT NOT NULL,"
    "staff_id TEXT NOT NULL,"
    "staff_name TEXT NOT NULL,"
    "store_id TEXT NOT NULL,"
    "invitation_time TEXT NOT NULL,"
    "attendance_date TEXT NOT NULL,"
    "attendance_period TEXT NOT NULL,"
    "checkin_status TEXT NOT NULL,"
    "checkin_at TEXT NOT NULL,"
    "invite_type TEXT NOT NULL,"
    "remark TEXT NOT NULL)"_s,
    u"CREATE INDEX IF NOT EXISTS huixiao_invitations_by_event ON huixiao_invitations "
    "(event_id, invitation_time DESC, invitation_id)"_s,
    u"CREATE INDEX IF NOT EXISTS huixiao_invitations_by_status ON huixiao_invitations "
    "(event_id, checkin_status)"_s,
};

}  // namespace

void ensureActivityTables(const Database& database) {
    for (const QString& statement : kStatements)
        database.run(statement);
}

QStringList invitationColumns() {
    return {u"invitation_id"_s,   u"event_id"_s,          u"customer_id"_s,
            u"customer_name"_s,   u"customer_phone"_s,    u"staff_id"_s,
            u"staff_name"_s,      u"store_id"_s,          u"invitation_time"_s,
            u"attendance_date"_s, u"attendance_period"_s, u"checkin_status"_s,
            u"checkin_at"_s,      u"invite_type"_s,       u"remark"_s};
}

QString invitationSelect() {
    return u"SELECT "_s + invitationColumns().join(u", "_s) + u" FROM huixiao_invitations "_s;
}

// Maps values by position in invitationColumns() and stops at the shorter list. event_id becomes a
// number and every other column text, and created_at repeats invitation_time.
QJsonObject invitationFromRow(const QList<QVariant>& values) {
    QJsonObject invitation;
    const QStringList columns = invitationColumns();
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        if (columns.at(i) == u"event_id")
            invitation.insert(columns.at(i), values.at(i).toLongLong());
        else
            invitation.insert(columns.at(i), values.at(i).toString());
    }
    invitation.insert(u"created_at"_s, invitation.value(u"invitation_time"_s));
    return invitation;
}

// ISO "YYYY-MM-DD" text compares in date order, so plain string comparison works. The end day
// itself still counts as ongoing. An empty start date never gives upcoming, and an empty end date
// never gives ended.
QString eventStatus(const QString& startDate, const QString& endDate, const QString& today) {
    if (!startDate.isEmpty() && today < startDate)
        return u"upcoming"_s;
    if (endDate.isEmpty() || today <= endDate)
        return u"ongoing"_s;
    return u"ended"_s;
}

QString serviceToday() {
    // Uses a fixed +8 hour offset rather than a named zone, so the day turns over at midnight
    // UTC+8.
    return QDateTime::currentDateTime()
        .toTimeZone(QTimeZone(8 * 3600))
        .date()
        .toString(Qt::ISODate);
}

}  // namespace xianyue::service::marketing
