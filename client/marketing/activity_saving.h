#pragma once

#include "client/marketing/activity_records.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::marketing {
class MarketingStore;
}

// Writing an event with its routes: what both the window form (routes on create only) and the
// page form (routes replaced) send.
namespace xianyue::marketing::activity {

struct ActivityFields {
    QString name;
    QString location;
    QString startDate;  // "YYYY-MM-DD"
    QString endDate;
    QString description;
};

// The body of POST/PUT huixiao/events; the organiser goes with a new event only, so an edit
// never hands the event to whoever saved it last.
QJsonObject activityBody(const ActivityFields& fields, const QString& organizerUserId,
                         bool creating);

// The outcome of bringing the saved routes to the wanted ones.
struct RouteSaveOutcome {
    bool complete = true;
    QString failure;            // the service's message of the step that failed
    QStringList notSavedNames;  // product ids (or names, when known) that were not saved
};

// Follows planRouteSave one step at a time and stops at the first failure, so a failed add
// never costs the routes that were already there.
QCoro::Task<RouteSaveOutcome> saveRoutes(MarketingStore& store, QString activityId,
                                         QList<ActivityProduct> saved,
                                         QList<ActivityProduct> wanted);

// The products of an event from GET .../products, ordered by sort.
QList<ActivityProduct> readActivityProducts(const QList<QJsonObject>& rows);

}  // namespace xianyue::marketing::activity
