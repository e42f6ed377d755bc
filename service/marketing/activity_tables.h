#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace xianyue::service {
class Database;
}

// The marketing events ("huixiao" events), their routes with the event price, and the
// invitations with their check-ins, in tables of their own: one event may hold tens of
// thousands of invitations, which the list pages and filters read through indexes.
namespace xianyue::service::marketing {

void ensureActivityTables(const Database& database);

QStringList invitationColumns();
// The invitation as the service answers it.
QJsonObject invitationFromRow(const QList<QVariant>& values);
QString invitationSelect();

// upcoming, ongoing or ended for the event's days against the service's day.
QString eventStatus(const QString& startDate, const QString& endDate, const QString& today);

// The service's day (UTC+8) as "YYYY-MM-DD".
QString serviceToday();

}  // namespace xianyue::service::marketing
