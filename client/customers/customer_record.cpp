/*
 * Turns customer and reference-data JSON from the service into CustomerRecord, ReferenceOption and
 * OwnerCandidate values, accepting several alternate key names per field and filling defaults when
 * values are missing. normalizeCustomer reads a raw customer, and CustomerRecord::toJson writes it
 * back under keys that normalizeCustomer also accepts, so a record can travel as JSON and be read
 * again. The option readers share one routine that unwraps list envelopes and completes a missing
 * value or label from the other. Small tables map source codes and gender spellings to display
 * labels.
 */
#include "client/customers/customer_record.h"

#include "client/core/common/json_read.h"

#include <QSet>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Status values that readStatus accepts, all in lower case.
const QStringList& knownStatuses() {
    static const QStringList statuses = {u"active"_s, u"inactive"_s, u"pending"_s, u"sleeping"_s};
    return statuses;
}

// Source codes in lower case with their display labels; selectableCustomerSources keeps this
// order.
const QList<CodeLabel>& sourceTable() {
    static const QList<CodeLabel> table = {
        {u"referral"_s, u"转介绍"_s},
        {u"online"_s, u"线上"_s},
        {u"offline"_s, u"线下"_s},
        {u"walk_in"_s, u"上门"_s},
        {u"phone"_s, u"电话"_s},
        {u"website"_s, u"官网"_s},
        {u"social"_s, u"社交媒体"_s},
        {u"ad"_s, u"广告"_s},
        {u"excel_import"_s, u"Excel 导入"_s},
        {u"other"_s, u"其他"_s},
    };
    return table;
}

// Reads a single key through firstText, the same reader used where several keys are tried in turn.
QString text(const QJsonObject& object, QStringView key) {
    return json::firstText(object, {key});
}

// Empty values are left out of the object entirely rather than written as empty strings.
void putText(QJsonObject& object, const QString& key, const QString& value) {
    if (!value.isEmpty())
        object.insert(key, value);
}

// status_code is tried before status, each lowercased: with status_code "x" and status "Pending"
// the result is "pending". When neither holds a known status, the record counts as active.
QString readStatus(const QJsonObject& raw) {
    for (QStringView key : {u"status_code", u"status"}) {
        const QString value = text(raw, key).toLower();
        if (knownStatuses().contains(value))
            return value;
    }
    return u"active"_s;
}

QList<ReferenceOption> readOptions(const QJsonValue& list,
                                   std::initializer_list<QStringView> values,
                                   std::initializer_list<QStringView> labels,
                                   std::initializer_list<QStringView> colors = {}) {
    QList<ReferenceOption> options;
    // A list wrapped in an object is unwrapped from its first present data, items or list member;
    // any other value is used as the array itself.
    const QJsonValue items = list.isObject()
                                 ? json::firstPresent(list.toObject(), {u"data", u"items", u"list"})
                                       .value_or(QJsonValue())
                                 : list;
    for (const QJsonValue item : json::toArray(items)) {
        const QJsonObject object = json::toObject(item);
        ReferenceOption option{json::firstText(object, values), json::firstText(object, labels),
                               colors.size() ? json::firstText(object, colors) : QString()};
        // An entry with neither value nor label is skipped. One with only a label uses it as the
        // value too, and the reverse, so {name: "VIP"} yields value and label "VIP".
        if (option.value.isEmpty() && option.label.isEmpty())
            continue;
        if (option.value.isEmpty())
            option.value = option.label;
        if (option.label.isEmpty())
            option.label = option.value;
        options.append(option);
    }
    return options;
}

}  // namespace

// Matching uses the trimmed, lowercased code, so " Online " gives 线上. A blank code gives 其他, and
// an unknown code is returned trimmed in its own case.
QString customerSourceLabel(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return u"其他"_s;
    const QString lower = trimmed.toLower();
    for (const CodeLabel& entry : sourceTable()) {
        if (entry.code == lower)
            return entry.label;
    }
    return trimmed;
}

const QList<CodeLabel>& selectableCustomerSources() {
    // Built once on the first call and holds every source except excel_import.
    static const QList<CodeLabel> sources = [] {
        QList<CodeLabel> list;
        for (const CodeLabel& entry : sourceTable()) {
            if (entry.code != u"excel_import")
                list.append(entry);
        }
        return list;
    }();
    return sources;
}

CustomerRecord normalizeCustomer(const QJsonObject& raw) {
    CustomerRecord record;
    record.customerId = text(raw, u"customer_id");
    record.enterpriseId = text(raw, u"enterprise_id");
    record.ownerId = text(raw, u"owner_id");
    record.storeId = text(raw, u"store_id");
    // The snapshot name wins over the current store name when both exist.
    record.storeName = json::firstText(raw, {u"store_name_snapshot", u"store_name"});
    record.customerName = text(raw, u"customer_name");
    record.avatar = text(raw, u"avatar");
    record.wechat = text(raw, u"wechat");
    record.idCard = text(raw, u"id_card");
    record.contactEmail = text(raw, u"contact_email");
    record.address = text(raw, u"address");
    record.passport = text(raw, u"passport");
    record.remark = text(raw, u"remark");
    record.phone = json::firstText(raw, {u"phone", u"contact_phone"});
    // A missing type reads as individual.
    record.customerType = json::firstText(raw, {u"customer_type"}, u"individual"_s);
    record.gender = text(raw, u"gender");
    record.birthday = json::firstText(raw, {u"birthday", u"birthday_text"});
    record.status = readStatus(raw);
    // sourceCode keeps the raw code lowercased but untrimmed for writing back, while source holds
    // its display label from customerSourceLabel.
    record.sourceCode = text(raw, u"source").toLower();
    record.source = customerSourceLabel(text(raw, u"source"));
    record.poolEntrySource = text(raw, u"pool_entry_source");
    record.categoryId = text(raw, u"category_id");
    record.categoryName = json::firstText(raw, {u"category_name"}, u"未分级"_s);
    // Only a JSON boolean true counts; a string "true" or the number 1 leaves the customer out of
    // the pool.
    record.isInPool = raw.value(u"is_in_pool").isBool() && raw.value(u"is_in_pool").toBool();
    record.createdAt = text(raw, u"created_at");
    record.ownerName = json::firstText(raw, {u"owner_name"}, u"未分配"_s);
    // A missing or unreadable number becomes 0.
    record.totalSpent = json::toNumber(raw.value(u"total_spent")).value_or(0);
    // The balance stays text, with "0.00" as its default.
    record.balanceAvailable = json::firstText(raw, {u"balance_available"}, u"0.00"_s);
    record.orderCount = int(json::toNumber(raw.value(u"order_count")).value_or(0));
    record.lastFollowUpAt = text(raw, u"last_follow_up_at");

    // Custom fields are copied out into typed members and then rewritten in place, so the stored
    // object carries tag_ids and tag_names under those names whichever alternate key they came
    // from.
    QJsonObject custom = json::toObject(raw.value(u"custom_fields"));
    record.tagIds = json::toTextList(
        json::firstPresent(custom, {u"tag_ids", u"selected_tag_ids"}).value_or(QJsonValue()));
    record.tagNames = json::toTextList(
        json::firstPresent(custom, {u"tag_names", u"selected_tag_labels"}).value_or(QJsonValue()));
    record.wantedDestination = text(custom, u"wanted_destination");
    record.nextAction = text(custom, u"next_action");
    record.visitedDestinations = json::toTextList(custom.value(u"visited_destinations"));
    // Falls back to the wanted destination when no latest destination is set.
    record.latestDestination =
        json::firstText(custom, {u"latest_destination", u"wanted_destination"});
    record.lastTravelDate = text(custom, u"last_travel_date");
    custom.insert(u"tag_ids"_s, QJsonArray::fromStringList(record.tagIds));
    custom.insert(u"tag_names"_s, QJsonArray::fromStringList(record.tagNames));
    // These keys are reduced to their text form only where present, so absent ones are not added.
    for (QStringView key : {u"wanted_destination", u"unvisited_destination", u"next_action"}) {
        if (custom.contains(key))
            custom.insert(key.toString(), text(custom, key));
    }
    record.customFields = custom;

    record.followUps = json::toArray(raw.value(u"follow_ups"));
    // When follow_up_count is missing, the count is the length of the follow_ups array, so 3
    // entries give 3.
    record.followUpCount =
        int(json::toNumber(raw.value(u"follow_up_count")).value_or(record.followUps.size()));
    return record;
}

// Writes keys that normalizeCustomer reads, so the object can be normalized again. source holds
// the code, with the label beside it in source_label.
QJsonObject CustomerRecord::toJson() const {
    QJsonObject object;
    object.insert(u"customer_id"_s, customerId);
    putText(object, u"enterprise_id"_s, enterpriseId);
    putText(object, u"owner_id"_s, ownerId);
    putText(object, u"store_id"_s, storeId);
    putText(object, u"store_name"_s, storeName);
    object.insert(u"customer_name"_s, customerName);
    putText(object, u"avatar"_s, avatar);
    putText(object, u"wechat"_s, wechat);
    putText(object, u"id_card"_s, idCard);
    putText(object, u"contact_email"_s, contactEmail);
    putText(object, u"address"_s, address);
    putText(object, u"passport"_s, passport);
    putText(object, u"remark"_s, remark);
    object.insert(u"phone"_s, phone);
    object.insert(u"customer_type"_s, customerType);
    putText(object, u"gender"_s, gender);
    object.insert(u"birthday"_s, birthday);
    // Status goes under both keys, so a reader that checks either one finds it.
    object.insert(u"status"_s, status);
    object.insert(u"status_code"_s, status);
    object.insert(u"source"_s, sourceCode);
    object.insert(u"source_label"_s, source);
    putText(object, u"pool_entry_source"_s, poolEntrySource);
    putText(object, u"category_id"_s, categoryId);
    object.insert(u"category_name"_s, categoryName);
    object.insert(u"is_in_pool"_s, isInPool);
    object.insert(u"created_at"_s, createdAt);
    object.insert(u"custom_fields"_s, customFields);
    object.insert(u"owner_name"_s, ownerName);
    object.insert(u"total_spent"_s, totalSpent);
    object.insert(u"balance_available"_s, balanceAvailable);
    object.insert(u"order_count"_s, orderCount);
    object.insert(u"last_follow_up_at"_s, lastFollowUpAt);
    object.insert(u"follow_ups"_s, followUps);
    object.insert(u"follow_up_count"_s, followUpCount);
    return object;
}

QList<ReferenceOption> readTagOptions(const QJsonValue& list) {
    return readOptions(list, {u"tag_id", u"id"}, {u"name", u"tag_name", u"label"},
                       {u"color", u"tag_color"});
}

QList<ReferenceOption> readCategoryOptions(const QJsonValue& list) {
    return readOptions(list, {u"category_id", u"id"}, {u"name", u"category_name", u"label"});
}

QList<ReferenceOption> readStoreOptions(const QJsonValue& list) {
    return readOptions(list, {u"store_id", u"id"}, {u"store_name", u"name", u"store_code"});
}

QList<ReferenceOption> defaultCustomerTypes() {
    return {{u"individual"_s, u"个人客户"_s, {}}, {u"enterprise"_s, u"企业客户"_s, {}}};
}

// Looks through the field definitions for the customer-type field: key customer_type or type in
// any case, or a name containing 客户类型. The first such field that yields at least one option wins;
// otherwise the two default types are returned.
QList<ReferenceOption> readCustomerTypes(const QJsonValue& fields) {
    const QJsonValue items =
        fields.isObject()
            ? json::firstPresent(fields.toObject(), {u"data", u"items"}).value_or(QJsonValue())
            : fields;
    for (const QJsonValue item : json::toArray(items)) {
        const QJsonObject field = json::toObject(item);
        const QString key = json::firstText(field, {u"field_key", u"key"}).toLower();
        const QString name = json::firstText(field, {u"field_name", u"name", u"label"});
        if (key != u"customer_type" && key != u"type" && !name.contains(u"客户类型"))
            continue;
        QList<ReferenceOption> types;
        for (const QJsonValue entry : json::toArray(field.value(u"options"))) {
            // Object options are completed like readOptions, but one left without a value is
            // dropped; plain texts are trimmed and used as both value and label.
            if (entry.isObject()) {
                const QJsonObject option = entry.toObject();
                ReferenceOption read{json::firstText(option, {u"value", u"code", u"key"}),
                                     json::firstText(option, {u"label", u"name", u"text"}),
                                     {}};
                if (read.value.isEmpty())
                    read.value = read.label;
                if (read.label.isEmpty())
                    read.label = read.value;
                if (!read.value.isEmpty())
                    types.append(read);
            } else if (const QString plain = json::toText(entry).value_or(QString()).trimmed();
                       !plain.isEmpty()) {
                types.append({plain, plain, {}});
            }
        }
        if (!types.isEmpty())
            return types;
    }
    return defaultCustomerTypes();
}

QList<OwnerCandidate> readOwnerCandidates(const QJsonValue& list) {
    QList<OwnerCandidate> owners;
    const QJsonValue items =
        list.isObject()
            ? json::firstPresent(list.toObject(), {u"data", u"items"}).value_or(QJsonValue())
            : list;
    // An entry needs both an id and a display name; the name is the first present of several keys,
    // down to employee number or phone.
    QList<OwnerCandidate> read;
    for (const QJsonValue item : json::toArray(items)) {
        const QJsonObject object = json::toObject(item);
        const OwnerCandidate owner{
            json::firstText(object, {u"user_id", u"id", u"employee_id"}),
            json::firstText(object, {u"name", u"employee_name", u"real_name", u"username",
                                     u"user_name", u"employee_no", u"phone"})};
        if (!owner.id.isEmpty() && !owner.name.isEmpty())
            read.append(owner);
    }
    // Passing the entries through appendOwnerCandidates drops repeated ids, keeping the first.
    appendOwnerCandidates(owners, read);
    return owners;
}

// Ids already in owners and ids seen earlier in more are both skipped, so owners [u1] with more
// [u2, u1, u2] becomes [u1, u2], in order.
void appendOwnerCandidates(QList<OwnerCandidate>& owners, const QList<OwnerCandidate>& more) {
    QSet<QString> known;
    for (const OwnerCandidate& owner : owners)
        known.insert(owner.id);
    for (const OwnerCandidate& owner : more) {
        if (!known.contains(owner.id)) {
            known.insert(owner.id);
            owners.append(owner);
        }
    }
}

// Returns the label of the first option with that value, or an empty string when none matches.
QString optionLabel(const QList<ReferenceOption>& options, const QString& value) {
    for (const ReferenceOption& option : options) {
        if (option.value == value)
            return option.label;
    }
    return {};
}

// Only the exact spellings listed count, after trimming; "Male", "MALE" or an empty value gives
// 未填.
QString genderBadge(const QString& gender) {
    const QString value = gender.trimmed();
    if (value == u"男" || value == u"male" || value == u"M" || value == u"m")
        return u"男"_s;
    if (value == u"女" || value == u"female" || value == u"F" || value == u"f")
        return u"女"_s;
    return u"未填"_s;
}

}  // namespace xianyue::customers
