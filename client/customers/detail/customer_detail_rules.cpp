/*
 * Stateless helpers behind the customer detail. They build the update body and path from a record
 * and check the edit form and balance adjustments. They gather custom fields from the several
 * places a record can hold them, and turn dates, codes and amounts into display text. The only
 * shared data are the static label tables and the set of hidden names, each built once on first
 * use.
 */
#include "client/customers/detail/customer_detail_rules.h"

#include "client/core/common/dates.h"
#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/customers/customer_record.h"

#include <QHash>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <cmath>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

QJsonObject customerUpdateBody(const CustomerRecord& record) {
    // Name, phone and identity numbers are trimmed, while wechat, address, remark and the other
    // fields go as held. The source sends its code when there is one, else the free-text source.
    QJsonObject body{{u"customer_name"_s, record.customerName.trimmed()},
                     {u"phone"_s, record.phone.trimmed()},
                     {u"wechat"_s, record.wechat},
                     {u"gender"_s, record.gender},
                     {u"id_card"_s, record.idCard.trimmed()},
                     {u"passport"_s, record.passport.trimmed()},
                     {u"source"_s, record.sourceCode.isEmpty() ? record.source : record.sourceCode},
                     {u"customer_type"_s, record.customerType},
                     {u"contact_email"_s, record.contactEmail},
                     {u"address"_s, record.address},
                     {u"remark"_s, record.remark},
                     {u"status"_s, record.status}};
    const QString birthday = record.birthday.trimmed();
    // A cleared birthday must reach the service, or the old one stays.
    body.insert(u"birthday"_s, birthday.isEmpty() ? QJsonValue(QJsonValue::Null) : birthday);
    // A level that isn't a service UUID is left out, so the body never carries a non-UUID
    // category_id.
    if (core::isServiceUuid(record.categoryId))
        body.insert(u"category_id"_s, record.categoryId);
    // Tag ids go both at the top level and inside custom_fields, and tag names only inside
    // custom_fields. custom_fields starts from the record's own copy, so its other keys pass
    // through unchanged.
    body.insert(u"tag_ids"_s, QJsonArray::fromStringList(record.tagIds));
    QJsonObject custom = record.customFields;
    custom.insert(u"tag_ids"_s, QJsonArray::fromStringList(record.tagIds));
    custom.insert(u"tag_names"_s, QJsonArray::fromStringList(record.tagNames));
    body.insert(u"custom_fields"_s, custom);
    return body;
}

QString customerUpdatePath(const CustomerRecord& record) {
    // The id is percent-encoded so a slash or a space stays inside one path segment. For example,
    // the id "a/b" gives customers/a%2Fb.
    return (record.isInPool ? u"customer-pool/"_s : u"customers/"_s) +
           QString::fromUtf8(QUrl::toPercentEncoding(record.customerId));
}

// Blank means empty after trimming. When both fields are missing, one combined message is returned
// instead of two.
QString editFormProblem(const QString& name, const QString& phone) {
    const bool noName = name.trimmed().isEmpty();
    const bool noPhone = phone.trimmed().isEmpty();
    if (noName && noPhone)
        return u"请输入客户姓名和联系电话"_s;
    if (noName)
        return u"请输入客户姓名"_s;
    if (noPhone)
        return u"请输入联系电话"_s;
    return {};
}

namespace {

// Names that collectFrom skips. They are compared after trimming.
const QSet<QString>& hiddenFieldNames() {
    static const QSet<QString> names{u"tag_ids"_s,
                                     u"tag_names"_s,
                                     u"tags"_s,
                                     u"unvisited_destination"_s,
                                     u"wanted_destination"_s,
                                     u"next_action"_s,
                                     u"points"_s};
    return names;
}

// Appends each named value from one source, skipping names that are empty, hidden or already seen,
// so the first source to give a name wins. A string source is handed to json::toArray, and when
// that gives an empty array it is handed to json::toObject instead. Any other source is used as it
// is.
void collectFrom(const QJsonValue& source, QList<CustomField>& fields, QSet<QString>& seen) {
    const auto add = [&](const QString& rawName, const QJsonValue& value) {
        const QString name = rawName.trimmed();
        if (name.isEmpty() || hiddenFieldNames().contains(name) || seen.contains(name))
            return;
        seen.insert(name);
        // Values are stored as trimmed text, and a value that json::toText can't render becomes
        // empty.
        fields.append({name, json::toText(value).value_or(QString()).trimmed()});
    };
    const QJsonValue value = source.isString() ? QJsonValue(json::toArray(source).isEmpty()
                                                                ? QJsonValue(json::toObject(source))
                                                                : QJsonValue(json::toArray(source)))
                                               : source;
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            const QJsonObject entry = item.toObject();
            // An array entry names its field by name, label or field_name, falling back to
            // field.name. Its value comes from value, field_value or fieldValue, and a null
            // QJsonValue stands in when none is present.
            QString name = json::firstText(entry, {u"name", u"label", u"field_name"});
            if (name.isEmpty())
                name = json::firstText(entry.value(u"field"_s).toObject(), {u"name"});
            const auto fieldValue =
                json::firstPresent(entry, {u"value", u"field_value", u"fieldValue"});
            add(name, fieldValue.value_or(QJsonValue()));
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // In an object each key is a name and is read in QJsonObject's sorted key order. So when
        // two keys trim to the same name, the first in that order wins.
        for (auto it = object.begin(); it != object.end(); ++it)
            add(it.key(), it.value());
    }
}

}  // namespace

// The order of reading sets precedence: extra_fields, then field_values, then custom_fields'
// extra_fields, extraFields and field_values. Because one seen set is shared, a name found early
// hides the same name later on.
QList<CustomField> collectCustomFields(const QJsonObject& record) {
    QList<CustomField> fields;
    QSet<QString> seen;
    collectFrom(record.value(u"extra_fields"_s), fields, seen);
    collectFrom(record.value(u"field_values"_s), fields, seen);
    const QJsonObject custom = json::toObject(record.value(u"custom_fields"_s));
    for (const QString& key : {u"extra_fields"_s, u"extraFields"_s, u"field_values"_s})
        collectFrom(custom.value(key), fields, seen);
    return fields;
}

QJsonArray customFieldsJson(const QList<CustomField>& fields) {
    QJsonArray list;
    for (const CustomField& field : fields)
        list.append(
            QJsonObject{{u"name"_s, field.name.trimmed()}, {u"value"_s, field.value.trimmed()}});
    return list;
}

// Only the first ten characters are read, so a date with a time part still works. Years drop by
// one until this year's birthday is reached: born on the 20th of May and checked on the 19th of
// May counts one year less than the difference of the years.
QString ageText(const QString& birthday, QDate today) {
    const QDate born = QDate::fromString(birthday.trimmed().left(10), u"yyyy-MM-dd"_s);
    if (!born.isValid() || born > today)
        return u"-"_s;
    int years = today.year() - born.year();
    if (today.month() < born.month() || (today.month() == born.month() && today.day() < born.day()))
        --years;
    return QString::number(years) + u" 岁"_s;
}

// Replacing T turns ISO text into a space-separated form. Text of 19 or more characters is cut to
// the seconds, 16 characters get ":00", 10 get a midnight time, and any other length comes back as
// it is.
QString detailDateTimeText(const QString& value) {
    QString text = value.trimmed();
    if (text.isEmpty())
        return u"-"_s;
    text.replace(u'T', u' ');
    if (text.size() >= 19)
        return text.left(19);
    if (text.size() == 16)
        return text + u":00"_s;
    if (text.size() == 10)
        return text + u" 00:00:00"_s;
    return text;
}

namespace {

// The trimmed value is looked up. An unknown value is shown trimmed as it is, and an empty one as
// "-".
QString labelOf(const QHash<QString, QString>& labels, const QString& value) {
    return labels.value(value.trimmed(), value.trimmed().isEmpty() ? u"-"_s : value.trimmed());
}

}  // namespace

QString orderStatusLabel(const QString& status) {
    static const QHash<QString, QString> labels{
        {u"pending"_s, u"待确认"_s},   {u"paid"_s, u"已支付"_s},      {u"confirmed"_s, u"已确认"_s},
        {u"completed"_s, u"已完成"_s}, {u"cancelled"_s, u"已取消"_s}, {u"refunding"_s, u"退款中"_s},
        {u"refunded"_s, u"已退款"_s}};
    return labelOf(labels, status);
}

QString ledgerTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels{{u"increase"_s, u"增加"_s},
                                                {u"decrease"_s, u"减少"_s},
                                                {u"refund"_s, u"退款转入"_s},
                                                {u"reverse"_s, u"冲正"_s}};
    // Unlike the other tables, the type is looked up untrimmed. An unknown or empty type comes
    // back unchanged instead of as "-".
    return labels.value(type, type);
}

QString benefitTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels{
        {u"gift"_s, u"实物礼品"_s},   {u"coupon"_s, u"优惠券"_s},     {u"fixed"_s, u"满减券"_s},
        {u"discount"_s, u"折扣券"_s}, {u"percentage"_s, u"折扣券"_s}, {u"direct"_s, u"直减券"_s},
        {u"cash"_s, u"满减券"_s},     {u"amount"_s, u"金额券"_s}};
    return labelOf(labels, type);
}

QString issueMethodLabel(const QString& method) {
    static const QHash<QString, QString> labels{{u"manual"_s, u"人工发放"_s},
                                                {u"auto"_s, u"系统发放"_s},
                                                {u"activity"_s, u"活动发放"_s},
                                                {u"all"_s, u"全部客户"_s},
                                                {u"all_customers"_s, u"全部客户"_s},
                                                {u"specified"_s, u"指定客户"_s},
                                                {u"specified_customers"_s, u"指定客户"_s},
                                                {u"specified-customers"_s, u"指定客户"_s}};
    return labelOf(labels, method);
}

QString genderLabel(const QString& gender) {
    // Lower-casing lets "Male" or "F" match. Anything unmatched, including empty, gives "-".
    const QString value = gender.trimmed().toLower();
    if (value == u"male" || value == u"男" || value == u"m")
        return u"男"_s;
    if (value == u"female" || value == u"女" || value == u"f")
        return u"女"_s;
    if (value == u"other" || value == u"其他")
        return u"其他"_s;
    return u"-"_s;
}

QString customerTypeLabel(const QString& type) {
    if (type == u"individual")
        return u"个人客户"_s;
    if (type == u"enterprise")
        return u"企业客户"_s;
    // Any other non-empty type is shown as it is, untranslated.
    return type.isEmpty() ? u"-"_s : type;
}

QString wholeYuan(double yuan) {
    // An amount that fenFromYuan can't convert is shown as zero.
    return core::formatYuan(core::fenFromYuan(yuan).value_or(0), core::Decimals::None);
}

// The direction must be exactly increase or decrease. The amount must be text that parseYuanText
// accepts and must come to more than zero fen, so "0" fails.
QString balanceAdjustmentProblem(const BalanceAdjustment& adjustment) {
    if (adjustment.direction != u"increase" && adjustment.direction != u"decrease")
        return u"请选择调整方向"_s;
    const std::optional<core::Fen> amount = core::parseYuanText(adjustment.amount);
    if (!amount || *amount <= 0)
        return u"请输入大于 0 且最多两位小数的金额"_s;
    return {};
}

// The amount is sent as the trimmed text the form holds, not as the parsed fen.
QJsonObject balanceAdjustmentBody(const BalanceAdjustment& adjustment) {
    return {{u"customer_id"_s, adjustment.customerId},
            {u"direction"_s, adjustment.direction},
            {u"amount"_s, adjustment.amount.trimmed()},
            {u"reason"_s, adjustment.reason.trimmed()},
            {u"client_request_id"_s, adjustment.clientRequestId}};
}

QString newBalanceRequestId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace xianyue::customers
