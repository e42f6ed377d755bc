/*
 * Turns each CollectionDefinition into five HTTP routes over the generic record store. declare
 * wraps the definition and a CollectionEndpoints object in shared pointers that every bound
 * handler captures, so both live as long as the routes; the registry also keeps the definition by
 * name for find. A write strips server-owned fields, trims texts, checks types and required
 * fields, and runs the declared prepare hook. It then checks uniqueness and stores inside one
 * transaction. Every answer goes through present, which copies `id` into the alias field and
 * applies the declared present hook.
 */
#include "service/collections/collection_registry.h"

#include "service/collections/list_query.h"
#include "service/collections/record_rules.h"
#include "service/http/api_request.h"
#include "service/http/router.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// The five generic endpoints of one declared collection.
class CollectionEndpoints {
public:
    // Holds references to the database and the record store, which must outlive the endpoints and
    // every route bound to them.
    CollectionEndpoints(std::shared_ptr<const CollectionDefinition> definition,
                        const Database& database, const RecordStore& records)
        : m_definition(std::move(definition)), m_db(database), m_records(records) {}

    // The store pages, filters and sorts from readListQuery. readPaging is read again only to echo
    // page and per_page in the answer, and returns the same values because the request is the
    // same.
    ApiResponse list(const ApiRequest& request) const {
        const RecordPage page =
            m_records.list(m_definition->name, readListQuery(request, *m_definition));
        PageSlice slice;
        const Paging paging = readPaging(request, m_definition->pageStyle);
        slice.page = paging.page;
        slice.perPage = paging.perPage;
        slice.total = page.total;
        for (const QJsonObject& row : page.rows) {
            slice.rows.append(present(row));
        }
        return ApiResponse::page(slice, m_definition->pageStyle);
    }

    ApiResponse get(const ApiRequest& request) const {
        return ApiResponse::ok(present(existing(request.param(u"id"_s))));
    }

    // Validation runs before the transaction opens. The uniqueness check and the insert run inside
    // it, so they see the same stored data.
    ApiResponse create(const ApiRequest& request) const {
        QJsonObject record = trimmedTexts(withoutServerFields(request.jsonObject(), *m_definition));
        validate(record, std::nullopt);
        Database::Transaction transaction(m_db);
        checkUnique(record, {});
        QString id;
        // Without an alias field the store picks the id itself.
        if (!m_definition->idField.isEmpty()) {
            // The alias must equal the id the store assigns, so assign it here.
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            record.insert(u"id"_s, id);
            record.insert(m_definition->idField, id);
        }
        const QJsonObject stored = m_records.insert(m_definition->name, record);
        transaction.commit();
        return ApiResponse::ok(present(stored), 201);
    }

    // The stored record is read inside the transaction and the sent changes are laid over it field
    // by field. The merged record is then validated whole, so prepare sees the full result next to
    // the previous record.
    ApiResponse update(const ApiRequest& request) const {
        const QString id = request.param(u"id"_s);
        const QJsonObject body = request.jsonObject();
        Database::Transaction transaction(m_db);
        const QJsonObject previous = existing(id);
        // A client that sends the version it read is told when someone saved in between.
        const QJsonValue sentVersion = body.value(u"version"_s);
        if (sentVersion.isDouble() &&
            sentVersion.toInt() != previous.value(u"version"_s).toInt(1)) {
            throw ApiError::conflict(u"数据已被其他操作更新，请刷新后重新提交"_s);
        }
        QJsonObject record = previous;
        const QJsonObject changes = trimmedTexts(withoutServerFields(body, *m_definition));
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            record.insert(it.key(), it.value());
        }
        FieldErrors errors;
        // The sent changes are type-checked on their own first, so a bad value from the client is
        // reported before any check of the merged record.
        checkTypes(changes, *m_definition, errors);
        errors.throwIfAny();
        validate(record, previous);
        // The record's own id is excluded, so keeping an unchanged unique value does not conflict
        // with itself.
        checkUnique(record, id);
        const QJsonObject stored = m_records.update(m_definition->name, id, record);
        transaction.commit();
        return ApiResponse::ok(present(stored));
    }

    // Delete reads no version and opens no transaction. It answers 404 when the store reports that
    // nothing was removed.
    ApiResponse remove(const ApiRequest& request) const {
        if (!m_records.remove(m_definition->name, request.param(u"id"_s))) {
            throw notFound();
        }
        return ApiResponse::noContent();
    }

private:
    // Loads a record by id or throws the collection's 404.
    QJsonObject existing(const QString& id) const {
        std::optional<QJsonObject> record = m_records.find(m_definition->name, id);
        if (!record) {
            throw notFound();
        }
        return *record;
    }

    ApiError notFound() const {
        // Collections without a label fall back to a generic word for record in the message.
        const QString label = m_definition->label.isEmpty() ? u"记录"_s : m_definition->label;
        return ApiError::notFound(label + u"不存在或已被删除"_s);
    }

    // Type and required errors are gathered together and thrown before prepare runs, so prepare
    // only sees records that passed the declared checks. Errors that prepare adds are thrown in a
    // second round.
    void validate(QJsonObject& record, const std::optional<QJsonObject>& previous) const {
        FieldErrors errors;
        checkTypes(record, *m_definition, errors);
        checkRequired(record, *m_definition, errors);
        errors.throwIfAny();
        if (m_definition->prepare) {
            m_definition->prepare(record, previous, errors);
            errors.throwIfAny();
        }
    }

    // Blank values are skipped, so any number of records may leave a unique field empty. On create
    // `exceptId` is empty and nothing is excluded.
    void checkUnique(const QJsonObject& record, const QString& exceptId) const {
        for (const QString& field : m_definition->unique) {
            const QJsonValue value = record.value(field);
            if (!isBlank(value) && m_records.hasValue(m_definition->name, field, value, exceptId)) {
                throw ApiError::conflict(m_definition->fieldLabel(field) + u"“"_s +
                                         value.toVariant().toString() + u"”已存在，请勿重复提交"_s);
            }
        }
    }

    // The alias always mirrors `id` on the way out, even for stored records that lack it.
    QJsonObject present(QJsonObject record) const {
        if (!m_definition->idField.isEmpty()) {
            record.insert(m_definition->idField, record.value(u"id"_s));
        }
        return m_definition->present ? m_definition->present(record) : record;
    }

    std::shared_ptr<const CollectionDefinition> m_definition;
    const Database& m_db;
    const RecordStore& m_records;
};

// Turns a CollectionEndpoints member pointer into a route handler that holds the shared endpoints
// object.
template <auto Method>
Handler bind(std::shared_ptr<const CollectionEndpoints> endpoints) {
    return [endpoints](const ApiRequest& request) { return ((*endpoints).*Method)(request); };
}

}  // namespace

// The options lambda captures `definition` by reference and is used only inside this call. The
// definition's capability applies to all five routes, and each operation takes its own permission
// list.
void CollectionRegistry::declare(CollectionDefinition declared) {
    auto definition = std::make_shared<const CollectionDefinition>(std::move(declared));
    auto endpoints = std::make_shared<const CollectionEndpoints>(definition, m_db, m_records);
    const QString one = definition->path + u"/{id}"_s;
    const auto options = [&definition](const QStringList& codes) {
        return RouteOptions{Access::SignedIn, codes, definition->capability};
    };
    m_router.add(HttpMethod::Get, definition->path, bind<&CollectionEndpoints::list>(endpoints),
                 options(definition->permissions.view));
    m_router.add(HttpMethod::Get, one, bind<&CollectionEndpoints::get>(endpoints),
                 options(definition->permissions.view));
    m_router.add(HttpMethod::Post, definition->path, bind<&CollectionEndpoints::create>(endpoints),
                 options(definition->permissions.create));
    m_router.add(HttpMethod::Put, one, bind<&CollectionEndpoints::update>(endpoints),
                 options(definition->permissions.update));
    m_router.add(HttpMethod::Delete, one, bind<&CollectionEndpoints::remove>(endpoints),
                 options(definition->permissions.remove));
    m_definitions.insert(definition->name, definition);
}

// Returns null for an undeclared name. The pointer stays valid while the registry holds the shared
// definition.
const CollectionDefinition* CollectionRegistry::find(const QString& name) const {
    const auto it = m_definitions.constFind(name);
    return it == m_definitions.constEnd() ? nullptr : it->get();
}

}  // namespace xianyue::service
