/*
 * Maps relation codes to their labels and back, and turns the service's relative objects into one
 * fixed set of keys for the detail view. relationGroups() is the only table; labelsByCode() is
 * built from it plus `self`, and codesByLabel() inverts that and adds the service's short labels.
 * normalizeRelative() reads incoming objects through relationCode() and genderCode().
 * relativeWriteBody() and relativeInputProblem() work on the form's edited object before it is
 * sent.
 */
#include "client/customers/customer_relatives.h"

#include "client/core/common/json_read.h"

#include <QHash>
#include <QRegularExpression>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

// The groups in display order. Each code and each label appears once across all groups, which both
// lookup tables rely on, because an inserted key replaces any earlier one.
const QList<RelationGroup>& relationGroups() {
    // A function-local static, so it is built once on the first call and returned by reference
    // after that.
    static const QList<RelationGroup> groups{
        {u"配偶与直系亲属"_s,
         {{u"spouse"_s, u"配偶"_s},
          {u"husband"_s, u"丈夫"_s},
          {u"wife"_s, u"妻子"_s},
          {u"father"_s, u"父亲"_s},
          {u"mother"_s, u"母亲"_s},
          {u"parent"_s, u"父母（未区分）"_s},
          {u"son"_s, u"儿子"_s},
          {u"daughter"_s, u"女儿"_s},
          {u"child"_s, u"子女（未区分）"_s}}},
        {u"兄弟姐妹与祖孙"_s,
         {{u"elder_brother"_s, u"哥哥"_s},
          {u"elder_sister"_s, u"姐姐"_s},
          {u"younger_brother"_s, u"弟弟"_s},
          {u"younger_sister"_s, u"妹妹"_s},
          {u"sibling"_s, u"兄弟姐妹（未区分）"_s},
          {u"grandfather"_s, u"祖父"_s},
          {u"grandmother"_s, u"祖母"_s},
          {u"maternal_grandfather"_s, u"外祖父"_s},
          {u"maternal_grandmother"_s, u"外祖母"_s},
          {u"grandson"_s, u"孙子"_s},
          {u"granddaughter"_s, u"孙女"_s},
          {u"maternal_grandson"_s, u"外孙"_s},
          {u"maternal_granddaughter"_s, u"外孙女"_s}}},
        {u"姻亲与旁系亲属"_s,
         {{u"father_in_law"_s, u"岳父"_s},
          {u"mother_in_law"_s, u"岳母"_s},
          {u"paternal_father_in_law"_s, u"公公"_s},
          {u"paternal_mother_in_law"_s, u"婆婆"_s},
          {u"son_in_law"_s, u"女婿"_s},
          {u"daughter_in_law"_s, u"儿媳"_s},
          {u"elder_uncle"_s, u"伯父"_s},
          {u"elder_aunt"_s, u"伯母"_s},
          {u"younger_uncle"_s, u"叔父"_s},
          {u"younger_aunt"_s, u"婶婶"_s},
          {u"paternal_aunt_husband"_s, u"姑父"_s},
          {u"paternal_aunt"_s, u"姑妈"_s},
          {u"maternal_uncle"_s, u"舅父"_s},
          {u"maternal_uncle_wife"_s, u"舅妈"_s},
          {u"maternal_aunt_husband"_s, u"姨父"_s},
          {u"maternal_aunt"_s, u"姨妈"_s},
          {u"paternal_cousin"_s, u"堂兄弟姐妹"_s},
          {u"maternal_cousin"_s, u"表兄弟姐妹"_s}}},
        {u"社交与其他关系"_s,
         {{u"friend"_s, u"朋友"_s},
          {u"colleague"_s, u"同事"_s},
          {u"classmate"_s, u"同学"_s},
          {u"neighbor"_s, u"邻居"_s},
          {u"travel_companion"_s, u"同行人"_s},
          {u"business_contact"_s, u"业务联系人"_s},
          {u"emergency_contact"_s, u"紧急联系人"_s},
          {u"other"_s, u"其他"_s}}},
    };
    return groups;
}

namespace {

// Code → label, with `self` that no group offers.
const QHash<QString, QString>& labelsByCode() {
    // Built once: `self` goes in first, then every option of every group, so a label exists for
    // every selectable code plus `self`.
    static const QHash<QString, QString> labels = [] {
        QHash<QString, QString> map{{u"self"_s, u"本人"_s}};
        for (const RelationGroup& group : relationGroups()) {
            for (const RelationOption& option : group.options)
                map.insert(option.code, option.label);
        }
        return map;
    }();
    return labels;
}

const QHash<QString, QString>& codesByLabel() {
    static const QHash<QString, QString> codes = [] {
        // The service's short labels for the undifferentiated relations.
        QHash<QString, QString> map{{u"本人"_s, u"self"_s},
                                    {u"父母"_s, u"parent"_s},
                                    {u"子女"_s, u"child"_s},
                                    {u"兄弟姐妹"_s, u"sibling"_s}};
        // The full labels are added after the short ones, so both "父母（未区分）" and "父母" map to
        // `parent`; "本人" is inserted again with the same value `self`.
        for (auto it = labelsByCode().begin(); it != labelsByCode().end(); ++it)
            map.insert(it.value(), it.key());
        return map;
    }();
    return codes;
}

// Trims and lower-cases first, so "M" and " Male " both give `male`. Anything unrecognised gives
// empty; normalizeRelative() then leaves gender out and relativeWriteBody() sends "".
QString genderCode(const QString& gender) {
    const QString value = gender.trimmed().toLower();
    if (value == u"male" || value == u"男" || value == u"m")
        return u"male"_s;
    if (value == u"female" || value == u"女" || value == u"f")
        return u"female"_s;
    if (value == u"other" || value == u"其他")
        return u"other"_s;
    return {};
}

}  // namespace

// A known code passes unchanged ("wife"), a label maps to its code ("妻子" gives `wife`, "子女" gives
// `child`), and anything else, including a blank value, falls back to `other`.
QString relationCode(const QString& relation) {
    const QString value = relation.trimmed();
    if (labelsByCode().contains(value))
        return value;
    return codesByLabel().value(value, u"other"_s);
}

// Unlike relationCode(), an unknown value is shown as it came ("boss" stays "boss") rather than
// turned into `other`.
QString relationText(const QString& relation) {
    const QString value = relation.trimmed();
    if (value.isEmpty())
        return u"-"_s;
    return labelsByCode().value(value, value);
}

// relation_code is listed before relation, and relative_id before id, so the service's code and id
// take precedence. The text keys are always present, possibly empty.
QJsonObject normalizeRelative(const QJsonObject& raw) {
    QJsonObject relative{
        {u"relative_id"_s, json::firstText(raw, {u"relative_id", u"id"})},
        {u"name"_s, json::firstText(raw, {u"name", u"relative_name"})},
        {u"relation"_s, relationCode(json::firstText(raw, {u"relation_code", u"relation"}))},
        {u"birthday"_s, json::firstText(raw, {u"birthday"})},
        {u"id_card"_s, json::firstText(raw, {u"id_card"})},
        {u"passport"_s, json::firstText(raw, {u"passport"})},
        {u"phone"_s, json::firstText(raw, {u"phone"})},
        {u"remark"_s, json::firstText(raw, {u"remark"})}};
    // Inserted only when recognised, so a consumer sees a missing key rather than an empty or
    // unknown gender.
    const QString gender = genderCode(json::firstText(raw, {u"gender"}));
    if (!gender.isEmpty())
        relative.insert(u"gender"_s, gender);
    // Same rule as gender: the link to another customer is present only when the service sent a
    // non-empty id.
    const QString related = json::firstText(raw, {u"related_customer_id"});
    if (!related.isEmpty())
        relative.insert(u"related_customer_id"_s, related);
    return relative;
}

// Entries that are not objects are skipped, so the result can be shorter than the input.
QJsonArray normalizeRelatives(const QJsonArray& raw) {
    QJsonArray relatives;
    for (const QJsonValue& value : raw) {
        if (value.isObject())
            relatives.append(normalizeRelative(value.toObject()));
    }
    return relatives;
}

// relative_id and related_customer_id are not part of the body. Values are read with toString(),
// so a non-string value is sent as an empty text. Gender goes through genderCode() again, so a
// form value of "男" is sent as `male`.
QJsonObject relativeWriteBody(const QJsonObject& relative) {
    const auto text = [&](const QString& key) { return relative.value(key).toString().trimmed(); };
    const QString birthday = text(u"birthday"_s);
    return {{u"name"_s, text(u"name"_s)},
            {u"relation"_s, text(u"relation"_s)},
            {u"gender"_s, genderCode(text(u"gender"_s))},
            {u"birthday"_s, birthday.isEmpty() ? QJsonValue(QJsonValue::Null) : birthday},
            {u"id_card"_s, text(u"id_card"_s)},
            {u"passport"_s, text(u"passport"_s)},
            {u"phone"_s, text(u"phone"_s)},
            {u"remark"_s, text(u"remark"_s)}};
}

// The checks run in order name, relation, phone, and only the first failing message is returned.
// An empty phone is allowed. The pattern needs exactly 11 digits starting with 1 then 3 to 9, so
// "13812345678" passes and "12812345678" fails. Hyphens and blanks are not stripped here, so
// "138-1234-5678" fails, which is stricter than isValidPhone().
QString relativeInputProblem(const QJsonObject& relative) {
    if (relative.value(u"name"_s).toString().trimmed().isEmpty())
        return u"请输入关系人姓名"_s;
    if (relative.value(u"relation"_s).toString().trimmed().isEmpty())
        return u"请选择关系"_s;
    static const QRegularExpression mobile(u"^1[3-9]\\d{9}$"_s);
    const QString phone = relative.value(u"phone"_s).toString().trimmed();
    if (!phone.isEmpty() && !mobile.match(phone).hasMatch())
        return u"请输入正确的 11 位手机号"_s;
    return {};
}

}  // namespace xianyue::customers
