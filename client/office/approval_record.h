#pragma once

// Approval requests and approval types as the client shows them, read from the service's
// records, and the rules the approvals page, its forms and its export share.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace xianyue::office {

struct ApprovalAttachment {
    QString name;
    qint64 size = 0;
    QString url;  // where the uploaded file lies; empty for files recorded by name only
};

struct ApprovalHistoryEntry {
    QString id;
    QString actor;
    QString action;
    QString time;  // display text
    QString remark;
};

// One approval request, normalised.
struct ApprovalRecord {
    QString id;
    QString requestNo;  // "-" when the service gave none
    QString title;
    QString typeId;
    QString typeName;
    QString typeCode;  // `type_code` when the service names it
    QString applicant;
    QString approver;
    QString department;
    std::optional<double> amount;     // only when above 0
    std::optional<double> leaveDays;  // only when above 0
    QString status;                   // pending, approved, rejected, cancelled
    QString description;
    QString createdAt;  // display texts
    QString updatedAt;
    QString remark;
    QList<ApprovalAttachment> attachments;
    QList<ApprovalHistoryEntry> history;  // the service's, else the synthetic steps
    QJsonObject raw;                      // what the service sent, for a window's payload

    bool isPending() const { return status == QStringLiteral("pending"); }
};

// Nothing for a request without an id. `content` and lists may come as JSON texts.
std::optional<ApprovalRecord> approvalFromService(const QJsonObject& object);
QList<ApprovalRecord> approvalsFromService(const QJsonValue& list);

// "YYYY-MM-DD HH:mm" in Asia/Shanghai; an unreadable time with "T" made a blank and fraction and
// zone cut off; "-" for empty.
QString approvalTimeText(const QString& value);

// Inclusive days from start to end ("YYYY-MM-DD"); 0 when either is missing or the end lies
// before the start.
int inclusiveLeaveDays(const QString& start, const QString& end);

QString approvalStatusLabel(const QString& status);
QString approvalStatusTone(const QString& status);

// "￥1234.5" with up to two decimals.
QString approvalAmountText(double amount);
// The list's 申请金额 cell: the amount, else "{days} 天", else "-".
QString approvalAmountCell(const ApprovalRecord& record);
// The export's 申请金额/天数 cell: the amount when positive, else the days (or "-") + " 天".
QString approvalExportAmountCell(const ApprovalRecord& record);

// A type of request the enterprise uses.
struct ApprovalType {
    QString id;
    QString name;
    QString code;
    double sort = 0;
    bool enabled = true;
    bool system = false;

    bool isLeave() const { return code == QStringLiteral("leave"); }
    QJsonObject toJson() const;
};

std::optional<ApprovalType> approvalTypeFromService(const QJsonObject& object);
QList<ApprovalType> approvalTypesFromService(const QJsonValue& list);
// The types the create form offers: the enabled ones, by ascending sort.
QList<ApprovalType> offeredApprovalTypes(const QList<ApprovalType>& types);
// The sort a new type starts with: the largest existing sort (at least 0) + 10.
double nextApprovalTypeSort(const QList<ApprovalType>& types);
// The code as it is saved: trimmed and lower-cased.
QString normalisedApprovalTypeCode(const QString& code);
// The warning of a type form about to be saved, or nothing.
std::optional<QString> approvalTypeRefusal(const QString& name, const QString& code);

// The list's filters and page as `GET approval-requests` is asked for them.
struct ApprovalListQuery {
    int page = 1;
    int perPage = 10;
    QString tab = QStringLiteral("all");  // all, pending (待我审批), approved
    QString keyword;
    QString typeId;
    QString status;

    // With paging false: the filters only (the export).
    QList<std::pair<QString, QString>> items(bool paging = true) const;
};

struct ApprovalStatistics {
    qint64 pending = 0;
    qint64 approved = 0;
    qint64 rejected = 0;
};
ApprovalStatistics approvalStatisticsFromService(const QJsonObject& object);

// Whether a request counts toward the reimbursement card: neither rejected nor cancelled, and a
// reimbursement type by code (`reimbursement`, `expense`) or by a name containing "报销".
bool countsAsReimbursement(const ApprovalRecord& record);
double reimbursementSum(const QList<ApprovalRecord>& records);
// "￥{sum ÷ 10,000, one decimal}万".
QString reimbursementCardText(double sum);

// What the create form holds.
struct ApprovalDraft {
    QString typeId;
    QString title;
    QString applicant;
    QString department;
    QString approver;
    QString description;
    QString amount;  // as typed
    QString leaveType = QStringLiteral("年假");
    QString startDate;
    QString endDate;
    QString handover;
    QString contactPhone;
    QList<ApprovalAttachment> attachments;

    // The relay's values: every member a text, the attachments as a JSON text.
    QJsonObject toValues() const;
    static ApprovalDraft fromValues(const QJsonObject& values);
};

// The first refusal of a draft about to be sent, in the form's order, or nothing.
std::optional<QString> approvalDraftRefusal(const ApprovalDraft& draft, bool leaveType);
// The body of `POST approval-requests`.
QJsonObject approvalCreateBody(const ApprovalDraft& draft, bool leaveType,
                               const QString& applicantId);

// The CSV rows of the export, the header first.
QList<QList<QJsonValue>> approvalExportRows(const QList<ApprovalRecord>& records);

}  // namespace xianyue::office
