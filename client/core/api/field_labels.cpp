/*
 * Maps the service's snake_case field keys to display labels through one fixed table. Keys arrive
 * in many shapes, so normaliseKey first reduces a key to the table's lower-case snake form, and
 * label then looks it up, falling back to a generic label. For free text, replaceKnownKeys swaps
 * every whole-word key for its label in a single regex pass, and findKnownKey reports the first
 * key that occurs. Both use a copy of the table sorted longest key first, and their compiled
 * expressions are built once and kept in function-local statics.
 */
#include "client/core/api/field_labels.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace xianyue::core::field_labels {

namespace {

struct LabelEntry {
    QStringView key;
    QStringView label;
};

// All keys are lower-case snake case, because lookup compares them exactly against normaliseKey's
// output; several keys may share one label.
constexpr LabelEntry kLabels[] = {
    {u"account_holder", u"账户名称"},
    {u"account_id", u"收款账户"},
    {u"account_no", u"账号"},
    {u"account_type", u"账户类型"},
    {u"actual_end_at", u"实际返岗时间"},
    {u"address", u"地址"},
    {u"amount", u"金额"},
    {u"attachments", u"附件"},
    {u"attendance_date", u"考勤日期"},
    {u"attendance_period", u"参加时段"},
    {u"avatar", u"头像"},
    {u"bank_name", u"开户银行"},
    {u"birthday", u"生日"},
    {u"budget", u"预算"},
    {u"callback_binding_id", u"支付渠道"},
    {u"category_id", u"分类"},
    {u"category_name", u"分类名称"},
    {u"code", u"编码"},
    {u"contact_email", u"联系邮箱"},
    {u"contact_name", u"联系人"},
    {u"content", u"内容"},
    {u"currency", u"币种"},
    {u"customer_id", u"客户"},
    {u"customer_ids", u"客户"},
    {u"customer_name", u"客户姓名"},
    {u"date", u"日期"},
    {u"department_id", u"部门"},
    {u"description", u"说明"},
    {u"destination", u"目的地"},
    {u"due_at", u"截止时间"},
    {u"due_before", u"截止时间"},
    {u"email", u"邮箱"},
    {u"employee_id", u"员工"},
    {u"end_at", u"结束时间"},
    {u"end_date", u"结束日期"},
    {u"enterprise_id", u"企业"},
    {u"event_id", u"活动"},
    {u"file", u"文件"},
    {u"file_id", u"文件"},
    {u"geofence_id", u"电子围栏"},
    {u"id", u"记录"},
    {u"id_card", u"身份证号码"},
    {u"idempotency_key", u"请求标识"},
    {u"intent_customer_ids", u"意向客户"},
    {u"items", u"明细"},
    {u"location", u"地点"},
    {u"manager_employee_id", u"负责人"},
    {u"max_salary", u"最高工资"},
    {u"min_salary", u"最低工资"},
    {u"month", u"月份"},
    {u"name", u"名称"},
    {u"next_follow_at", u"下次跟进时间"},
    {u"order_id", u"订单"},
    {u"order_ids", u"订单"},
    {u"owner_id", u"负责人"},
    {u"passport", u"护照号码"},
    {u"password", u"密码"},
    {u"payment_method", u"支付方式"},
    {u"per_page", u"每页条数"},
    {u"phone", u"联系电话"},
    {u"product_id", u"线路产品"},
    {u"quantity", u"数量"},
    {u"reason", u"原因"},
    {u"receiving_account_id", u"实际入账账户"},
    {u"record_id", u"记录"},
    {u"remark", u"备注"},
    {u"report_date", u"报表日期"},
    {u"report_id", u"工作报表"},
    {u"role_id", u"角色"},
    {u"sort", u"排序值"},
    {u"start_at", u"开始时间"},
    {u"start_date", u"开始日期"},
    {u"status", u"状态"},
    {u"store_id", u"门店"},
    {u"subscription_id", u"订阅套餐"},
    {u"target_date", u"目标日期"},
    {u"tourist_id", u"游客"},
    {u"tourists", u"游客信息"},
    {u"travel_date", u"出行日期"},
    {u"travel_end_date", u"出行结束日期"},
    {u"travel_start_date", u"出行开始日期"},
    {u"type", u"类型"},
    {u"url", u"附件地址"},
    {u"user_id", u"用户"},
    {u"username", u"用户名"},
    {u"work_date", u"工作日期"},
    {u"work_summary", u"工作内容"},
    {u"year", u"年份"},
    {u"year_month", u"月份"},
};

constexpr QStringView kUnknownLabel = u"相关字段";

// The table's entries ordered longest key first (stable, so equal lengths keep table order).
const QList<LabelEntry>& longestFirst() {
    // Built once on first call; stable_sort keeps table order among keys of equal length, so the
    // order of checks in findKnownKey is fixed.
    static const QList<LabelEntry> entries = [] {
        QList<LabelEntry> sorted(std::begin(kLabels), std::end(kLabels));
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.key.size() > b.key.size(); });
        return sorted;
    }();
    return entries;
}

// A key as a whole word: not touching a letter, digit or "_" on either side.
QString wholeWordPattern(QStringView key) {
    // The lookarounds treat "_" like a letter, so "id" does not match inside "order_id" or
    // "id_card", while "order_id" itself does; escaping keeps any regex metacharacter in a key
    // literal.
    return u"(?<![A-Za-z0-9_])"_s + QRegularExpression::escape(key.toString()) +
           u"(?![A-Za-z0-9_])"_s;
}

// One alternation of all keys, longest first, so one pass replaces them all.
const QRegularExpression& anyKeyExpression() {
    // One compiled alternation serves every replaceKnownKeys call; longer keys come first so at
    // each position they are tried before their shorter prefixes.
    static const QRegularExpression expression = [] {
        QStringList alternatives;
        for (const LabelEntry& entry : longestFirst()) {
            alternatives.append(QRegularExpression::escape(entry.key.toString()));
        }
        return QRegularExpression(
            u"(?<![A-Za-z0-9_])("_s + alternatives.join(u'|') + u")(?![A-Za-z0-9_])"_s,
            QRegularExpression::CaseInsensitiveOption);
    }();
    return expression;
}

const QList<std::pair<QStringView, QRegularExpression>>& keyExpressions() {
    // One compiled expression per key, in longest-first order, so findKnownKey can report which
    // single key matched.
    static const QList<std::pair<QStringView, QRegularExpression>> expressions = [] {
        QList<std::pair<QStringView, QRegularExpression>> list;
        for (const LabelEntry& entry : longestFirst()) {
            list.append({entry.key, QRegularExpression(wholeWordPattern(entry.key),
                                                       QRegularExpression::CaseInsensitiveOption)});
        }
        return list;
    }();
    return expressions;
}

// Linear scan in the table's written order; a miss returns a null view, which label detects with
// isNull.
QStringView lookup(const QString& normalisedKey) {
    for (const LabelEntry& entry : kLabels) {
        if (entry.key == normalisedKey) {
            return entry.label;
        }
    }
    return {};
}

}  // namespace

QString normaliseKey(const QString& key) {
    // camelBoundary puts "_" between a lower-case letter or digit and a capital: "userID" becomes
    // "user_ID", then "user_id" after lowering.
    static const QRegularExpression camelBoundary(u"([a-z0-9])([A-Z])"_s);
    static const QRegularExpression separators(u"[\\[\\].\\-]+"_s);
    static const QRegularExpression outerUnderscores(u"^_+|_+$"_s);

    QString text = key.trimmed();
    // lastIndexOf gives -1 when there is no dot, so mid(0) keeps the whole text; a trailing dot
    // leaves an empty key.
    text = text.mid(text.lastIndexOf(u'.') + 1);
    text.replace(camelBoundary, u"\\1_\\2"_s);
    // Runs of brackets, dots and dashes become one "_": "items[0][name]" becomes "items_0_name_",
    // and the next step drops the trailing "_".
    text.replace(separators, u"_"_s);
    text.remove(outerUnderscores);
    return text.toLower();
}

QString label(const QString& key) {
    const QStringView found = lookup(normaliseKey(key));
    return (found.isNull() ? kUnknownLabel : found).toString();
}

bool isGenericKey(const QString& key) {
    const QString lowered = key.trimmed().toLower();
    return lowered.isEmpty() || lowered == u"error" || lowered == u"errors" ||
           lowered == u"detail" || lowered == u"message";
}

QString replaceKnownKeys(const QString& text) {
    QString result;
    qsizetype copied = 0;
    // Walks the matches left to right, copying the untouched text between them and the tail after
    // the last one.
    auto matches = anyKeyExpression().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        // Matching ignores case but table keys are lower case, so the match is lowered first:
        // "Order_ID" is looked up as "order_id".
        result += lookup(match.captured(1).toLower());
        copied = match.capturedEnd();
    }
    result += QStringView(text).mid(copied);
    return result;
}

QString findKnownKey(const QString& text) {
    // Returns the table's spelling of the key, not the text's case; in "customer_ids or id" the
    // longer "customer_ids" is checked first and wins.
    for (const auto& [key, expression] : keyExpressions()) {
        if (expression.match(text).hasMatch()) {
            return key.toString();
        }
    }
    return {};
}

}  // namespace xianyue::core::field_labels
