#pragma once

// Yearly leave quotas per employee and leave type, the users a quota can be given to, and the
// rules of the quota list and form.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace xianyue::core {
struct CurrentUser;
}

namespace xianyue::office {

// "年假", "病假", "事假", "产假", "其他"; an unknown type reads "其他假期".
QString leaveTypeLabel(const QString& type);
QStringList leaveTypeCodes();

struct LeaveQuota {
    QString id;
    QString userId;
    QString userName;
    int year = 0;
    QString type;
    double totalDays = 0;
    double usedDays = 0;
    double reservedDays = 0;
    double remainingDays = 0;

    // Days taken or held by leave requests keep a quota from being deleted.
    bool isDeletable() const { return usedDays <= 0 && reservedDays <= 0; }
};
// `ownName` names the signed-in user's own rows (the service may leave the name out there).
std::optional<LeaveQuota> leaveQuotaFromService(const QJsonObject& object, const QString& ownId,
                                                const QString& ownName);

struct QuotaUser {
    QString id;
    QString name;
};
std::optional<QuotaUser> quotaUserFromService(const QJsonObject& object);

// Administrators: the root account or the admin role.
bool isLeaveAdministrator(const core::CurrentUser& user);

// The quota list's filters and page as `GET leave-quotas` is asked for them.
struct LeaveQuotaQuery {
    int page = 1;
    int perPage = 20;
    int year = 0;
    QString type;    // empty or "all": every type
    QString userId;  // empty: everyone (administrators on the all tab)

    QList<std::pair<QString, QString>> items() const;
};
// Whose quotas a list shows: the signed-in user on the my tab and for non-administrators, else
// the chosen employee (none: everyone).
QString quotaListUserId(const QString& tab, bool administrator, const QString& ownId,
                        const QString& chosenId);

// What the quota form holds, in one of its modes: create, edit, batch, generate.
struct LeaveQuotaDraft {
    QString mode = QStringLiteral("create");
    QList<QuotaUser> users;
    int year = 0;
    QString type = QStringLiteral("annual");
    double totalDays = 10;
    // The edited quota's days held by leave requests.
    double usedDays = 0;
    double reservedDays = 0;
    QString quotaId;

    QJsonObject toJson() const;
    static LeaveQuotaDraft fromJson(const QJsonObject& object);
};
QString leaveQuotaFormTitle(const QString& mode);
// The first refusal of a draft about to be saved, or nothing.
std::optional<QString> leaveQuotaDraftRefusal(const LeaveQuotaDraft& draft);

}  // namespace xianyue::office
