#pragma once

// What the office endpoints share: their collections, who is calling, and how leave requests
// count against leave quotas.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace xianyue::service {

class ServiceContext;
struct ApiRequest;
struct Caller;

namespace office {

inline QString approvalTypesCollection() {
    return QStringLiteral("approval_types");
}
inline QString approvalRequestsCollection() {
    return QStringLiteral("approval_requests");
}
inline QString leaveQuotasCollection() {
    return QStringLiteral("leave_quotas");
}
inline QString workReportsCollection() {
    return QStringLiteral("work_reports");
}

// A root user or one of the admin role.
bool isAdministrator(const Caller& caller);
// The caller's real name, else the user name.
QString callerName(const ServiceContext& ctx, const Caller& caller);
QString userName(const ServiceContext& ctx, const QString& userId);

// The quota type a leave request's kind ("年假", "病假", ...) draws on.
QString quotaTypeOfLeave(const QString& leaveKind);

// The days approved and still pending leave requests take from one user's quota of a year and
// type.
struct LeaveUse {
    double used = 0;
    double reserved = 0;
};
LeaveUse leaveUse(const ServiceContext& ctx, const QString& userId, int year, const QString& type);

}  // namespace office
}  // namespace xianyue::service
