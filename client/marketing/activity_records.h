#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Marketing events as the pages read them: the event and its status, invitations, check-in
// groups, the route rows of the event form, and the texts and files built from them.
namespace xianyue::marketing::activity {

// --- events

// upcoming, ongoing or ended from `event_status_code`, else `status`.
QString normalisedStatus(const QJsonObject& event);
QString statusLabel(const QString& status);
// The tag tone: warn (upcoming), info (ongoing), success (ended).
QString statusTone(const QString& status);

// The event as the list keeps it: `id` (= event_id as text), `title`, `subtitle`,
// `participation_count` and the normalised `status` added.
QJsonObject listRow(const QJsonObject& event);
// The text the keyword filter searches: id, title, name, location and owner.
QString searchText(const QJsonObject& row);
// start " 至 " end, the one day present, or "-".
QString dateRangeText(const QJsonObject& row);

// A product's adult price: adult_price, price_adult, amount, else 0.
double adultPrice(const QJsonObject& product);
QString productId(const QJsonObject& product);
QString productName(const QJsonObject& product);

// "YYYY-MM-DD" → "YYYY-MM-DDT00:00:00+08:00" as the service takes days.
QString serviceDay(const QString& day);

// "¥" with zh-CN grouping and exactly two decimals; negative amounts show as 0.
QString moneyText(double yuan);

// --- invitations

struct Invitation {
    QString invitationId;
    QString customerId;
    QString customerName;
    QString customerPhone;
    QString staffId;
    QString staffName;
    QString invitationTime;
    QString attendanceDate;
    QString attendancePeriod;  // morning | afternoon; empty when not given
    QString checkinStatus;     // checked_in | pending
    QString checkinAt;
    QString inviteType;  // temporary | normal
    QString remark;
    QString signedOrderId;
    double orderAmount = 0;

    bool checkedIn() const { return checkinStatus == u"checked_in"; }
    bool temporary() const { return inviteType == u"temporary"; }
};

Invitation readInvitation(const QJsonObject& record);
QString periodLabel(const QString& period);
// "参加时段" cell: "未填写" without day, "未设置时段" without period, else 上午/下午.
QString periodCellText(const Invitation& invitation);
// Rows not yet checked in first; otherwise the service's order.
QList<Invitation> pendingFirst(QList<Invitation> rows);

// Local "YYYY-MM-DD HH:mm"; an unparsable text shows its first 16 characters with "T" as a
// blank; empty "—".
QString exportTime(const QString& text);

// --- check-in groups

struct CheckInGroup {
    QString day;     // empty: no planned day
    QString period;  // morning | afternoon | empty
    QString heading;
    QList<Invitation> rows;
};

// Groups by planned day and period: days in order (no day last), morning, afternoon, unset;
// the heading counts days among the distinct days ("第1天 2026-07-10 上午 · 已签到 3 人").
QList<CheckInGroup> groupCheckIns(const QList<Invitation>& checkedIn);

// --- reading every page

// Whether reading pages stops after page `pageNumber` (1-based) gave `rowsOnPage` rows, with
// `gathered` rows so far and the service's `total` (negative: not given).
bool lastPageReached(int pageNumber, qsizetype rowsOnPage, int perPage, qsizetype gathered,
                     qint64 total, int maxPages = 1000);

// --- the event form's route rows

struct ProductRow {
    QString productId;
    QString price;  // as typed
};

struct ActivityProduct {
    QString productId;
    double price = 0;
    int sort = 0;
};

// Rows with neither route nor price are dropped; a route not in `known` or a missing,
// non-numeric or negative price gives nothing (the form then says what to fix).
std::optional<QList<ActivityProduct>> checkProductRows(const QList<ProductRow>& rows,
                                                       const QSet<QString>& known);

// How the saved routes become the wanted ones without ever leaving the event bare: add the new
// routes, re-add the changed ones (delete, then add, one at a time), and delete the removed ones
// last.
struct RouteSavePlan {
    QList<ActivityProduct> added;
    QList<ActivityProduct> changed;
    QStringList removed;
};
RouteSavePlan planRouteSave(const QList<ActivityProduct>& saved,
                            const QList<ActivityProduct>& wanted);

// --- files

// `\ / : * ? " < > |` become "_".
QString cleanFileName(const QString& name);

// The invitation export rows (header first), numbered from 1.
QList<QList<QString>> invitationExportRows(const QList<Invitation>& rows);
// The check-in group export rows (header first).
QList<QList<QString>> checkInExportRows(const CheckInGroup& group, const QSet<QString>& signedIds);

// The customer ids that may go to the service as `excluded_customer_ids`: only while the joined
// list keeps the query under about 4,000 characters; beyond that the picker marks invited rows
// itself.
inline constexpr int kExcludedIdsQueryLimit = 4000;
bool fitsExcludedIdsQuery(const QStringList& ids);

}  // namespace xianyue::marketing::activity
