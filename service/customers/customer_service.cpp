/*
 * Applies the customer rules on top of CustomerRepository for customer rows, the record store for
 * stores, tags and categories, and the users table for owner names. Each write follows one path:
 * load or build the JSON record, copy and normalize the editable text fields, check contact data,
 * owner and store, then pass the record through completed() before insert or replace. completed()
 * rebuilds the derived display fields and updated_at. Batch, merge, follow-up and import writes
 * run inside one Database::Transaction that commits only at the end, so an exception thrown midway
 * never reaches the commit. Times are text at a fixed UTC+8 offset, formatted so that comparing
 * them as strings orders them in time.
 */
#include "service/customers/customer_service.h"

#include "service/auth/user_store.h"
#include "service/http/api_error.h"
#include "service/http/api_request.h"
#include "service/seed/seed_registry.h"
#include "service/storage/collection_names.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service::customers {
namespace {

// The text fields that create, update and merge copy from a body. Each is stored trimmed, and
// create and update touch a field only when the body contains its key.
const QStringList kUpdatableTexts = {
    u"customer_name"_s, u"phone"_s,   u"gender"_s,      u"id_card"_s,  u"passport"_s, u"birthday"_s,
    u"customer_type"_s, u"source"_s,  u"category_id"_s, u"store_id"_s, u"owner_id"_s, u"wechat"_s,
    u"contact_email"_s, u"address"_s, u"remark"_s,      u"avatar"_s,   u"status"_s};

QString newId() {
    // Ids are random UUID strings without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Numbers are converted with QString::number and strings are trimmed; any other JSON type reads as
// empty.
QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return QString::number(value.toDouble());
    return value.toString().trimmed();
}

// Drops only whitespace and hyphens, so "138-0000 0000" becomes "13800000000". Other punctuation
// is kept and then fails validPhone.
QString normalizedPhone(const QString& phone) {
    QString result;
    for (const QChar c : phone) {
        if (!c.isSpace() && c != u'-')
            result.append(c);
    }
    return result;
}

// Tests the normalized form: an optional leading plus, then 7 to 20 digits. "+8613800000000"
// passes; "123456" fails as too short.
bool validPhone(const QString& phone) {
    static const QRegularExpression pattern(u"^\\+?[0-9]{7,20}$"_s);
    return pattern.match(normalizedPhone(phone)).hasMatch();
}

// Accepts 15 digits, or 17 digits followed by a digit or an upper-case X. There is no checksum
// test.
bool validIdCard(const QString& idCard) {
    static const QRegularExpression pattern(u"^([0-9]{15}|[0-9]{17}[0-9X])$"_s);
    return pattern.match(idCard).hasMatch();
}

// Removes whitespace and upper-cases, so a trailing lower-case x passes validIdCard once it
// becomes X.
QString normalizedIdCard(const QString& idCard) {
    QString result;
    for (const QChar c : idCard) {
        if (!c.isSpace())
            result.append(c);
    }
    return result.toUpper();
}

// The name is required. Phone and identity number are checked only when present, so a blank phone
// passes here; create adds its own check for that.
void checkContact(const QJsonObject& customer) {
    if (text(customer, u"customer_name"_s).isEmpty())
        throw ApiError::invalid(u"请输入客户全名"_s);
    const QString phone = text(customer, u"phone"_s);
    if (!phone.isEmpty() && !validPhone(phone))
        throw ApiError::invalid(u"手机号码格式不正确"_s);
    const QString idCard = text(customer, u"id_card"_s);
    if (!idCard.isEmpty() && !validIdCard(idCard))
        throw ApiError::invalid(u"身份证号格式不正确"_s);
}

// Splits on any of the separators in the pattern, ASCII and full-width, and drops blank parts:
// "A、B,,C" gives A, B and C.
QStringList splitNames(const QString& joined) {
    QStringList names;
    for (const QString& part : joined.split(QRegularExpression(u"[、,，;；|/]"_s))) {
        if (!part.trimmed().isEmpty())
            names.append(part.trimmed());
    }
    return names;
}

}  // namespace

// A fixed offset with no daylight rule. The zero-padded format makes string comparison follow time
// order, which merge relies on.
QString customerTimeNow() {
    return QDateTime::currentDateTimeUtc()
        .toTimeZone(QTimeZone(8 * 3600))
        .toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// Matches either user_id or employee_id and prefers real_name over username. An empty result also
// means no such user, which requireOwner relies on.
QString CustomerService::ownerName(const QString& ownerId) const {
    if (ownerId.isEmpty())
        return {};
    QSqlQuery row = m_db.run(
        u"SELECT real_name, username FROM users WHERE user_id = ? OR employee_id = ? LIMIT 1"_s,
        {ownerId, ownerId});
    if (!row.next())
        return {};
    const QString name = row.value(0).toString();
    return name.isEmpty() ? row.value(1).toString() : name;
}

// Empty when the store is unknown or has no store_name; requireStore treats both as a missing
// store.
QString CustomerService::storeName(const QString& storeId) const {
    if (storeId.isEmpty())
        return {};
    const std::optional<QJsonObject> store = m_records.find(collection_names::stores(), storeId);
    return store ? store->value(u"store_name"_s).toString() : QString();
}

// A non-empty categoryId matches by id only; the name is tried only when the id is empty. Returns
// an empty object when nothing matches.
QJsonObject CustomerService::categoryOf(const QString& categoryId,
                                        const QString& categoryName) const {
    for (const QJsonObject& category : m_records.all(categoriesCollection())) {
        if ((!categoryId.isEmpty() && category.value(u"id"_s).toString() == categoryId) ||
            (categoryId.isEmpty() && !categoryName.isEmpty() &&
             category.value(u"name"_s).toString() == categoryName))
            return category;
    }
    return {};
}

// Keeps the order of tagIds and drops ids that match no tag; a repeated id yields its name twice.
QJsonArray CustomerService::tagNames(const QJsonArray& tagIds) const {
    const QList<QJsonObject> tags = m_records.all(tagsCollection());
    QJsonArray names;
    for (const QJsonValue id : tagIds) {
        for (const QJsonObject& tag : tags) {
            if (tag.value(u"id"_s).toString() == id.toString())
                names.append(tag.value(u"name"_s));
        }
    }
    return names;
}

void CustomerService::requireOwner(const QString& ownerId) const {
    // An empty owner passes, as for a pooled customer. A non-empty id must resolve to a name.
    if (!ownerId.isEmpty() && ownerName(ownerId).isEmpty())
        throw ApiError::invalid(u"负责人不存在或已停用"_s);
}

void CustomerService::requireStore(const QString& storeId) const {
    if (!storeId.isEmpty() && storeName(storeId).isEmpty())
        throw ApiError::invalid(u"所属门店不存在"_s);
}

// The single not-found path for reads, updates and merges of one customer.
QJsonObject CustomerService::requireCustomer(const QString& customerId) const {
    const std::optional<QJsonObject> customer = m_repository.find(customerId);
    if (!customer)
        throw ApiError::notFound(u"客户不存在或已删除"_s);
    return *customer;
}

// Rebuilds the derived fields from the stored ids on every write, so an owner, store or tag rename
// shows on a customer at its next save.
QJsonObject CustomerService::completed(QJsonObject customer) const {
    const QString ownerId = text(customer, u"owner_id"_s);
    customer.insert(u"owner_name"_s, ownerName(ownerId));
    const QString storeId = text(customer, u"store_id"_s);
    // store_name_snapshot is removed when the customer has no store, so an old name does not stay
    // behind.
    if (!storeId.isEmpty())
        customer.insert(u"store_name_snapshot"_s, storeName(storeId));
    else
        customer.remove(u"store_name_snapshot"_s);
    const QJsonObject category =
        categoryOf(text(customer, u"category_id"_s), text(customer, u"category_name"_s));
    // When a category resolves, its id and name are written together; a record with only a
    // matching category_name gains the id. An unmatched category leaves both fields as given.
    if (!category.isEmpty()) {
        customer.insert(u"category_id"_s, category.value(u"id"_s));
        customer.insert(u"category_name"_s, category.value(u"name"_s));
    }
    // is_premium is false when no category matches.
    customer.insert(u"is_premium"_s, category.value(u"is_premium"_s).toBool());
    QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
    const QJsonArray tagIds = custom.value(u"tag_ids"_s).toArray();
    custom.insert(u"tag_names"_s, tagNames(tagIds));
    // tag_names is rebuilt from custom_fields.tag_ids on every write.
    customer.insert(u"custom_fields"_s, custom);
    customer.insert(u"updated_at"_s, customerTimeNow());
    return customer;
}

QJsonObject CustomerService::detail(const QString& customerId) const {
    QJsonObject customer = requireCustomer(customerId);
    // Follow-ups are attached only to the returned copy; they are not part of the stored record.
    customer.insert(u"follow_ups"_s, m_repository.followUps(customerId));
    return customer;
}

QJsonObject CustomerService::create(const Caller& caller, const QJsonObject& body) const {
    QJsonObject customer;
    for (const QString& key : kUpdatableTexts) {
        if (body.contains(key))
            customer.insert(key, text(body, key));
    }
    // phone and id_card are always written in normalized form, even when the body lacks them, so
    // the checks below see the cleaned values.
    customer.insert(u"phone"_s, normalizedPhone(text(body, u"phone"_s)));
    customer.insert(u"id_card"_s, normalizedIdCard(text(body, u"id_card"_s)));
    // Unlike update, creation requires a phone and a customer type.
    if (text(customer, u"phone"_s).isEmpty())
        throw ApiError::invalid(u"请输入手机号码"_s);
    if (text(customer, u"customer_type"_s).isEmpty())
        throw ApiError::invalid(u"请选择客户类型"_s);
    checkContact(customer);
    QString owner = text(body, u"owner_id"_s);
    // With no owner_id in the body, the caller becomes owner and must still resolve in
    // requireOwner.
    if (owner.isEmpty())
        owner = caller.userId;
    requireOwner(owner);
    requireStore(text(body, u"store_id"_s));
    const QString now = customerTimeNow();
    customer.insert(u"customer_id"_s, newId());
    // Every customer gets the same stable seeded enterprise id.
    customer.insert(u"enterprise_id"_s, SeedContext::stableId(u"enterprise"_s));
    customer.insert(u"owner_id"_s, owner);
    customer.insert(u"source"_s,
                    text(body, u"source"_s).isEmpty() ? u"other"_s : text(body, u"source"_s));
    customer.insert(u"status"_s, u"active"_s);
    customer.insert(u"is_in_pool"_s, false);
    customer.insert(u"total_spent"_s, 0);
    customer.insert(u"balance_available"_s, u"0.00"_s);
    customer.insert(u"order_count"_s, 0);
    customer.insert(u"last_follow_up_at"_s, QString());
    customer.insert(u"created_at"_s, now);
    QJsonObject custom = body.value(u"custom_fields"_s).toObject();
    // A top-level tag_ids array takes precedence; otherwise custom_fields.selected_tag_ids is
    // used. The chosen list is stored as custom_fields.tag_ids.
    const QJsonArray tagIds = body.value(u"tag_ids"_s).isArray()
                                  ? body.value(u"tag_ids"_s).toArray()
                                  : custom.value(u"selected_tag_ids"_s).toArray();
    custom.insert(u"tag_ids"_s, tagIds);
    customer.insert(u"custom_fields"_s, custom);
    customer.insert(u"extra_fields"_s, body.value(u"extra_fields"_s).toArray());
    customer = completed(customer);
    m_repository.insert(customer);
    return customer;
}

// A partial update: only keys present in the body change. Contact, owner and store checks run on
// the merged record, so stored values are checked again even when the body leaves them out.
QJsonObject CustomerService::update(const QString& customerId, const QJsonObject& body) const {
    QJsonObject customer = requireCustomer(customerId);
    for (const QString& key : kUpdatableTexts) {
        if (body.contains(key))
            customer.insert(key, text(body, key));
    }
    if (body.contains(u"phone"_s))
        customer.insert(u"phone"_s, normalizedPhone(text(body, u"phone"_s)));
    if (body.contains(u"id_card"_s))
        customer.insert(u"id_card"_s, normalizedIdCard(text(body, u"id_card"_s)));
    checkContact(customer);
    requireOwner(text(customer, u"owner_id"_s));
    requireStore(text(customer, u"store_id"_s));
    // custom_fields is merged key by key, not replaced. A top-level tag_ids array then overrides
    // custom_fields.tag_ids.
    if (body.value(u"custom_fields"_s).isObject()) {
        QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
        const QJsonObject changes = body.value(u"custom_fields"_s).toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            custom.insert(it.key(), it.value());
        customer.insert(u"custom_fields"_s, custom);
    }
    if (body.value(u"tag_ids"_s).isArray()) {
        QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
        custom.insert(u"tag_ids"_s, body.value(u"tag_ids"_s));
        customer.insert(u"custom_fields"_s, custom);
    }
    if (body.value(u"extra_fields"_s).isArray())
        customer.insert(u"extra_fields"_s, body.value(u"extra_fields"_s));
    customer = completed(customer);
    m_repository.replace(customer);
    return customer;
}

void CustomerService::remove(const QString& customerId) const {
    // The repository returns false for an id it does not hold.
    if (!m_repository.remove(customerId))
        throw ApiError::notFound(u"客户不存在或已删除"_s);
}

// All deletions commit together. Unknown ids add 0, so three ids with one unknown return 2.
qint64 CustomerService::removeMany(const QStringList& customerIds) const {
    Database::Transaction transaction(m_db);
    qint64 removed = 0;
    for (const QString& id : customerIds)
        removed += m_repository.remove(id) ? 1 : 0;
    transaction.commit();
    return removed;
}

QJsonObject CustomerService::assign(const QString& customerId, const QString& ownerId) const {
    // The owner is checked before the customer is loaded, so a bad owner gives an invalid error
    // even for an unknown id. Assigning always takes the customer out of the pool.
    if (ownerId.isEmpty())
        throw ApiError::invalid(u"请选择负责人"_s);
    requireOwner(ownerId);
    QJsonObject customer = requireCustomer(customerId);
    customer.insert(u"owner_id"_s, ownerId);
    customer.insert(u"is_in_pool"_s, false);
    customer = completed(customer);
    m_repository.replace(customer);
    return customer;
}

// An empty storeId keeps each customer's store; a given one must exist and is applied to every
// found customer. Unknown ids are skipped and not counted.
qint64 CustomerService::assignMany(const QStringList& customerIds, const QString& ownerId,
                                   const QString& storeId) const {
    if (ownerId.isEmpty())
        throw ApiError::invalid(u"请选择已开通账号且在职的员工"_s);
    requireOwner(ownerId);
    requireStore(storeId);
    Database::Transaction transaction(m_db);
    qint64 assigned = 0;
    for (const QString& id : customerIds) {
        std::optional<QJsonObject> customer = m_repository.find(id);
        if (!customer)
            continue;
        customer->insert(u"owner_id"_s, ownerId);
        customer->insert(u"is_in_pool"_s, false);
        if (!storeId.isEmpty())
            customer->insert(u"store_id"_s, storeId);
        m_repository.replace(completed(*customer));
        ++assigned;
    }
    transaction.commit();
    return assigned;
}

// A target store is required and must exist. Ids with no customer are skipped and not counted.
qint64 CustomerService::moveToStore(const QStringList& customerIds, const QString& storeId) const {
    if (storeId.isEmpty())
        throw ApiError::invalid(u"请选择目标门店"_s);
    requireStore(storeId);
    Database::Transaction transaction(m_db);
    qint64 updated = 0;
    for (const QString& id : customerIds) {
        std::optional<QJsonObject> customer = m_repository.find(id);
        if (!customer)
            continue;
        customer->insert(u"store_id"_s, storeId);
        m_repository.replace(completed(*customer));
        ++updated;
    }
    transaction.commit();
    return updated;
}

// The target keeps its own non-empty text fields and takes the source's only where its own is
// empty. Both customers are loaded before the transaction starts.
QJsonObject CustomerService::merge(const QString& customerId,
                                   const QString& sourceCustomerId) const {
    if (sourceCustomerId.isEmpty() || sourceCustomerId == customerId)
        throw ApiError::invalid(u"请选择要合并的其他客户"_s);
    QJsonObject target = requireCustomer(customerId);
    const QJsonObject source = requireCustomer(sourceCustomerId);
    Database::Transaction transaction(m_db);
    for (const QString& key : kUpdatableTexts) {
        if (text(target, key).isEmpty() && !text(source, key).isEmpty())
            target.insert(key, source.value(key));
    }
    // Totals are added: 100.5 spent plus 20 gives 120.5, and 3 orders plus 2 gives 5.
    target.insert(u"total_spent"_s, target.value(u"total_spent"_s).toDouble() +
                                        source.value(u"total_spent"_s).toDouble());
    target.insert(u"order_count"_s,
                  target.value(u"order_count"_s).toInt() + source.value(u"order_count"_s).toInt());
    // Keeps the later last_follow_up_at by comparing the UTC+8 timestamp strings.
    if (text(source, u"last_follow_up_at"_s) > text(target, u"last_follow_up_at"_s))
        target.insert(u"last_follow_up_at"_s, source.value(u"last_follow_up_at"_s));
    // Follow-ups and relatives move to the target before the source row is deleted, and the target
    // is rewritten last. All of it is in the same transaction.
    m_repository.moveChildren(sourceCustomerId, customerId);
    m_repository.remove(sourceCustomerId);
    target = completed(target);
    m_repository.replace(target);
    transaction.commit();
    return target;
}

void CustomerService::abandon(const QString& customerId) const {
    QJsonObject customer = requireCustomer(customerId);
    // A pooled customer cannot be abandoned again. Pooling clears the owner and records
    // manual_reclaim as the entry source.
    if (customer.value(u"is_in_pool"_s).toBool())
        throw ApiError::conflict(u"客户已在公海中"_s);
    customer.insert(u"is_in_pool"_s, true);
    customer.insert(u"owner_id"_s, QString());
    customer.insert(u"pool_entry_source"_s, u"manual_reclaim"_s);
    m_repository.replace(completed(customer));
}

QJsonObject CustomerService::claim(const Caller& caller, const QString& customerId) const {
    QJsonObject customer = requireCustomer(customerId);
    // Only a pooled customer can be claimed. The caller becomes owner and the pool entry source is
    // removed.
    if (!customer.value(u"is_in_pool"_s).toBool())
        throw ApiError::conflict(u"该客户已被领取"_s);
    customer.insert(u"is_in_pool"_s, false);
    customer.insert(u"owner_id"_s, caller.userId);
    customer.remove(u"pool_entry_source"_s);
    customer = completed(customer);
    m_repository.replace(customer);
    return customer;
}

QJsonObject CustomerService::addFollowUp(const Caller& caller, const QString& customerId,
                                         const QJsonObject& body) const {
    QJsonObject customer = requireCustomer(customerId);
    const QString content = text(body, u"content"_s);
    if (content.isEmpty())
        throw ApiError::invalid(u"请输入跟进内容"_s);
    const QString now = customerTimeNow();
    const QString next = text(body, u"next_follow_date"_s);
    // user_name is resolved once when the follow-up is written and is stored with it.
    const QJsonObject followUp{{u"follow_up_id"_s, newId()},
                               {u"customer_id"_s, customerId},
                               {u"user_id"_s, caller.userId},
                               {u"user_name"_s, ownerName(caller.userId)},
                               {u"created_at"_s, now},
                               {u"content"_s, content},
                               {u"type"_s, text(body, u"type"_s)},
                               {u"next_follow_date"_s, next}};
    // The follow-up row and the customer's updated last_follow_up_at, follow_up_count and
    // next_action are written in one transaction.
    Database::Transaction transaction(m_db);
    m_repository.addFollowUp(followUp);
    customer.insert(u"last_follow_up_at"_s, now);
    // A missing follow_up_count reads as 0, so the first follow-up sets it to 1.
    customer.insert(u"follow_up_count"_s, customer.value(u"follow_up_count"_s).toInt() + 1);
    QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
    // next_action shows the next follow-up date when one is given; otherwise it holds the content
    // itself.
    custom.insert(u"next_action"_s, next.isEmpty() ? content : u"下次跟进："_s + next);
    customer.insert(u"custom_fields"_s, custom);
    m_repository.replace(completed(customer));
    transaction.commit();
    return followUp;
}

ImportCounts CustomerService::import(const QJsonArray& rows, const QString& ownerId,
                                     const QString& storeId) const {
    // Owner and store are checked once for the whole batch, and tags are loaded once, before the
    // loop.
    requireOwner(ownerId);
    requireStore(storeId);
    const QList<QJsonObject> tags = m_records.all(tagsCollection());
    ImportCounts counts;
    Database::Transaction transaction(m_db);
    for (const QJsonValue value : rows) {
        const QJsonObject row = value.toObject();
        const QString name = text(row, u"customer_name"_s);
        const QString phone = normalizedPhone(text(row, u"phone"_s));
        const QString idCard = normalizedIdCard(text(row, u"id_card"_s));
        // Rows with no name, or with a phone or identity number present but malformed after
        // normalization, are skipped without touching the database.
        if (name.isEmpty() || (!phone.isEmpty() && !validPhone(phone)) ||
            (!idCard.isEmpty() && !validIdCard(idCard))) {
            ++counts.skipped;
            continue;
        }
        try {
            // A matching customer, by identity number or else by name and phone, is updated in
            // place. Otherwise a new record with import defaults is used; value_or builds that
            // default object even when a match exists.
            std::optional<QJsonObject> existing = m_repository.findMatch(idCard, name, phone);
            QJsonObject customer = existing.value_or(
                QJsonObject{{u"customer_id"_s, newId()},
                            {u"enterprise_id"_s, SeedContext::stableId(u"enterprise"_s)},
                            {u"source"_s, u"excel_import"_s},
                            {u"status"_s, u"active"_s},
                            {u"is_in_pool"_s, false},
                            {u"total_spent"_s, 0},
                            {u"balance_available"_s, u"0.00"_s},
                            {u"order_count"_s, 0},
                            {u"last_follow_up_at"_s, QString()},
                            {u"created_at"_s, customerTimeNow()}});
            // Besides the name, only non-empty cells overwrite, so a blank cell keeps the existing
            // value.
            customer.insert(u"customer_name"_s, name);
            for (const QString& key : {u"passport"_s, u"birthday"_s, u"contact_email"_s,
                                       u"address"_s, u"customer_type"_s, u"category_name"_s}) {
                if (!text(row, key).isEmpty())
                    customer.insert(key, text(row, key));
            }
            if (!phone.isEmpty())
                customer.insert(u"phone"_s, phone);
            if (!idCard.isEmpty())
                customer.insert(u"id_card"_s, idCard);
            const QString gender = text(row, u"gender"_s);
            // Only the two exact gender labels are mapped to male or female; any other value
            // leaves gender unchanged.
            if (gender == u"男"_s || gender == u"女"_s)
                customer.insert(u"gender"_s, gender == u"男"_s ? u"male"_s : u"female"_s);
            // A category name in the row removes the stored category_id, so completed() resolves
            // the category by name.
            if (!text(row, u"category_name"_s).isEmpty())
                customer.remove(u"category_id"_s);
            // Owner, store and the pool flag are overwritten for every imported row, matched ones
            // included; an empty storeId clears the store.
            customer.insert(u"owner_id"_s, ownerId);
            customer.insert(u"store_id"_s, storeId);
            customer.insert(u"is_in_pool"_s, false);
            QJsonObject custom = customer.value(u"custom_fields"_s).toObject();
            QJsonArray tagIds = custom.value(u"tag_ids"_s).toArray();
            // Tag names are matched exactly to tag records and appended as ids. Existing ids are
            // kept and repeats are skipped.
            for (const QString& tagName : splitNames(text(row, u"tag_name"_s))) {
                for (const QJsonObject& tag : tags) {
                    if (tag.value(u"name"_s).toString() == tagName &&
                        !tagIds.contains(tag.value(u"id"_s)))
                        tagIds.append(tag.value(u"id"_s));
                }
            }
            custom.insert(u"tag_ids"_s, tagIds);
            // An extra field with the name checked here is copied into
            // custom_fields.wanted_destination. extra_fields itself is then replaced by the row's
            // array.
            for (const QJsonValue extra : row.value(u"extra_fields"_s).toArray()) {
                const QJsonObject pair = extra.toObject();
                if (pair.value(u"name"_s).toString() == u"意向目的地"_s)
                    custom.insert(u"wanted_destination"_s, pair.value(u"value"_s));
            }
            customer.insert(u"custom_fields"_s, custom);
            customer.insert(u"extra_fields"_s, row.value(u"extra_fields"_s).toArray());
            customer = completed(customer);
            if (existing)
                m_repository.replace(customer);
            else
                m_repository.insert(customer);
            ++counts.imported;
        } catch (const DatabaseError&) {
            ++counts.errors;
        }
    }
    // Only a loop that finishes commits its imported rows; the returned counts cover every row.
    transaction.commit();
    return counts;
}

}  // namespace xianyue::service::customers
