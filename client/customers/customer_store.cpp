/*
 * Keeps a cache of customer records in items_, together with reference lists, owner candidates and
 * list totals, and runs every customer request of the window as a coroutine. The requests store
 * what they return: save() puts a single record into the cache, and invalidateLists() raises
 * listRevision_ so list views reload. reset() raises generation_, and most methods compare a saved
 * copy of it after their await, so results of requests started before a reset are dropped. Each
 * method that uses members after an await first calls ensureAlive(), which throws when the store
 * was destroyed during the request.
 */
#include "client/customers/customer_store.h"

#include "client/core/api/api_client.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Sent as per_page and also used to work out how many pages exist, so both uses always agree.
constexpr int kOwnerPageSize = 100;
// Sets collectIds()'s page size and its stopping test.
constexpr int kExportIdPageSize = 100;

// A store that went away while its request was in flight: whoever awaited it is leaving too.
void ensureAlive(const QPointer<CustomerStore>& self) {
    // After a co_await the coroutine can resume with the store gone; throwing here ends it before
    // any member is touched. The status 0 marks an error that did not come from the service.
    if (!self)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

// Options that carry only a query; the method is left as RequestOptions sets it.
core::RequestOptions getWith(core::QueryItems query) {
    core::RequestOptions options;
    options.query = std::move(query);
    return options;
}

core::RequestOptions sendJson(QByteArray method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = std::move(method);
    options.body = core::jsonBody(body);
    return options;
}

// customerPath("42", u"assign") gives "customers/42/assign", and an empty tail gives
// "customers/42". The id is not checked here, so callers run requireId() first.
QString customerPath(const QString& id, QStringView tail = {}) {
    QString path = u"customers/"_s + id;
    if (!tail.isEmpty())
        path += u'/' + tail.toString();
    return path;
}

// A path segment made of a service id: nothing that could reach another address.
void requireId(const QString& id) {
    // Rejects an empty id, the characters / ? # %, and "." or "..", so a value such as "../stores"
    // cannot change the path. update(), remove() and the other single-customer calls run it before
    // beginAction().
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'?') || id.contains(u'#') ||
        id.contains(u'%') || id == u"." || id == u"..")
        throw core::ApiRequestError(u"客户编号无效"_s, 0);
}

// A list counts its length. Otherwise the integer reading is used, then the numeric reading, then
// 0.
qint64 countOf(const QJsonValue& data, QStringView key) {
    const QJsonObject object = json::toObject(data);
    const QJsonValue value = object.value(key);
    if (value.isArray())
        return value.toArray().size();
    return json::toInteger(value).value_or(json::toNumber(value).value_or(0));
}

// The result of reading employees: failure holds the caught error so loadOwners() can decide
// whether to throw; owners is empty whenever failure is set.
struct EmployeePages {
    QList<OwnerCandidate> owners;
    std::exception_ptr failure;
};

// The client and arguments are taken by value because the task can outlive its caller's frame. A
// QCoro::Task starts running when it is created, so the request goes out right away, and several
// tasks made one after another run at the same time.
QCoro::Task<QJsonValue> getJson(QPointer<core::ApiClient> api, QString path,
                                core::QueryItems query) {
    if (!api)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
    core::RequestOptions options = getWith(std::move(query));
    const QJsonValue data = co_await api->json(std::move(path), std::move(options));
    co_return data;
}

core::QueryItems employeePage(int page) {
    return {{u"page"_s, page}, {u"per_page"_s, kOwnerPageSize}, {u"status"_s, u"active"_s}};
}

// All active employees: the first page, then the others together.
QCoro::Task<EmployeePages> readEmployees(QPointer<core::ApiClient> api,
                                         QCoro::Task<QJsonValue> firstPage) {
    // Everything is caught here: a failure on any page clears all owners and keeps the error,
    // instead of throwing into the caller.
    EmployeePages result;
    try {
        const QJsonValue first = co_await std::move(firstPage);
        result.owners = readOwnerCandidates(first);
        const qint64 total = json::toInteger(json::toObject(first).value(u"total")).value_or(0);
        // Rounds up: a total of 250 gives 3 pages, so pages 2 and 3 are requested. A missing or
        // zero total gives 0 pages and only the first page is used.
        const int pages = int((total + kOwnerPageSize - 1) / kOwnerPageSize);
        std::vector<QCoro::Task<QJsonValue>> rest;
        // All the remaining pages are requested before any is awaited. They are then read in page
        // order, and appendOwnerCandidates() drops ids already seen.
        for (int page = 2; page <= pages; ++page)
            rest.push_back(getJson(api, u"employees"_s, employeePage(page)));
        for (QCoro::Task<QJsonValue>& task : rest) {
            const QJsonValue page = co_await std::move(task);
            appendOwnerCandidates(result.owners, readOwnerCandidates(page));
        }
    } catch (const core::ApiRequestError&) {
        result.failure = std::current_exception();
        result.owners.clear();
    }
    co_return result;
}

// The run shared by all workers of one moveToPool(). next is the index of the next id to hand out,
// and succeeded counts the ids the service accepted.
struct PoolRun {
    QStringList ids;
    qsizetype next = 0;
    int succeeded = 0;
};

// One of the parallel workers of a pool move: takes the next id until none is left.
QCoro::Task<void> abandonWorker(QPointer<core::ApiClient> api, std::shared_ptr<PoolRun> run) {
    // The loop ends when no id is left or the client is gone. A failed id does not stop the
    // worker.
    while (api && run->next < run->ids.size()) {
        // The index is read and advanced with no await in between, so two workers never take the
        // same id.
        const QString id = run->ids.at(run->next++);
        try {
            // An invalid id throws here and is caught below, counting as not moved, with no
            // request sent.
            requireId(id);
            core::RequestOptions options = sendJson("POST", QJsonObject());
            const QString path = customerPath(id, u"abandon");
            co_await api->json(path, std::move(options));
            ++run->succeeded;
        } catch (const core::ApiRequestError&) {
            // Counted as not moved; the result message reports it.
        }
    }
}

// Trims each id, drops blanks and repeats, and keeps the first occurrence in order, so " 7", "7"
// and "" give just "7".
QStringList distinctIds(const QStringList& ids) {
    QStringList result;
    for (const QString& id : ids) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !result.contains(trimmed))
            result.append(trimmed);
    }
    return result;
}

}  // namespace

// Accepts either a bare array or an envelope holding the rows under data or items. Rows that are
// not objects, or are empty objects, are skipped. The total comes from the envelope's total, else
// the row count, never below 0, so a bare array of 3 rows gives total 3.
CustomerPage readCustomerPage(const QJsonValue& data) {
    CustomerPage page;
    const QJsonObject envelope = data.toObject();
    const QJsonArray list =
        data.isArray()
            ? data.toArray()
            : json::toArray(
                  json::firstPresent(envelope, {u"data", u"items"}).value_or(QJsonValue()));
    for (const QJsonValue row : list) {
        const QJsonObject object = json::toObject(row);
        if (!object.isEmpty())
            page.rows.append(normalizeCustomer(object));
    }
    page.total =
        std::max<qint64>(0, json::toInteger(envelope.value(u"total")).value_or(page.rows.size()));
    return page;
}

// customerTypes_ starts as the defaults, so forms have choices before loadReferences() finishes or
// if its customer-fields request fails.
CustomerStore::CustomerStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"customer"_s), api_(context.api()) {
    customerTypes_ = defaultCustomerTypes();
}

// Raising generation_ makes in-flight requests that check it drop their results instead of
// refilling the cleared cache. The flags go back to not loaded, so the next loadOwners() and
// loadReferences() fetch again. The call ends with invalidateLists(), so list views reload.
void CustomerStore::reset() {
    ++generation_;
    items_.clear();
    listsStale_ = false;
    customerListTotal_ = 0;
    customerPoolTotal_ = 0;
    owners_.clear();
    tags_.clear();
    categories_.clear();
    stores_.clear();
    customerTypes_ = defaultCustomerTypes();
    ownersLoaded_ = false;
    referencesLoaded_ = false;
    Q_EMIT ownersChanged();
    Q_EMIT referencesChanged();
    invalidateLists();
}

// A linear search of the cache that returns a copy; nullopt when the id was never loaded.
std::optional<CustomerRecord> CustomerStore::find(const QString& customerId) const {
    for (const CustomerRecord& record : items_) {
        if (record.customerId == customerId)
            return record;
    }
    return std::nullopt;
}

// The unfiltered test is made before the await, from the query as given. Only such a query updates
// customerListTotal_, because a filtered total counts just a subset.
QCoro::Task<CustomerPage> CustomerStore::queryPage(CustomerListQuery query, QDate today) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const quint64 generation = generation_;
    const bool unfiltered = query.filters == CustomerListFilters() &&
                            query.status == CustomerStatusFilter::All && !query.premiumOnly;
    const QString path = u"customers"_s;
    core::RequestOptions options = getWith(query.toQueryItems(today));
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    CustomerPage page = readCustomerPage(data);
    // Rows are merged by id: a known record is replaced in place, and a new one is appended at the
    // end, unlike save(), which prepends. The page is still returned after a reset; only the cache
    // update is skipped.
    if (generation_ == generation) {
        for (const CustomerRecord& record : page.rows) {
            const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& known) {
                return known.customerId == record.customerId;
            });
            if (it != items_.end())
                *it = record;
            else
                items_.append(record);
        }
        if (unfiltered)
            customerListTotal_ = page.total;
        listsStale_ = false;
    }
    co_return page;
}

// Sends the caller's query items as given and leaves the cache and totals alone.
QCoro::Task<CustomerPage> CustomerStore::queryCustomers(core::QueryItems query) {
    auto action = beginAction();
    const QString path = u"customers"_s;
    core::RequestOptions options = getWith(std::move(query));
    const QJsonValue data = co_await api_.json(path, std::move(options));
    co_return readCustomerPage(data);
}

// The three tasks start when created, so the requests run at the same time and are awaited in
// order. A failure of any one propagates and no statistics are returned. total and ordered both
// come from the consumption answer.
QCoro::Task<CustomerStatistics> CustomerStore::loadStatistics(bool premiumOnly, QDate today) {
    auto action = beginAction();
    const StatisticsQueries queries = statisticsQueries(premiumOnly, today);
    const QPointer<core::ApiClient> api(&api_);
    // The three requests start together.
    QCoro::Task<QJsonValue> consumption = getJson(api, u"customers"_s, queries.consumption);
    QCoro::Task<QJsonValue> pending = getJson(api, u"customers"_s, queries.pending);
    QCoro::Task<QJsonValue> birthday = getJson(api, u"customers"_s, queries.birthday);
    CustomerStatistics statistics;
    const QJsonValue consumptionData = co_await std::move(consumption);
    const QJsonValue pendingData = co_await std::move(pending);
    const QJsonValue birthdayData = co_await std::move(birthday);
    statistics.total = countOf(consumptionData, u"customer_count");
    statistics.ordered = countOf(consumptionData, u"ordered_customer_count");
    statistics.pending = countOf(pendingData, u"customer_count");
    statistics.birthday = countOf(birthdayData, u"customer_count");
    co_return statistics;
}

// Walks the pages with per_page 100 until a page is empty or page × 100 reaches the total; with a
// total of 250 it reads pages 1, 2 and 3 and stops after 300 ≥ 250. An id seen on an earlier page
// is kept once. The cache is not touched.
QCoro::Task<QStringList> CustomerStore::collectIds(CustomerListQuery query, QDate today) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    QStringList ids;
    query.perPage = kExportIdPageSize;
    for (int page = 1;; ++page) {
        query.page = page;
        const QString path = u"customers"_s;
        core::RequestOptions options = getWith(query.toQueryItems(today));
        const QJsonValue data = co_await api_.json(path, std::move(options));
        ensureAlive(self);
        const CustomerPage read = readCustomerPage(data);
        for (const CustomerRecord& record : read.rows) {
            if (!record.customerId.isEmpty() && !ids.contains(record.customerId))
                ids.append(record.customerId);
        }
        if (read.rows.isEmpty() || qint64(page) * kExportIdPageSize >= read.total)
            break;
    }
    co_return ids;
}

// Returns at once when owners are loaded, unless forced.
QCoro::Task<void> CustomerStore::loadOwners(bool force) {
    if (ownersLoaded_ && !force)
        co_return;
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const quint64 generation = generation_;
    const QPointer<core::ApiClient> api(&api_);
    // The first employee page and the candidates start together.
    QCoro::Task<EmployeePages> employees =
        readEmployees(api, getJson(api, u"employees"_s, employeePage(1)));
    QCoro::Task<QJsonValue> candidates =
        getJson(api, u"users/intent-customer-owner-candidates"_s, {});
    // Employees are awaited first while the candidates request is already running.
    const EmployeePages employeeOwners = co_await std::move(employees);
    QList<OwnerCandidate> candidateOwners;
    std::exception_ptr candidateFailure;
    // Only ApiRequestError is caught; another exception from the candidates request propagates.
    try {
        const QJsonValue read = co_await std::move(candidates);
        candidateOwners = readOwnerCandidates(read);
    } catch (const core::ApiRequestError&) {
        candidateFailure = std::current_exception();
    }
    ensureAlive(self);
    // Throws only when both sources failed, with the employees' error. If one failed, the list is
    // built from the other and still marked loaded.
    if (employeeOwners.failure && candidateFailure)
        std::rethrow_exception(employeeOwners.failure);
    if (generation_ != generation)
        co_return;
    // Employees come first, then candidates whose ids are not already present.
    QList<OwnerCandidate> owners = employeeOwners.owners;
    appendOwnerCandidates(owners, candidateOwners);
    owners_ = owners;
    ownersLoaded_ = true;
    Q_EMIT ownersChanged();
}

// The four requests start together. A failed one is logged, and its list stays as it was.
QCoro::Task<void> CustomerStore::loadReferences(bool force) {
    if (referencesLoaded_ && !force)
        co_return;
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const quint64 generation = generation_;
    const QPointer<core::ApiClient> api(&api_);
    QCoro::Task<QJsonValue> tags = getJson(api, u"customers/tags"_s, {});
    QCoro::Task<QJsonValue> categories = getJson(api, u"customers/categories"_s, {});
    QCoro::Task<QJsonValue> stores = getJson(api, u"stores/current"_s, {});
    QCoro::Task<QJsonValue> fields = getJson(api, u"customer-fields"_s, {});
    // The optional records which answers arrived, so a failed request leaves its list unchanged
    // instead of emptying it.
    struct Read {
        std::optional<QJsonValue> value;
    };
    std::array<Read, 4> reads;
    // Pointers to the tasks let the loop await them in a fixed order.
    std::array<QCoro::Task<QJsonValue>*, 4> tasks = {&tags, &categories, &stores, &fields};
    for (size_t i = 0; i < tasks.size(); ++i) {
        try {
            reads[i].value = co_await std::move(*tasks[i]);
        } catch (const core::ApiRequestError& error) {
            qWarning().noquote() << u"加载客户参考数据失败"_s << error.message();
        }
    }
    ensureAlive(self);
    if (generation_ != generation)
        co_return;
    if (reads[0].value)
        tags_ = readTagOptions(*reads[0].value);
    if (reads[1].value)
        categories_ = readCategoryOptions(*reads[1].value);
    if (reads[2].value)
        stores_ = readStoreOptions(*reads[2].value);
    if (reads[3].value)
        customerTypes_ = readCustomerTypes(*reads[3].value);
    // referencesLoaded_ is set only when all four arrived, so the next call without force tries
    // again after any failure. referencesChanged is emitted even then, because the lists that did
    // arrive were replaced.
    referencesLoaded_ = std::all_of(reads.begin(), reads.end(),
                                    [](const Read& read) { return read.value.has_value(); });
    Q_EMIT referencesChanged();
}

// A bare POST with a JSON body: no action, no alive check and no generation check, which callers
// add.
QCoro::Task<QJsonValue> CustomerStore::post(QString path, QJsonObject body) {
    core::RequestOptions options = sendJson("POST", body);
    const QJsonValue data = co_await api_.json(std::move(path), std::move(options));
    co_return data;
}

// The created record goes to the front of the cache, and the unfiltered total grows by one, only
// when no reset happened meanwhile.
QCoro::Task<CustomerRecord> CustomerStore::create(QJsonObject body) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const quint64 generation = generation_;
    const QString path = u"customers"_s;
    const QJsonValue data = co_await post(path, std::move(body));
    ensureAlive(self);
    const CustomerRecord record = normalizeCustomer(json::toObject(data));
    if (generation_ == generation) {
        save(record);
        ++customerListTotal_;
    }
    co_return record;
}

// The id is checked before beginAction(), so an invalid id throws without starting an action or
// sending anything.
QCoro::Task<CustomerRecord> CustomerStore::update(QString customerId, QJsonObject body) {
    requireId(customerId);
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const quint64 generation = generation_;
    const QString path = customerPath(customerId);
    core::RequestOptions options = sendJson("PUT", body);
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    const CustomerRecord record = normalizeCustomer(json::toObject(data));
    if (generation_ == generation)
        save(record);
    co_return record;
}

// The record leaves the cache and the total drops by one, never below 0.
QCoro::Task<void> CustomerStore::remove(QString customerId) {
    requireId(customerId);
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const quint64 generation = generation_;
    core::RequestOptions options;
    options.method = "DELETE";
    const QString path = customerPath(customerId);
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    if (generation_ != generation)
        co_return;
    items_.removeIf([&](const CustomerRecord& record) { return record.customerId == customerId; });
    customerListTotal_ = std::max<qint64>(0, customerListTotal_ - 1);
    invalidateLists();
}

// Unlike create() and update(), there is no generation check: the answer is saved even after a
// reset.
QCoro::Task<CustomerRecord> CustomerStore::assign(QString customerId, QString ownerId) {
    requireId(customerId);
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const QJsonObject body{{u"owner_id"_s, ownerId}};
    const QString path = customerPath(customerId, u"assign");
    const QJsonValue data = co_await post(path, body);
    ensureAlive(self);
    const CustomerRecord record = normalizeCustomer(json::toObject(data));
    save(record);
    invalidateLists();
    co_return record;
}

// The source record is removed from the cache and the returned target record is saved, so the
// cache keeps only the merged customer.
QCoro::Task<CustomerRecord> CustomerStore::merge(QString customerId, QString sourceCustomerId) {
    requireId(customerId);
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const QJsonObject body{{u"source_customer_id"_s, sourceCustomerId}};
    const QString path = customerPath(customerId, u"merge");
    const QJsonValue data = co_await post(path, body);
    ensureAlive(self);
    items_.removeIf(
        [&](const CustomerRecord& record) { return record.customerId == sourceCustomerId; });
    const CustomerRecord record = normalizeCustomer(json::toObject(data));
    save(record);
    invalidateLists();
    co_return record;
}

// inPool picks the pool path or the customers path for the same follow-up body. The current
// Shanghai time to the minute is handed to addFollowUp() for when the answer has no created_at.
QCoro::Task<QJsonObject> CustomerStore::followUp(QString customerId, QJsonObject body,
                                                 bool inPool) {
    requireId(customerId);
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const QString path =
        (inPool ? u"customer-pool/"_s : u"customers/"_s) + customerId + u"/follow-ups"_s;
    const QJsonValue data = co_await post(path, std::move(body));
    ensureAlive(self);
    const QJsonObject followUp = json::toObject(data);
    addFollowUp(
        customerId, followUp,
        core::formatShanghaiDateTime(core::currentDateTime(), core::TimePrecision::Minutes));
    co_return followUp;
}

// Two requests: the claim itself, then a fresh read of the customer, since only the second answer
// is used for the record. The pool total drops by one, never below 0.
QCoro::Task<CustomerRecord> CustomerStore::claim(QString customerId) {
    requireId(customerId);
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const QString claimPath = u"customer-pool/"_s + customerId + u"/claim"_s;
    const QJsonObject nothing;
    co_await post(claimPath, nothing);
    ensureAlive(self);
    const QString path = customerPath(customerId);
    const QJsonValue data = co_await api_.json(path);
    ensureAlive(self);
    const CustomerRecord record = normalizeCustomer(json::toObject(data));
    save(record);
    customerPoolTotal_ = std::max<qint64>(0, customerPoolTotal_ - 1);
    invalidateLists();
    co_return record;
}

// Returns the service's deleted_count. items_, the totals and the list revision are left as they
// are.
QCoro::Task<qint64> CustomerStore::batchDelete(QStringList customerIds) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const QJsonObject body{{u"customer_ids"_s, QJsonArray::fromStringList(customerIds)}};
    core::RequestOptions options = sendJson("DELETE", body);
    const QString path = u"customers/batch"_s;
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    co_return countOf(data, u"deleted_count");
}

// owner_id is the first owner, or empty when the list is empty, and is sent alongside the full
// owner_ids. store_id is sent only when set.
QCoro::Task<qint64> CustomerStore::batchAssign(BatchAssignment assignment) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    QJsonObject body{{u"customer_ids"_s, QJsonArray::fromStringList(assignment.customerIds)},
                     {u"owner_id"_s, assignment.ownerIds.value(0)},
                     {u"owner_ids"_s, QJsonArray::fromStringList(assignment.ownerIds)}};
    if (!assignment.storeId.isEmpty())
        body.insert(u"store_id"_s, assignment.storeId);
    const QString path = u"customers/batch-assign"_s;
    const QJsonValue data = co_await post(path, body);
    ensureAlive(self);
    co_return countOf(data, u"assigned_count");
}

// The store name is sent as store_name_snapshot with the id. The cache is left as it is.
QCoro::Task<qint64> CustomerStore::batchUpdateStore(QStringList customerIds, QString storeId,
                                                    QString storeName) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const QJsonObject body{{u"customer_ids"_s, QJsonArray::fromStringList(customerIds)},
                           {u"store_id"_s, storeId},
                           {u"store_name_snapshot"_s, storeName}};
    const QString path = u"customers/batch-update-store"_s;
    const QJsonValue data = co_await post(path, body);
    ensureAlive(self);
    co_return countOf(data, u"updated_count");
}

// Repeated and blank ids are dropped first. The worker count is parallel raised to at least 1 and
// capped at the id count: 10 ids with parallel 3 give 3 workers, parallel 0 gives 1, and no ids
// give 0 workers and a result of 0.
QCoro::Task<int> CustomerStore::moveToPool(QStringList customerIds, int parallel) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    auto run = std::make_shared<PoolRun>();
    run->ids = distinctIds(customerIds);
    const QPointer<core::ApiClient> api(&api_);
    std::vector<QCoro::Task<void>> workers;
    const int count = int(std::min<qsizetype>(std::max(1, parallel), run->ids.size()));
    for (int i = 0; i < count; ++i)
        workers.push_back(abandonWorker(api, run));
    // Every worker was started when created; awaiting them in order only waits for all to finish.
    for (QCoro::Task<void>& worker : workers)
        co_await std::move(worker);
    ensureAlive(self);
    // Only the accepted moves are added to the pool total, with no generation check, and the lists
    // are not invalidated here.
    customerPoolTotal_ += run->succeeded;
    co_return run->succeeded;
}

// The three counts are read with countOf(), so a missing key counts as 0.
QCoro::Task<ImportAnswer> CustomerStore::batchImport(QJsonObject body) {
    auto action = beginAction();
    QPointer<CustomerStore> self(this);
    const QString path = u"customers/batch-import"_s;
    const QJsonValue data = co_await post(path, std::move(body));
    ensureAlive(self);
    co_return ImportAnswer{countOf(data, u"imported"), countOf(data, u"skipped"),
                           countOf(data, u"errors")};
}

// Returns the file's raw bytes. There is no alive check because nothing of the store is used after
// the await.
QCoro::Task<QByteArray> CustomerStore::exportFile(QStringList customerIds) {
    auto action = beginAction();
    const QJsonObject body{{u"customer_ids"_s, QJsonArray::fromStringList(customerIds)}};
    core::RequestOptions options = sendJson("POST", body);
    const QString path = u"customers/export"_s;
    const QByteArray file = co_await api_.binary(path, std::move(options));
    co_return file;
}

// Records without an id are ignored. A known id is replaced in place; a new one goes to the front
// of the cache. recordChanged is emitted in both cases.
void CustomerStore::save(const CustomerRecord& record) {
    if (record.customerId.isEmpty())
        return;
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const CustomerRecord& known) {
        return known.customerId == record.customerId;
    });
    if (it != items_.end())
        *it = record;
    else
        items_.prepend(record);
    Q_EMIT recordChanged(record.customerId);
}

// Only cached records are updated; for an unknown id nothing changes and no signal is sent.
void CustomerStore::addFollowUp(const QString& customerId, const QJsonObject& followUp,
                                const QString& now) {
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const CustomerRecord& known) {
        return known.customerId == customerId;
    });
    if (it == items_.end())
        return;
    // Prepended because followUps is kept newest first, with followUpCount raised to match.
    it->followUps.prepend(followUp);
    ++it->followUpCount;
    const QString createdAt = json::firstText(followUp, {u"created_at"});
    // The service's created_at is used when present, else the time the caller passed.
    it->lastFollowUpAt = createdAt.isEmpty() ? now : createdAt;
    const QString nextDate = json::firstText(followUp, {u"next_follow_date"});
    // A next follow date gives "下次跟进：" followed by that date; without one, the follow-up's content
    // is used.
    it->nextAction =
        nextDate.isEmpty() ? json::firstText(followUp, {u"content"}) : u"下次跟进："_s + nextDate;
    // Mirrored into custom_fields so that toJson() and a later normalizeCustomer() give the same
    // next action.
    it->customFields.insert(u"next_action"_s, it->nextAction);
    Q_EMIT recordChanged(customerId);
}

// Marks the lists stale and emits the new revision, which lets each listener compare it with the
// one it last loaded.
void CustomerStore::invalidateLists() {
    listsStale_ = true;
    ++listRevision_;
    Q_EMIT listRevisionChanged(listRevision_);
}

}  // namespace xianyue::customers
