#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace xianyue::finance::setup {

// One receiving account as the service returns it. The number never comes back in the clear.
struct ReceivingAccount {
    QString id;
    QString alias;
    QString bankName;
    QString holder;
    QString maskedNumber;
    std::optional<double> bookBalance;
    std::optional<double> lastDifference;  // absent when there is none
    QString status;
    std::optional<double> openingBalance;
    QString openingDate;
    QString openingRemark;
    QString remark;
    QString updatedAt;
};

ReceivingAccount receivingAccountFromJson(const QJsonObject& object);

struct BalanceOverview {
    double bookBalance = 0;
    double confirmedInflow = 0;
    double confirmedOutflow = 0;
    qint64 unassignedRecords = 0;
};

BalanceOverview balanceOverviewFromJson(const QJsonObject& object);

// "启用" / "已停用" / "已归档", the value itself for others, "-" when empty.
QString accountStatusLabel(const QString& status);
// "success", "warn", "info" (grey) or empty.
QString accountStatusTone(const QString& status);

// The status actions: what the row offers, their labels and the endpoint suffix.
enum class AccountStatusAction { Activate, Suspend, Archive };
QString statusActionLabel(AccountStatusAction action);  // "启用", "停用", "归档"
QString statusActionPath(AccountStatusAction action);   // "activate", "suspend", "archive"
// The row action keys for an account: "balance", then with the manage right "edit" and the
// status changes that apply ("activate" unless active, "suspend" only when active, "archive"
// unless archived).
QStringList accountRowActions(const ReceivingAccount& account, bool mayManage);

inline constexpr int kMaxStatusReasonLength = 200;
// The refusal of a status reason, or nothing when it may be sent.
std::optional<QString> statusReasonRefusal(const QString& reason);

// Money as the page shows it: grouped, two decimals, no sign ("12,800.50"); "-" when absent.
QString accountMoneyText(std::optional<double> yuan);

// The balance box's lines, one per figure.
QString balanceOverviewText(const BalanceOverview& overview);

// What the form's values become: a request body, or the refusal to show.
struct AccountSaveRequest {
    QJsonObject body;
    std::optional<QString> refusal;
};
AccountSaveRequest accountCreateRequest(const QJsonObject& values);
// Editing sends the profile only: never the number nor the opening balance.
AccountSaveRequest accountUpdateRequest(const QJsonObject& values);

}  // namespace xianyue::finance::setup
