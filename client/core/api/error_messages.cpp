/*
 * Builds the one failure text in a fixed priority: flattened field errors (the first three,
 * joined), then the service message translated unless it comes out empty or generic, then the
 * fixed text of the status. translateMessage handles validator reports first, then known English
 * fragments in order, and lets a text through only when it already contains Chinese and no sign of
 * internals. The flatten functions walk arrays, objects and scalars recursively, carrying the
 * enclosing key down so that nested messages are labelled with the field they belong to.
 */
#include "client/core/api/error_messages.h"

#include "client/core/api/api_messages.h"
#include "client/core/api/field_labels.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace xianyue::core::error_messages {

namespace {

// Besides joining, a translation that already contains kFieldSeparator is taken as labelled and is
// not labelled again by the flatteners.
const QString kFieldSeparator = u"："_s;
const QString kEntrySeparator = u"；"_s;
constexpr int kShownFieldErrors = 3;

bool containsCjk(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF; });
}

// Texts that betray internals (SQL, stack traces, parser errors) are never shown to users, even
// when the service mixed Chinese into them.
bool mentionsInternals(const QString& text) {
    static const QStringList markers = {u"sql"_s,       u"panic"_s,   u"stack"_s,    u"runtime"_s,
                                        u"exception"_s, u"strconv"_s, u"failed to"_s};
    return std::any_of(markers.cbegin(), markers.cend(), [&](const QString& marker) {
        return text.contains(marker, Qt::CaseInsensitive);
    });
}

bool isGenericText(const QString& text) {
    static const QStringList generic = {
        u""_s,         u"error"_s,    u"failed"_s,   u"request failed"_s, u"validation failed"_s,
        u"请求失败"_s, u"操作失败"_s, u"验证失败"_s, u"参数错误"_s,       u"服务器内部错误"_s};
    // Lowercased before lookup, so "Error" and "ERROR" count as generic too.
    return generic.contains(text.toLower());
}

// "Key: 'Req.StartDate' Error:Field validation for 'StartDate' failed on the 'required' tag"
QStringList validatorReports(const QString& text) {
    static const QRegularExpression report(
        uR"(Key:\s*'[^']*'\s*Error:\s*Field validation for\s*'([^']*)'\s*failed on the\s*'([^']*)'\s*tag)"_s,
        QRegularExpression::CaseInsensitiveOption);
    QStringList entries;
    // Each report in the text yields one entry, e.g. the example above becomes the StartDate
    // label, the separator and the "required" tag text.
    auto matches = report.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        entries.append(field_labels::label(match.captured(1)) + kFieldSeparator +
                       validationTagText(match.captured(2)));
    }
    return entries;
}

QString keyedTranslation(const QString& key, const QString& translation) {
    return field_labels::label(key) + kFieldSeparator + translation;
}

// The text of a JSON value as the service would have meant it; empty for null and containers.
QString plainText(const QJsonValue& value) {
    return json::toText(value).value_or(QString());
}

QString firstNonEmpty(const QJsonObject& object, std::initializer_list<QStringView> names,
                      const QString& fallback) {
    // The first name whose text is not blank wins; the text is returned untrimmed.
    for (const QStringView name : names) {
        const QString text = plainText(object.value(name));
        if (!text.trimmed().isEmpty()) {
            return text;
        }
    }
    return fallback;
}

QString entryKey(const QJsonObject& object, const QString& inheritedKey) {
    return firstNonEmpty(object, {u"field", u"key"}, inheritedKey);
}

QString entryMessage(const QJsonObject& object) {
    return firstNonEmpty(object, {u"message", u"error", u"detail"}, {});
}

void flattenInto(const QJsonValue& value, const QString& key, QStringList& entries);

void flattenList(const QJsonArray& list, const QString& key, QStringList& entries) {
    for (const QJsonValue item : list) {
        const QJsonObject object = item.toObject();
        // Plain values and objects with neither "message" nor "field" are walked again under the
        // list's key, so ["required"] under "name" reaches flattenScalar with key "name".
        if (!item.isObject() || !(object.contains(u"message") || object.contains(u"field"))) {
            flattenInto(item, key, entries);
            continue;
        }
        const QString itemKey = entryKey(object, key);
        const QString translation = translateMessage(entryMessage(object), itemKey);
        if (translation.isEmpty()) {
            continue;
        }
        // A generic key adds no useful label, and a translation with a separator is already
        // labelled; anything else is prefixed with the field's label.
        const bool asItIs =
            field_labels::isGenericKey(itemKey) || translation.contains(kFieldSeparator);
        entries.append(asItIs ? translation : keyedTranslation(itemKey, translation));
    }
}

void flattenObject(const QJsonObject& object, const QString& key, QStringList& entries) {
    // Without "message" plus "field" or "key", the object is read as a map from field key to
    // errors, e.g. {"name": "required"} flattens "required" under key "name".
    const bool isSingleEntry =
        object.contains(u"message") && (object.contains(u"field") || object.contains(u"key"));
    if (!isSingleEntry) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            flattenInto(it.value(), it.key(), entries);
        }
        return;
    }
    const QString itemKey = entryKey(object, key);
    const QString translation = translateMessage(entryMessage(object), itemKey);
    if (translation.isEmpty()) {
        return;
    }
    entries.append(translation.contains(kFieldSeparator) ? translation
                                                         : keyedTranslation(itemKey, translation));
}

void flattenScalar(const QJsonValue& value, const QString& key, QStringList& entries) {
    const QString translation = translateMessage(plainText(value), key);
    if (translation.isEmpty()) {
        return;
    }
    // The startsWith test avoids a doubled label when the translation already opens with it, as
    // replaceKnownKeys can produce.
    if (field_labels::isGenericKey(key) || translation.contains(kFieldSeparator) ||
        translation.startsWith(field_labels::label(key))) {
        entries.append(translation);
    } else {
        entries.append(keyedTranslation(key, translation));
    }
}

void flattenInto(const QJsonValue& value, const QString& key, QStringList& entries) {
    if (value.isArray()) {
        flattenList(value.toArray(), key, entries);
    } else if (value.isObject()) {
        flattenObject(value.toObject(), key, entries);
    } else {
        flattenScalar(value, key, entries);
    }
}

int effectiveStatus(std::optional<double> status) {
    // A missing or non-finite status becomes -1, which matches no case in statusMessage and is
    // below 500, so the fallback text is used.
    if (!status || !std::isfinite(*status)) {
        return -1;
    }
    constexpr double kLimit = std::numeric_limits<int>::max();
    // Clamping keeps the cast within int range; fractions are truncated, so 404.7 becomes 404.
    return static_cast<int>(std::clamp(*status, -kLimit, kLimit));
}

}  // namespace

QString capabilityMessage(const QString& path, const QString& message, const QString& fallback) {
    // Matches "refund-eligibility" anywhere or "/refunds" followed by "/" or the end, so
    // "/refunds/12" counts and "/refundsx" does not.
    static const QRegularExpression refundPath(u"refund-eligibility|/refunds(?:/|$)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = message.trimmed();
    const bool isRefund = refundPath.match(path).hasMatch();
    const bool isCostClaim = path.contains(u"tour-cost-claim", Qt::CaseInsensitive);
    // Only an exact match after trimming counts; a longer message that merely contains the code is
    // returned as it is.
    if (trimmed == u"CAPABILITY_REQUIRED") {
        if (isRefund) {
            return u"当前企业未开通游客退款能力，请联系管理员开通后重试"_s;
        }
        if (isCostClaim) {
            return u"当前企业未开通成本报账能力，请联系管理员开通后重试"_s;
        }
        return u"当前企业未开通此功能，请联系管理员开通后重试"_s;
    }
    if (trimmed == u"CAPABILITY_UNAVAILABLE") {
        return isRefund ? u"退款能力校验服务暂不可用，请稍后重试"_s
                        : u"功能校验服务暂不可用，请稍后重试"_s;
    }
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString notFoundSubject(const QString& path) {
    // Substring tests run in order and the first hit wins, so "/customer-orders/5" is about
    // customer data, not an order.
    const QString lowered = path.toLower();
    const auto has = [&](QStringView part) { return lowered.contains(part); };
    if (has(u"customer")) {
        return u"客户资料"_s;
    }
    if (has(u"employee") || has(u"/users")) {
        return u"员工资料"_s;
    }
    if (has(u"order")) {
        return u"订单"_s;
    }
    if (has(u"product") || has(u"goods")) {
        return u"商品或线路资料"_s;
    }
    if (has(u"departure")) {
        return u"团期资料"_s;
    }
    if (has(u"finance") || has(u"payment")) {
        return u"财务记录"_s;
    }
    if (has(u"approval")) {
        return u"审批记录"_s;
    }
    if (has(u"attendance")) {
        return u"考勤记录"_s;
    }
    if (has(u"report")) {
        return u"工作报表"_s;
    }
    if (has(u"store")) {
        return u"门店资料"_s;
    }
    return u"请求的数据"_s;
}

QString statusMessage(const QString& path, int status, const QString& fallback) {
    // "users/login" must start the path or follow "/", and end it or precede "/" or "?"; a 401
    // there means wrong credentials, anywhere else an expired session.
    static const QRegularExpression loginPath(u"(?:^|/)users/login(?:$|[/?])"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    switch (status) {
        case 0:
            return api_messages::kConnectionFailed.toString();
        case 400:
        case 422:
            return api_messages::kValidationFailed.toString();
        case 401:
            return (loginPath.match(path).hasMatch() ? api_messages::kWrongCredentials
                                                     : api_messages::kSessionExpired)
                .toString();
        case 403:
            return api_messages::kForbidden.toString();
        case 404:
            return notFoundSubject(path) + u"不存在或已被删除，请刷新后重试"_s;
        case 409:
            return api_messages::kConflict.toString();
        case 413:
            return api_messages::kTooLarge.toString();
        case 429:
            return api_messages::kTooManyRequests.toString();
        default:
            // Every status of 500 or more shares one text; unlisted statuses below that, such as
            // 402 or -1, give the fallback.
            return status >= 500 ? api_messages::kServerError.toString() : fallback;
    }
}

QString validationTagText(const QString& tag) {
    const QString lowered = tag.trimmed().toLower();
    if (lowered == u"required" || lowered == u"required_without" || lowered == u"required_if") {
        return u"不能为空"_s;
    }
    if (lowered == u"email") {
        return u"邮箱格式不正确"_s;
    }
    if (lowered == u"uuid" || lowered == u"uuid4") {
        return u"选择的数据无效，请重新选择"_s;
    }
    if (lowered == u"min") {
        return u"未达到最小长度或最小值要求"_s;
    }
    if (lowered == u"max") {
        return u"超过允许的最大长度或最大值"_s;
    }
    if (lowered == u"oneof") {
        return u"选项不在允许范围内，请重新选择"_s;
    }
    if (lowered == u"gte" || lowered == u"gt") {
        return u"数值过小，请检查后重试"_s;
    }
    if (lowered == u"lte" || lowered == u"lt") {
        return u"数值过大，请检查后重试"_s;
    }
    return u"填写内容不符合要求，请检查后重试"_s;
}

QString translateMessage(const QString& message, const QString& fieldKey) {
    const QString text = message.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // Validator reports come first because their text also contains words like "required" that
    // later branches would answer with less detail.
    if (const QStringList reports = validatorReports(text); !reports.isEmpty()) {
        return reports.join(kEntrySeparator);
    }

    const QString lowered = text.toLower();
    const auto has = [&](QStringView part) { return lowered.contains(part); };
    // Branches are checked in order and the first hit wins, e.g. "record not found: invalid uuid"
    // gives the invalid-selection text, not the data-gone one.
    if (lowered == u"eof" || has(u"unexpected eof")) {
        return u"请求内容不能为空，请填写后重试"_s;
    }
    if (has(u"cannot unmarshal") || has(u"invalid character") || has(u"invalid json")) {
        return u"填写内容格式不正确，请检查数字、日期和选项后重试"_s;
    }
    if (has(u"must use http or https")) {
        return u"必须使用 http 或 https 地址"_s;
    }
    if (has(u"must be a non-zero uuid") || has(u"invalid uuid")) {
        return u"选择的数据无效，请重新选择"_s;
    }
    if (has(u"already exists") || has(u"duplicate")) {
        return u"已存在相同数据，请勿重复提交"_s;
    }
    if (has(u"not found")) {
        return api_messages::kDataGone.toString();
    }
    if (has(u"required")) {
        const QString key = field_labels::findKnownKey(text);
        if (!key.isEmpty()) {
            return field_labels::label(key) + kFieldSeparator + u"不能为空"_s;
        }
        // Without a known key in the text, a generic field key gets the longer hint; a named field
        // gets the short text because the flatteners add its label.
        return field_labels::isGenericKey(fieldKey) ? u"必填内容不能为空，请检查标有必填的输入项"_s
                                                    : u"不能为空"_s;
    }
    // An "invalid" message that names no known key falls through to the generic handling below.
    if (has(u"invalid")) {
        const QString key = field_labels::findKnownKey(text);
        if (!key.isEmpty()) {
            return field_labels::label(key) + kFieldSeparator + u"格式不正确"_s;
        }
    }

    // Known keys are rewritten to labels, and the result is kept only if it then contains Chinese
    // and no internal markers.
    const QString labelled = field_labels::replaceKnownKeys(text);
    if (containsCjk(labelled) && !mentionsInternals(labelled)) {
        return labelled;
    }
    // An English-only message such as "bad input" gives the generic text for a named field but
    // empty for a generic key, so the flatteners drop it and errorMessage falls back to the status
    // text.
    return field_labels::isGenericKey(fieldKey) ? QString() : u"填写内容不正确，请检查后重试"_s;
}

QStringList flattenFieldErrors(const QJsonValue& errors, const QString& fieldKey) {
    QStringList entries;
    flattenInto(errors, fieldKey, entries);
    return entries;
}

QString errorMessage(const QString& path, std::optional<double> status, const QString& fallback,
                     const QString& message, const QJsonValue& errors) {
    const int code = effectiveStatus(status);
    const QString fallbackText =
        fallback.trimmed().isEmpty() ? api_messages::kRequestIncomplete.toString() : fallback;

    const QStringList fieldErrors = flattenFieldErrors(errors);
    if (!fieldErrors.isEmpty()) {
        // Field errors take precedence over message and status; at most kShownFieldErrors entries
        // are joined.
        return fieldErrors.mid(0, kShownFieldErrors).join(kEntrySeparator);
    }
    const QString translation = translateMessage(message);
    // A 404 whose message only said "not found" gets the path-specific subject text instead of the
    // general data-gone text.
    if (code == 404 && translation == api_messages::kDataGone) {
        return statusMessage(path, code, fallbackText);
    }
    // Generic translations, such as a bare "请求失败", give way to the status text.
    if (!translation.isEmpty() && !isGenericText(translation)) {
        return translation;
    }
    return statusMessage(path, code, fallbackText);
}

}  // namespace xianyue::core::error_messages
