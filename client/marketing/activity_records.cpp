/*
 * Turns the marketing service's event, product and invitation JSON into the values the pages show
 * and export, and checks the event form's route rows. Readers try several alternative keys through
 * core::json and fold unknown codes into a fixed default. Invitations from readInvitation feed
 * pendingFirst, groupCheckIns and the two export table builders, which share periodLabel and
 * exportTime. checkProductRows turns typed route rows into products, and planRouteSave compares
 * those with the saved ones.
 */
#include "client/marketing/activity_records.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::marketing::activity {
namespace {

namespace json = core::json;

// Ranks morning 0, afternoon 1 and anything else 2, so within one day an unset period sorts after
// both.
int periodRank(const QString& period) {
    if (period == u"morning")
        return 0;
    if (period == u"afternoon")
        return 1;
    return 2;
}

}  // namespace

// The code is trimmed and lowercased before matching, so " Running " counts as ongoing. Any code
// in neither list, including an empty one, counts as ended.
QString normalisedStatus(const QJsonObject& event) {
    const QString code =
        json::firstText(event, {u"event_status_code", u"status"}).trimmed().toLower();
    static const QStringList upcoming{u"upcoming"_s, u"prepare"_s, u"preparing"_s, u"即将开始"_s,
                                      u"筹备中"_s};
    static const QStringList ongoing{u"ongoing"_s, u"running"_s, u"进行中"_s};
    if (upcoming.contains(code))
        return u"upcoming"_s;
    if (ongoing.contains(code))
        return u"ongoing"_s;
    return u"ended"_s;
}

QString statusLabel(const QString& status) {
    if (status == u"upcoming")
        return u"即将开始"_s;
    if (status == u"ongoing")
        return u"进行中"_s;
    return u"已结束"_s;
}

QString statusTone(const QString& status) {
    if (status == u"upcoming")
        return u"warn"_s;
    if (status == u"ongoing")
        return u"info"_s;
    return u"success"_s;
}

QJsonObject listRow(const QJsonObject& event) {
    // Starts from a full copy so every service field stays available to the list, and only the
    // derived keys are added or overwritten.
    QJsonObject row = event;
    const QString id = json::firstText(event, {u"event_id", u"id"});
    // The same id text goes under both `id` and `event_id`, so either key reads the same value.
    row.insert(u"id"_s, id);
    row.insert(u"event_id"_s, id);
    const QString name = json::firstText(event, {u"name"});
    row.insert(u"title"_s, name.isEmpty() ? u"未命名活动"_s : name);
    row.insert(u"subtitle"_s, json::firstText(event, {u"description"}));
    row.insert(
        u"participation_count"_s,
        json::firstNumber(event, {u"participant_count", u"participation_count"}).value_or(0));
    row.insert(u"expected_attendees"_s,
               json::firstNumber(event, {u"expected_attendees"}).value_or(0));
    row.insert(u"status"_s, normalisedStatus(event));
    return row;
}

QString searchText(const QJsonObject& row) {
    QStringList parts;
    for (const QStringView key : {u"id", u"title", u"name", u"location", u"organizer_name"})
        parts.append(json::firstText(row, {key}));
    return parts.join(u' ');
}

QString dateRangeText(const QJsonObject& row) {
    // left(10) cuts an ISO date-time to its day part, so "YYYY-MM-DDThh:mm" shows only
    // "YYYY-MM-DD".
    const QString start = json::firstText(row, {u"start_date"}).left(10);
    const QString end = json::firstText(row, {u"end_date"}).left(10);
    if (!start.isEmpty() && !end.isEmpty())
        return start + u" 至 "_s + end;
    if (!start.isEmpty())
        return start;
    if (!end.isEmpty())
        return end;
    return u"-"_s;
}

double adultPrice(const QJsonObject& product) {
    return json::firstNumber(product, {u"adult_price", u"price_adult", u"amount"}).value_or(0);
}

QString productId(const QJsonObject& product) {
    return json::firstText(product, {u"product_id", u"id"});
}

QString productName(const QJsonObject& product) {
    return json::firstText(product, {u"product_name", u"name", u"title"});
}

QString serviceDay(const QString& day) {
    // Only the first ten characters are kept, and the day is sent as midnight at the fixed +08:00
    // offset.
    return day.left(10) + u"T00:00:00+08:00"_s;
}

QString moneyText(double yuan) {
    // An amount fenFromYuan cannot convert counts as 0, and a negative amount is clamped to 0
    // before formatting.
    const core::Fen fen = core::fenFromYuan(yuan).value_or(0);
    return core::formatYuan(std::max<core::Fen>(0, fen), core::Decimals::Two);
}

Invitation readInvitation(const QJsonObject& record) {
    Invitation invitation;
    invitation.invitationId = json::firstText(record, {u"invitation_id", u"id"});
    invitation.customerId = json::firstText(record, {u"customer_id"});
    invitation.customerName = json::firstText(record, {u"customer_name"}, u"未命名客户"_s);
    invitation.customerPhone = json::firstText(record, {u"customer_phone", u"phone"});
    invitation.staffId = json::firstText(record, {u"staff_id"});
    invitation.staffName = json::firstText(record, {u"staff_name"}, u"当前负责人"_s);
    invitation.invitationTime = json::firstText(record, {u"invitation_time", u"created_at"});
    invitation.attendanceDate = json::firstText(record, {u"attendance_date"}).left(10);
    // An absent period stays empty, but any period text other than "afternoon" becomes morning.
    const QString period = json::firstText(record, {u"attendance_period"});
    if (!period.isEmpty())
        invitation.attendancePeriod = period == u"afternoon" ? u"afternoon"_s : u"morning"_s;
    // Any check-in status other than "checked_in" counts as pending, and below any invite type
    // other than "temporary" counts as normal.
    invitation.checkinStatus = json::firstText(record, {u"checkin_status"}) == u"checked_in"
                                   ? u"checked_in"_s
                                   : u"pending"_s;
    invitation.checkinAt = json::firstText(record, {u"checkin_at"});
    invitation.inviteType =
        json::firstText(record, {u"invite_type"}) == u"temporary" ? u"temporary"_s : u"normal"_s;
    invitation.remark = json::firstText(record, {u"remark"});
    invitation.signedOrderId = json::firstText(record, {u"signed_order_id"});
    invitation.orderAmount = json::firstNumber(record, {u"order_amount"}).value_or(0);
    return invitation;
}

QString periodLabel(const QString& period) {
    if (period == u"morning")
        return u"上午"_s;
    if (period == u"afternoon")
        return u"下午"_s;
    return u"未设置时段"_s;
}

QString periodCellText(const Invitation& invitation) {
    // Only when both day and period are empty is the cell "未填写". A day without a period falls
    // through to periodLabel's "未设置时段".
    if (invitation.attendanceDate.isEmpty() && invitation.attendancePeriod.isEmpty())
        return u"未填写"_s;
    return periodLabel(invitation.attendancePeriod);
}

QList<Invitation> pendingFirst(QList<Invitation> rows) {
    // stable_partition keeps the service's order within the pending rows and within the checked-in
    // rows. The list is taken by value, so the caller's copy is not reordered.
    std::stable_partition(rows.begin(), rows.end(),
                          [](const Invitation& row) { return !row.checkedIn(); });
    return rows;
}

QString exportTime(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return u"—"_s;
    // Tries ISO with milliseconds first and then plain ISO. A text neither accepts keeps its first
    // 16 characters with T as a blank.
    QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!moment.isValid())
        return trimmed.left(16).replace(u'T', u' ');
    // Texts carrying an offset or Z are converted to local time, so "…T01:30:00Z" shows 09:30 on a
    // UTC+8 machine.
    if (moment.timeSpec() != Qt::LocalTime || trimmed.contains(u'+') || trimmed.endsWith(u'Z'))
        moment = moment.toLocalTime();
    return moment.toString(u"yyyy-MM-dd HH:mm"_s);
}

QList<CheckInGroup> groupCheckIns(const QList<Invitation>& checkedIn) {
    QList<CheckInGroup> groups;
    for (const Invitation& row : checkedIn) {
        // Each row looks for its group by linear search, so groups are first created in the order
        // their day and period first appear.
        auto found = std::find_if(groups.begin(), groups.end(), [&row](const CheckInGroup& g) {
            return g.day == row.attendanceDate && g.period == row.attendancePeriod;
        });
        if (found == groups.end()) {
            groups.append({row.attendanceDate, row.attendancePeriod, {}, {}});
            found = groups.end() - 1;
        }
        found->rows.append(row);
    }
    // Sorts days with a value before empty ones and then by string order, which for YYYY-MM-DD
    // text is date order. Within a day, periods go morning, afternoon, then unset.
    std::sort(groups.begin(), groups.end(), [](const CheckInGroup& a, const CheckInGroup& b) {
        if (a.day.isEmpty() != b.day.isEmpty())
            return b.day.isEmpty();
        if (a.day != b.day)
            return a.day < b.day;
        return periodRank(a.period) < periodRank(b.period);
    });
    // Day numbers count distinct days in sorted order, so two periods of one day share a number.
    // For example, groups for day A morning, day A afternoon and day B give 第1天, 第1天, 第2天.
    QStringList days;
    for (const CheckInGroup& group : std::as_const(groups)) {
        if (!group.day.isEmpty() && !days.contains(group.day))
            days.append(group.day);
    }
    for (CheckInGroup& group : groups) {
        const QString dayPart =
            group.day.isEmpty() ? u"未设置参加日期"_s
                                : u"第%1天 %2"_s.arg(days.indexOf(group.day) + 1).arg(group.day);
        group.heading = dayPart + u" "_s + periodLabel(group.period) + u" · 已签到 "_s +
                        QString::number(group.rows.size()) + u" 人"_s;
    }
    return groups;
}

bool lastPageReached(int pageNumber, qsizetype rowsOnPage, int perPage, qsizetype gathered,
                     qint64 total, int maxPages) {
    // Stops on an empty or short page, on reaching a known total, or at the page cap. With perPage
    // 50, a full page that brings gathered to 150 stops when total is 150, but continues when
    // total is -1.
    if (rowsOnPage <= 0 || rowsOnPage < perPage)
        return true;
    if (total >= 0 && gathered >= total)
        return true;
    return pageNumber >= maxPages;
}

std::optional<QList<ActivityProduct>> checkProductRows(const QList<ProductRow>& rows,
                                                       const QSet<QString>& known) {
    QList<ActivityProduct> products;
    for (const ProductRow& row : rows) {
        const QString price = row.price.trimmed();
        // A row with neither a route nor a price is skipped. Any other incomplete or invalid row
        // fails the whole list.
        if (row.productId.isEmpty() && price.isEmpty())
            continue;
        if (row.productId.isEmpty() || !known.contains(row.productId) || price.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double value = price.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0)
            return std::nullopt;
        // The sort is the index among kept rows, so blank rows leave no gaps: rows A, blank, B
        // give sorts 0 and 1.
        products.append({row.productId, core::roundYuan(value), int(products.size())});
    }
    return products;
}

RouteSavePlan planRouteSave(const QList<ActivityProduct>& saved,
                            const QList<ActivityProduct>& wanted) {
    RouteSavePlan plan;
    for (const ActivityProduct& want : wanted) {
        // Routes are matched by productId. Prices are compared in fen, so differences below one
        // fen do not count as a change, and a moved sort position does.
        const auto found = std::find_if(saved.begin(), saved.end(), [&](const ActivityProduct& s) {
            return s.productId == want.productId;
        });
        if (found == saved.end())
            plan.added.append(want);
        else if (core::fenFromYuan(found->price) != core::fenFromYuan(want.price) ||
                 found->sort != want.sort)
            plan.changed.append(want);
    }
    // A saved route absent from the wanted list is removed by id.
    for (const ActivityProduct& old : saved) {
        const bool kept = std::any_of(wanted.begin(), wanted.end(), [&](const ActivityProduct& w) {
            return w.productId == old.productId;
        });
        if (!kept)
            plan.removed.append(old.productId);
    }
    return plan;
}

QString cleanFileName(const QString& name) {
    QString cleaned = name;
    for (const QChar c : u"\\/:*?\"<>|")
        cleaned.replace(c, u'_');
    return cleaned;
}

QList<QList<QString>> invitationExportRows(const QList<Invitation>& rows) {
    QList<QList<QString>> table{{u"序号"_s, u"邀请人"_s, u"被邀约客户"_s, u"联系电话"_s,
                                 u"邀约时间"_s, u"计划参加时间"_s, u"签到时间"_s, u"签到状态"_s,
                                 u"备注"_s}};
    // Rows are reordered pending first before numbering, so the 序号 column follows the exported
    // order.
    const QList<Invitation> ordered = pendingFirst(rows);
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const Invitation& row = ordered.at(i);
        QString planned;
        if (row.attendanceDate.isEmpty() && row.attendancePeriod.isEmpty())
            planned = u"未填写"_s;
        else
            planned = (row.attendanceDate + u" "_s + periodLabel(row.attendancePeriod)).trimmed();
        const auto orDash = [](const QString& text) {
            return text.trimmed().isEmpty() ? u"—"_s : text;
        };
        table.append({QString::number(i + 1), orDash(row.staffName),
                      row.customerName.isEmpty() ? u"未命名客户"_s : row.customerName,
                      orDash(row.customerPhone), exportTime(row.invitationTime), planned,
                      exportTime(row.checkinAt), row.checkedIn() ? u"已签到"_s : u"未签到"_s,
                      orDash(row.remark)});
    }
    return table;
}

QList<QList<QString>> checkInExportRows(const CheckInGroup& group, const QSet<QString>& signedIds) {
    QList<QList<QString>> table{{u"客户姓名"_s, u"联系电话"_s, u"邀请人"_s, u"参加日期"_s,
                                 u"参加时段"_s, u"签到时间"_s, u"签单状态"_s}};
    for (const Invitation& row : group.rows) {
        // A row counts as signed only with a non-empty customer id found in signedIds.
        const bool signedUp = !row.customerId.isEmpty() && signedIds.contains(row.customerId);
        table.append({row.customerName, row.customerPhone.isEmpty() ? u"—"_s : row.customerPhone,
                      row.staffName, row.attendanceDate.isEmpty() ? u"—"_s : row.attendanceDate,
                      periodLabel(row.attendancePeriod), exportTime(row.checkinAt),
                      signedUp ? u"已签约"_s : u"未签约"_s});
    }
    return table;
}

bool fitsExcludedIdsQuery(const QStringList& ids) {
    // "excluded_customer_ids=" plus the percent-encoded commas (three characters each).
    qsizetype length = 22;
    for (const QString& id : ids)
        length += id.size() + 3;
    // The comparison is strict, so an estimate of exactly the limit does not fit.
    return length < kExcludedIdsQueryLimit;
}

}  // namespace xianyue::marketing::activity
