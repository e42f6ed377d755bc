/*
 * Reads approval requests and approval types from service JSON into normalised records, giving
 * every display field a value or a placeholder. It also holds the rules the approvals page shares:
 * labels, tones, amount cells, list query items, statistics, the reimbursement card, and the
 * create form's checks and body. approvalFromService reads each field from the top level and then
 * from content, counts leave days from the dates, normalises the status and builds a history.
 * Drafts round-trip through toValues and fromValues, are checked by approvalDraftRefusal and are
 * sent as approvalCreateBody.
 */
#include "client/office/approval_record.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace json = core::json;

namespace {

// Keeps only values above 0, so zero and negative amounts or days count as absent.
std::optional<double> positive(std::optional<double> value) {
    if (value && *value > 0)
        return value;
    return std::nullopt;
}

QList<ApprovalAttachment> attachmentsFrom(const QJsonValue& value) {
    QList<ApprovalAttachment> attachments;
    for (const QJsonValue& entry : json::toArray(value)) {
        const QJsonObject object = json::toObject(entry);
        ApprovalAttachment attachment;
        attachment.url = json::firstText(object, {u"url", u"file_url"});
        // The name falls back to the url and then to a placeholder, so every attachment has a
        // label.
        attachment.name =
            json::firstText(object, {u"name", u"original_name", u"url"}, u"未命名附件"_s);
        // A missing or negative size becomes 0.
        attachment.size = std::max<qint64>(0, json::toInteger(object.value(u"size"_s)).value_or(0));
        attachments.append(attachment);
    }
    return attachments;
}

// The two steps shown when the service keeps no history: the submission and, once decided, the
// decision.
QList<ApprovalHistoryEntry> syntheticHistory(const ApprovalRecord& record,
                                             const QJsonObject& object) {
    // Placeholder names set by approvalFromService are replaced with generic role words in the
    // steps.
    const QString applicant = record.applicant == u"未命名申请人" ? u"申请人"_s : record.applicant;
    QList<ApprovalHistoryEntry> steps;
    steps.append({u"history-submit"_s, applicant, u"提交审批申请"_s, record.createdAt, {}});
    // A pending request shows only the submission step.
    if (record.isPending())
        return steps;
    const QString approver = record.approver == u"待分配" ? u"审批人"_s : record.approver;
    const QString decidedAt =
        approvalTimeText(json::firstText(object, {u"approved_at", u"updated_at"}));
    ApprovalHistoryEntry decision{u"history-decision"_s, approver, {}, decidedAt, record.remark};
    if (record.status == u"approved")
        decision.action = u"审批通过"_s;
    else if (record.status == u"rejected")
        decision.action = u"审批驳回"_s;
    else {
        // The status is normalised to the four known values, so this branch means cancelled: the
        // applicant withdrew the request and is named as the actor.
        decision.action = u"撤回审批"_s;
        decision.actor = applicant;
    }
    steps.append(decision);
    return steps;
}

QList<ApprovalHistoryEntry> historyFrom(const QJsonValue& value, const QString& applicant) {
    QList<ApprovalHistoryEntry> entries;
    const QJsonArray list = json::toArray(value);
    for (qsizetype index = 0; index < list.size(); ++index) {
        const QJsonObject object = json::toObject(list.at(index));
        ApprovalHistoryEntry entry;
        // An entry without an id gets one from its position, so the third becomes "history-2".
        entry.id = json::firstText(object, {u"id"}, u"history-"_s + QString::number(index));
        // An entry that names no actor is attributed to the applicant.
        entry.actor =
            json::firstText(object, {u"actor", u"operator_name", u"approver_name"}, applicant);
        entry.action = json::firstText(object, {u"action"}, u"审批流转"_s);
        entry.time = approvalTimeText(json::firstText(object, {u"time", u"created_at"}));
        entry.remark = json::firstText(object, {u"remark"});
        entries.append(entry);
    }
    return entries;
}

QString textOrDash(const QString& text) {
    return text.isEmpty() ? u"-"_s : text;
}

}  // namespace

QString approvalTimeText(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return u"-"_s;
    // A time the service parser reads is shown in Shanghai time to the minute. Any other text
    // keeps its content, with only the T, fraction and zone trimmed.
    if (core::parseServiceDateTime(trimmed))
        return core::formatShanghaiDateTime(trimmed, core::TimePrecision::Minutes);
    QString shown = trimmed;
    shown.replace(u'T', u' ');
    // The pattern removes a trailing fraction such as ".123" and a zone such as "Z" or "+08:00",
    // only at the end of the text.
    static const QRegularExpression tail(u"(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})?$"_s);
    shown.remove(tail);
    return shown;
}

int inclusiveLeaveDays(const QString& start, const QString& end) {
    const auto first = core::parseDayText(start.trimmed());
    const auto last = core::parseDayText(end.trimmed());
    // An unreadable end, or an end before the start, gives 0, which callers treat as no days.
    if (!first || !last || *last < *first)
        return 0;
    // daysTo counts the gap, so adding 1 makes the count inclusive: the same day gives 1, and an
    // end two days after the start gives 3.
    return static_cast<int>(first->daysTo(*last)) + 1;
}

std::optional<ApprovalRecord> approvalFromService(const QJsonObject& object) {
    ApprovalRecord record;
    record.id = json::firstText(object, {u"request_id", u"id"});
    // Without request_id or id there is no record; approvalsFromService skips such entries.
    if (record.id.isEmpty())
        return std::nullopt;
    record.raw = object;
    const QJsonObject content = json::toObject(object.value(u"content"_s));
    record.requestNo = textOrDash(json::firstText(object, {u"request_no"}));
    record.title = json::firstText(object, {u"title"}, u"未命名审批"_s);
    record.typeId = json::firstText(object, {u"type_id"});
    record.typeName = json::firstText(object, {u"type_name"}, u"审批"_s);
    record.typeCode = json::firstText(object, {u"type_code"}).toLower();
    record.applicant = json::firstText(object, {u"applicant_name"});
    // A top-level name wins. The content object is read only when the top level is empty, and the
    // placeholder comes last.
    if (record.applicant.isEmpty())
        record.applicant = json::firstText(content, {u"applicant_name"}, u"未命名申请人"_s);
    record.approver = json::firstText(object, {u"approver_name"});
    if (record.approver.isEmpty())
        record.approver = json::firstText(content, {u"approver_name"}, u"待分配"_s);
    record.department = json::firstText(content, {u"department"}, u"未分配部门"_s);
    record.amount = positive(json::firstNumber(object, {u"amount"}));
    // The top-level amount is used when positive; otherwise the content's amount keys are tried in
    // order.
    if (!record.amount)
        record.amount =
            positive(json::firstNumber(content, {u"amount", u"approval_amount", u"refund_amount"}));
    // An explicit positive leave_days wins. Otherwise days are counted from start_date and
    // end_date, and a count of 0 leaves leaveDays unset.
    if (const auto days = positive(json::firstNumber(content, {u"leave_days"})))
        record.leaveDays = days;
    else if (const int counted = inclusiveLeaveDays(json::firstText(content, {u"start_date"}),
                                                    json::firstText(content, {u"end_date"}));
             counted > 0)
        record.leaveDays = counted;
    static const QStringList known = {u"pending"_s, u"approved"_s, u"rejected"_s, u"cancelled"_s};
    const QString status = json::firstText(object, {u"status"}).toLower();
    // The comparison ignores case through toLower. Any unknown or missing status reads as pending,
    // so "Approved" becomes approved and "draft" becomes pending.
    record.status = known.contains(status) ? status : u"pending"_s;
    record.description = json::firstText(object, {u"description"});
    if (record.description.isEmpty())
        record.description = json::firstText(content, {u"description"}, u"-"_s);
    record.createdAt = approvalTimeText(json::firstText(object, {u"created_at"}));
    record.updatedAt = approvalTimeText(json::firstText(object, {u"updated_at"}));
    record.remark = json::firstText(object, {u"approval_remark", u"remark"});
    record.attachments = attachmentsFrom(object.value(u"attachments"_s));
    // History is built after the applicant, status, times and remark are set, because both history
    // paths read them.
    record.history = historyFrom(object.value(u"history"_s), record.applicant);
    if (record.history.isEmpty())
        record.history = syntheticHistory(record, object);
    return record;
}

QList<ApprovalRecord> approvalsFromService(const QJsonValue& list) {
    QList<ApprovalRecord> records;
    for (const QJsonValue& entry : json::toArray(list)) {
        if (auto record = approvalFromService(json::toObject(entry)))
            records.append(std::move(*record));
    }
    return records;
}

QString approvalStatusLabel(const QString& status) {
    if (status == u"approved")
        return u"已通过"_s;
    if (status == u"rejected")
        return u"已驳回"_s;
    if (status == u"cancelled")
        return u"已撤回"_s;
    return u"待审批"_s;
}

QString approvalStatusTone(const QString& status) {
    if (status == u"approved")
        return u"success"_s;
    if (status == u"rejected")
        return u"danger"_s;
    if (status == u"cancelled")
        return u"info"_s;
    return u"warn"_s;
}

QString approvalAmountText(double amount) {
    // The amount is rounded through core::roundYuan before printing, with no thousands grouping.
    return u"￥"_s + core::plainNumberText(core::roundYuan(amount));
}

QString approvalAmountCell(const ApprovalRecord& record) {
    if (record.amount)
        return approvalAmountText(*record.amount);
    if (record.leaveDays)
        return core::plainNumberText(*record.leaveDays) + u" 天"_s;
    return u"-"_s;
}

QString approvalExportAmountCell(const ApprovalRecord& record) {
    if (record.amount)
        return approvalAmountText(*record.amount);
    // Unlike the list cell, the export cell always ends in " 天" when there is no amount.
    return (record.leaveDays ? core::plainNumberText(*record.leaveDays) : u"-"_s) + u" 天"_s;
}

QJsonObject ApprovalType::toJson() const {
    return {{u"type_id"_s, id}, {u"name"_s, name},          {u"code"_s, code},
            {u"sort"_s, sort},  {u"is_enabled"_s, enabled}, {u"is_system"_s, system}};
}

std::optional<ApprovalType> approvalTypeFromService(const QJsonObject& object) {
    ApprovalType type;
    type.id = json::firstText(object, {u"type_id", u"id"});
    if (type.id.isEmpty())
        return std::nullopt;
    type.name = json::firstText(object, {u"name", u"type_name"}, u"未命名类型"_s);
    type.code = json::firstText(object, {u"code"}).toLower();
    type.sort = json::firstNumber(object, {u"sort"}).value_or(0);
    const auto enabled = json::toFlag(object.value(u"is_enabled"_s));
    const auto active = json::toFlag(object.value(u"is_active"_s));
    // A type is disabled only when is_enabled or is_active is present and reads false. Missing
    // flags leave it enabled, so is_active false on its own disables the type.
    type.enabled = !(enabled && !*enabled) && !(active && !*active);
    type.system = json::isSet(object.value(u"is_system"_s));
    return type;
}

QList<ApprovalType> approvalTypesFromService(const QJsonValue& list) {
    QList<ApprovalType> types;
    for (const QJsonValue& entry : json::toArray(list)) {
        if (auto type = approvalTypeFromService(json::toObject(entry)))
            types.append(std::move(*type));
    }
    return types;
}

QList<ApprovalType> offeredApprovalTypes(const QList<ApprovalType>& types) {
    QList<ApprovalType> offered;
    std::copy_if(types.cbegin(), types.cend(), std::back_inserter(offered),
                 [](const ApprovalType& type) { return type.enabled; });
    // A stable sort keeps the service's order among types with equal sort values.
    std::stable_sort(offered.begin(), offered.end(),
                     [](const ApprovalType& a, const ApprovalType& b) { return a.sort < b.sort; });
    return offered;
}

double nextApprovalTypeSort(const QList<ApprovalType>& types) {
    // Starting at 0 means an empty list, or one with only negative sorts, gives 10. Sorts of 5 and
    // 30 give 40.
    double largest = 0;
    for (const ApprovalType& type : types)
        largest = std::max(largest, type.sort);
    return largest + 10;
}

QString normalisedApprovalTypeCode(const QString& code) {
    return code.trimmed().toLower();
}

std::optional<QString> approvalTypeRefusal(const QString& name, const QString& code) {
    if (name.trimmed().isEmpty())
        return u"请输入审批类型名称"_s;
    // The code is checked after trimming and lower-casing, so "Leave" passes. It must start with a
    // letter and have 2 to 50 characters, so "a" fails. An empty code passes, which makes the code
    // optional.
    static const QRegularExpression rule(u"^[a-z][a-z0-9_-]{1,49}$"_s);
    const QString normal = normalisedApprovalTypeCode(code);
    if (!normal.isEmpty() && !rule.match(normal).hasMatch())
        return u"类型编码请使用 2-50 位小写字母、数字、中划线或下划线"_s;
    return std::nullopt;
}

QList<std::pair<QString, QString>> ApprovalListQuery::items(bool paging) const {
    QList<std::pair<QString, QString>> items;
    if (paging) {
        items.append({u"page"_s, QString::number(page)});
        items.append({u"per_page"_s, QString::number(perPage)});
    }
    if (const QString trimmed = keyword.trimmed(); !trimmed.isEmpty())
        items.append({u"keyword"_s, trimmed});
    if (!typeId.isEmpty())
        items.append({u"type_id"_s, typeId});
    // An explicit status overrides the tab. Otherwise every tab except all sends itself as the
    // status, so tab approved with no status sends status=approved.
    const QString chosenStatus = !status.isEmpty() ? status : (tab == u"all" ? QString() : tab);
    if (!chosenStatus.isEmpty())
        items.append({u"status"_s, chosenStatus});
    // The pending tab also adds view=pending_me, even when a status is chosen.
    if (tab == u"pending")
        items.append({u"view"_s, u"pending_me"_s});
    return items;
}

ApprovalStatistics approvalStatisticsFromService(const QJsonObject& object) {
    // Each count uses the first key present in the object, so pending falls back to submitted. A
    // missing key counts as 0.
    const auto count = [&object](std::initializer_list<QStringView> keys) {
        return json::toInteger(json::firstPresent(object, keys).value_or(QJsonValue())).value_or(0);
    };
    return {count({u"pending", u"submitted"}), count({u"approved"}), count({u"rejected"})};
}

bool countsAsReimbursement(const ApprovalRecord& record) {
    // Rejected and cancelled requests never count, whatever their type.
    if (record.status == u"rejected" || record.status == u"cancelled")
        return false;
    return record.typeCode == u"reimbursement" || record.typeCode == u"expense" ||
           record.typeName.contains(u"报销");
}

double reimbursementSum(const QList<ApprovalRecord>& records) {
    // Amounts are added as core::Fen and converted back to yuan once. An amount that fenFromYuan
    // cannot convert adds nothing.
    core::Fen sum = 0;
    for (const ApprovalRecord& record : records) {
        if (record.amount && countsAsReimbursement(record))
            sum += core::fenFromYuan(*record.amount).value_or(0);
    }
    return core::yuanFromFen(sum);
}

QString reimbursementCardText(double sum) {
    // A sum of 12345 yuan gives 1.2345, printed with one decimal as "￥1.2万".
    return u"￥"_s + QString::number(sum / 10000.0, 'f', 1) + u"万"_s;
}

QJsonObject ApprovalDraft::toValues() const {
    QJsonArray files;
    for (const ApprovalAttachment& attachment : attachments)
        files.append(QJsonObject{{u"name"_s, attachment.name},
                                 {u"size"_s, double(attachment.size)},
                                 {u"url"_s, attachment.url}});
    return {
        {u"type_id"_s, typeId},
        {u"title"_s, title},
        {u"applicant"_s, applicant},
        {u"department"_s, department},
        {u"approver"_s, approver},
        {u"description"_s, description},
        {u"amount"_s, amount},
        {u"leave_type"_s, leaveType},
        {u"start_date"_s, startDate},
        {u"end_date"_s, endDate},
        {u"handover"_s, handover},
        {u"contact_phone"_s, contactPhone},
        {u"attachments"_s, QString::fromUtf8(QJsonDocument(files).toJson(QJsonDocument::Compact))}};
}

ApprovalDraft ApprovalDraft::fromValues(const QJsonObject& values) {
    // A missing key yields an empty text, so a value set without leave_type clears the draft's
    // default leave type.
    const auto get = [&values](const QString& key) { return values.value(key).toString(); };
    ApprovalDraft draft;
    draft.typeId = get(u"type_id"_s);
    draft.title = get(u"title"_s);
    draft.applicant = get(u"applicant"_s);
    draft.department = get(u"department"_s);
    draft.approver = get(u"approver"_s);
    draft.description = get(u"description"_s);
    draft.amount = get(u"amount"_s);
    draft.leaveType = get(u"leave_type"_s);
    draft.startDate = get(u"start_date"_s);
    draft.endDate = get(u"end_date"_s);
    draft.handover = get(u"handover"_s);
    draft.contactPhone = get(u"contact_phone"_s);
    for (const QJsonValue& entry : json::toArray(values.value(u"attachments"_s))) {
        const QJsonObject object = json::toObject(entry);
        draft.attachments.append({json::firstText(object, {u"name"}),
                                  json::toInteger(object.value(u"size"_s)).value_or(0),
                                  json::firstText(object, {u"url"})});
    }
    return draft;
}

std::optional<QString> approvalDraftRefusal(const ApprovalDraft& draft, bool leaveType) {
    // Department and approver are not required. The common fields are checked before the
    // type-specific ones, and the first failure is returned.
    if (draft.typeId.trimmed().isEmpty() || draft.title.trimmed().isEmpty() ||
        draft.applicant.trimmed().isEmpty() || draft.description.trimmed().isEmpty())
        return u"请完整填写审批信息"_s;
    if (!leaveType) {
        // For a non-leave type, the typed amount must parse as a number above 0, so "0" and text
        // that does not parse are refused.
        const auto amount = json::toNumber(draft.amount.trimmed());
        if (!amount || *amount <= 0)
            return u"请填写大于 0 的申请金额"_s;
        return std::nullopt;
    }
    // Leave needs both dates, a hand-over person and at least one counted day, so an end before
    // the start is refused here.
    if (draft.startDate.isEmpty() || draft.endDate.isEmpty() ||
        draft.handover.trimmed().isEmpty() ||
        inclusiveLeaveDays(draft.startDate, draft.endDate) <= 0)
        return u"请完整填写请假日期和工作交接人"_s;
    return std::nullopt;
}

QJsonObject approvalCreateBody(const ApprovalDraft& draft, bool leaveType,
                               const QString& applicantId) {
    QJsonObject content;
    // applicant_id is sent only when it is not blank.
    if (!applicantId.trimmed().isEmpty())
        content.insert(u"applicant_id"_s, applicantId.trimmed());
    content.insert(u"applicant_name"_s, draft.applicant.trimmed());
    content.insert(u"department"_s, draft.department.trimmed());
    content.insert(u"description"_s, draft.description.trimmed());
    content.insert(u"approver_name"_s, draft.approver.trimmed());
    if (leaveType) {
        content.insert(u"leave_type"_s, draft.leaveType);
        content.insert(u"start_date"_s, draft.startDate);
        content.insert(u"end_date"_s, draft.endDate);
        // leave_days is computed from the dates, with the same count the refusal check used.
        content.insert(u"leave_days"_s, inclusiveLeaveDays(draft.startDate, draft.endDate));
        content.insert(u"handover_user_name"_s, draft.handover.trimmed());
        content.insert(u"contact_phone"_s, draft.contactPhone.trimmed());
    } else {
        // An amount that does not parse is sent as 0; otherwise it is rounded through
        // core::roundYuan.
        content.insert(u"amount"_s,
                       core::roundYuan(json::toNumber(draft.amount.trimmed()).value_or(0)));
    }
    QJsonArray attachments;
    for (const ApprovalAttachment& attachment : draft.attachments) {
        QJsonObject file{{u"name"_s, attachment.name}, {u"size"_s, double(attachment.size)}};
        // The url is left out for files recorded by name only.
        if (!attachment.url.isEmpty())
            file.insert(u"url"_s, attachment.url);
        attachments.append(file);
    }
    return {{u"type_id"_s, draft.typeId},
            {u"title"_s, draft.title.trimmed()},
            {u"content"_s, content},
            {u"attachments"_s, attachments}};
}

QList<QList<QJsonValue>> approvalExportRows(const QList<ApprovalRecord>& records) {
    QList<QList<QJsonValue>> rows;
    // The header has nine columns, and each record row below follows the same order.
    rows.append({u"审批编号"_s, u"审批标题"_s, u"审批类型"_s, u"申请人"_s, u"部门"_s,
                 u"申请金额/天数"_s, u"状态"_s, u"当前审批人"_s, u"创建时间"_s});
    for (const ApprovalRecord& record : records)
        rows.append({record.requestNo, record.title, record.typeName, record.applicant,
                     record.department, approvalExportAmountCell(record),
                     approvalStatusLabel(record.status), record.approver, record.createdAt});
    return rows;
}

}  // namespace xianyue::office
