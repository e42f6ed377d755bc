/*
 * Keeps the client's cache of departures plus the reference lists that departure forms need
 * (products, employees, ground agents' names by id), and runs each service call that touches
 * departures. `load` pages through `tour-departures` into `items_`, and `loadSequence_` lets a
 * later load or a `reset` make an earlier load drop its rows. `loadDetail` joins the detail,
 * roster, capacity orders and ground arrangements into one record and upserts it. Most changes
 * (save, accounting, capacity decisions, tourist edits) send one request and then reload the
 * detail, so the cache holds the service's version; `remove` only drops the cached record. Each
 * coroutine keeps a QPointer to the store and checks it after awaiting, and `loadDetail` and
 * `save` first await `ensureReferences` so agent names and employee ids are ready.
 */
#include "client/tours/departure_store.h"

#include "client/core/api/api_client.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_ledger.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace xianyue::tours {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Used as `per_page` for the reference lists, for each page of `load` and for `loadChoices`.
constexpr int kReferencePage = 500;

// Throwing the same error type that callers already catch for failed requests ends a coroutine
// whose store was destroyed during an await, before it touches any member.
void ensureAlive(const QPointer<DepartureStore>& self) {
    if (!self)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

// Builds the options for a request that carries a JSON body, as used by POST and PUT with content.
core::RequestOptions jsonRequest(QByteArray method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = std::move(method);
    options.body = core::jsonBody(body);
    return options;
}

// Builds method-only options, for DELETE and for the body-less PUT of `account`.
core::RequestOptions bare(QByteArray method) {
    core::RequestOptions options;
    options.method = std::move(method);
    return options;
}

// Copies the pairs into the query in their given order; duplicate keys are passed through as they
// are.
core::RequestOptions queryOf(const DepartureQuery& parameters) {
    core::RequestOptions options;
    for (const auto& [key, value] : parameters)
        options.query.append({key, value});
    return options;
}

// Only page 1 is requested, so each reference list reads at most kReferencePage rows.
core::RequestOptions firstPageOf500() {
    return queryOf({{u"page"_s, u"1"_s}, {u"per_page"_s, QString::number(kReferencePage)}});
}

// Accepts either a bare array or an envelope object; for an object, the first of `data`, `items`,
// `tourists`, `list` that is present supplies the list.
QJsonArray listIn(const QJsonValue& data) {
    if (data.isArray())
        return data.toArray();
    return json::toArray(
        json::firstPresent(data.toObject(), {u"data", u"items", u"tourists", u"list"})
            .value_or(QJsonValue()));
}

// ("7", "detail") gives "tour-departures/7/detail"; an empty tail gives "tour-departures/7".
QString departurePath(const QString& id, QStringView tail = {}) {
    QString path = u"tour-departures/"_s + id;
    if (!tail.isEmpty())
        path += u'/' + tail.toString();
    return path;
}

// Replaces a parameter or adds it.
void setParameter(DepartureQuery& query, const QString& key, const QString& value) {
    // Only the first pair with the key is changed, so a later duplicate of that key stays in the
    // query.
    for (auto& item : query) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    query.append({key, value});
}

}  // namespace

// The keys match fromJson below, so an option survives a round trip through a window payload.
QJsonObject DepartureProductOption::toJson() const {
    return {{u"value"_s, value},
            {u"label"_s, label},
            {u"departureCity"_s, departureCity},
            {u"days"_s, days},
            {u"price"_s, price}};
}

// Missing keys read as empty text and 0.
DepartureProductOption DepartureProductOption::fromJson(const QJsonObject& j) {
    return {j.value(u"value"_s).toString(), j.value(u"label"_s).toString(),
            j.value(u"departureCity"_s).toString(), j.value(u"days"_s).toInt(),
            j.value(u"price"_s).toDouble()};
}

// Pairs with employeeOptionFromJson for passing employee choices between windows.
QJsonObject employeeOptionJson(const EmployeeOption& option) {
    return {{u"id"_s, option.id}, {u"name"_s, option.name}};
}

EmployeeOption employeeOptionFromJson(const QJsonObject& j) {
    return {j.value(u"id"_s).toString(), j.value(u"name"_s).toString()};
}

DepartureStore::DepartureStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"departure"_s), api_(context.api()) {}

// Bumping the sequence makes any load still in flight stop paging and discard its rows; the
// emptied product and employee lists make the next ensureReferences fetch again.
void DepartureStore::reset() {
    ++loadSequence_;
    items_.clear();
    productOptions_.clear();
    employeeOptions_.clear();
    employeeRecords_ = QJsonArray();
    agentNames_.clear();
    loaded_ = false;
    Q_EMIT itemsChanged();
    Q_EMIT referencesChanged();
}

// A counter rather than a flag, so overlapping loads each add one; clamped so an extra decrement
// cannot push it below zero.
void DepartureStore::setLoading(int delta) {
    loading_ = std::max(0, loading_ + delta);
}

// An empty id never matches, even if a cached record has an empty id.
std::optional<DepartureRecord> DepartureStore::getByID(const QString& id) const {
    for (const DepartureRecord& item : items_) {
        if (!id.isEmpty() && item.id == id)
            return item;
    }
    return std::nullopt;
}

std::optional<DepartureProductOption> DepartureStore::productOption(
    const QString& productId) const {
    for (const DepartureProductOption& option : productOptions_) {
        if (option.value == productId)
            return option;
    }
    return std::nullopt;
}

// An empty productId means every product; the day compared against is today in Shanghai.
QList<DepartureRecord> DepartureStore::bookableDepartures(const QString& productId) const {
    const QDate today = core::todayInShanghai();
    QList<DepartureRecord> bookable;
    for (const DepartureRecord& d : items_) {
        if ((productId.isEmpty() || d.productId == productId) && isBookable(d, today))
            bookable.append(d);
    }
    // The dates are "YYYY-MM-DD" text, so comparing them as text orders them by day; the stable
    // sort keeps cache order among departures on the same day.
    std::stable_sort(bookable.begin(), bookable.end(),
                     [](const DepartureRecord& a, const DepartureRecord& b) {
                         return a.departureDate < b.departureDate;
                     });
    return bookable;
}

// Matches by id; a record not cached yet goes to the front of items_.
void DepartureStore::upsert(const DepartureRecord& record) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&record](const DepartureRecord& d) { return d.id == record.id; });
    if (it != items_.end()) {
        // A ledger loaded earlier stays with the departure until a new one replaces it.
        DepartureRecord merged = record;
        if (!merged.finance)
            merged.finance = it->finance;
        *it = merged;
    } else {
        items_.prepend(record);
    }
    // Both signals fire so list views and views bound to one departure both refresh.
    Q_EMIT itemsChanged();
    Q_EMIT departureChanged(record.id);
}

// The early return checks products and employees only, so a failed employee fetch is retried on
// the next call, while an empty agent map alone does not trigger a fetch.
QCoro::Task<void> DepartureStore::ensureReferences() {
    if (!productOptions_.isEmpty() && !employeeOptions_.isEmpty())
        co_return;
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString productsPath = u"products"_s;
    const QString employeesPath = u"employees"_s;
    const QString agentsPath = u"ground-agents"_s;
    // All three requests are issued before the first await.
    QCoro::Task<QJsonValue> products = api_.json(productsPath, firstPageOf500());
    QCoro::Task<QJsonValue> employees = api_.json(employeesPath, firstPageOf500());
    QCoro::Task<QJsonValue> agents = api_.json(agentsPath, firstPageOf500());
    // A product failure is not caught and ends the call, leaving all three cached lists unchanged.
    const QJsonValue productData = co_await std::move(products);
    ensureAlive(self);
    QJsonValue employeeData;
    try {
        auto awaited = co_await std::move(employees);
        employeeData = std::move(awaited);
    } catch (const core::ApiRequestError&) {
        // Without the employee list the forms still work; the leader is then picked by name.
    }
    ensureAlive(self);
    QJsonValue agentData;
    try {
        auto awaited = co_await std::move(agents);
        agentData = std::move(awaited);
    } catch (const core::ApiRequestError&) {
        // Ground agents only name arrangements; their absence leaves the names as sent.
    }
    ensureAlive(self);

    // The lists are replaced only after every await, so a closed window or a product failure never
    // leaves them half rebuilt.
    productOptions_.clear();
    for (const QJsonValue entry : listIn(productData)) {
        const QJsonObject raw = json::toObject(entry);
        DepartureProductOption option;
        option.value = json::firstText(raw, {u"product_id", u"id"});
        option.label = json::firstText(raw, {u"product_name", u"name"});
        option.departureCity = json::firstText(raw, {u"departure_city"});
        // Days come from `duration_days`, else `duration`, else 0.
        option.days = int(json::firstNumber(raw, {u"duration_days", u"duration"}).value_or(0));
        option.price = json::firstNumber(raw, {u"adult_price", u"price_adult"}).value_or(0);
        // Products without an id or a name are skipped, and so are employees and agents further
        // down.
        if (!option.value.isEmpty() && !option.label.isEmpty())
            productOptions_.append(option);
    }
    employeeOptions_.clear();
    // The raw employee rows are kept in addition to the id-and-name options built from them.
    employeeRecords_ = listIn(employeeData);
    for (const QJsonValue entry : std::as_const(employeeRecords_)) {
        const QJsonObject raw = json::toObject(entry);
        const EmployeeOption option{json::firstText(raw, {u"employee_id", u"user_id"}),
                                    json::firstText(raw, {u"name", u"employee_name"})};
        if (!option.id.isEmpty() && !option.name.isEmpty())
            employeeOptions_.append(option);
    }
    agentNames_.clear();
    for (const QJsonValue entry : listIn(agentData)) {
        const QJsonObject raw = json::toObject(entry);
        const QString id = json::firstText(raw, {u"agent_id", u"ground_agent_id", u"id"});
        const QString name = json::firstText(raw, {u"agent_name", u"name"});
        if (!id.isEmpty() && !name.isEmpty())
            agentNames_.insert(id, name);
    }
    Q_EMIT referencesChanged();
}

// Fetches every page of the caller's filter into a local list and replaces the cache only if no
// newer load or reset began meanwhile.
QCoro::Task<void> DepartureStore::load(DepartureQuery parameters) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const quint64 sequence = ++loadSequence_;
    setLoading(1);
    QList<DepartureRecord> all;
    try {
        int page = 1;
        while (true) {
            DepartureQuery query = parameters;
            // `page` and `per_page` from the caller are overwritten, so each loop step asks for
            // the next block of kReferencePage rows.
            setParameter(query, u"page"_s, QString::number(page));
            setParameter(query, u"per_page"_s, QString::number(kReferencePage));
            const QString path = u"tour-departures"_s;
            const QJsonValue data = co_await api_.json(path, queryOf(query));
            ensureAlive(self);
            const QJsonArray rows = listIn(data);
            for (const QJsonValue entry : rows)
                all.append(readDeparture(json::toObject(entry), agentNames_));
            // With a `total` of 1200, pages 1, 2 and 3 give 500, 1000 and 1200 rows and the loop
            // stops; without a `total` the count so far is used, so paging stops after the first
            // page.
            const qint64 total =
                json::toInteger(data.toObject().value(u"total"_s)).value_or(all.size());
            // An empty page also stops the loop, so a `total` that is never reached cannot make it
            // page forever.
            if (rows.isEmpty() || all.size() >= total || sequence != loadSequence_)
                break;
            ++page;
        }
    } catch (const core::ApiRequestError&) {
        // ensureAlive also throws this error type, so the counter is only touched when the store
        // still exists.
        if (self)
            self->setLoading(-1);
        throw;
    }
    setLoading(-1);
    // A superseded load leaves items_ exactly as the newer load or reset left them.
    if (sequence != loadSequence_)
        co_return;
    items_ = std::move(all);
    loaded_ = true;
    Q_EMIT itemsChanged();
}

// Returns raw rows from one page, without reading them into records or touching the cache.
QCoro::Task<QJsonArray> DepartureStore::loadChoices(QString productId) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    DepartureQuery query{{u"page"_s, u"1"_s}, {u"per_page"_s, QString::number(kReferencePage)}};
    if (!productId.isEmpty())
        query.append({u"product_id"_s, productId});
    core::RequestOptions options = queryOf(query);
    const QString path = u"tour-departures"_s;
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    co_return listIn(data);
}

// One page for a paged view, leaving the cache alone; an envelope without `total`, `current_page`
// or `per_page` gives the row count, 1 and 10.
QCoro::Task<DeparturePage> DepartureStore::listPage(DepartureQuery parameters) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString path = u"tour-departures"_s;
    const QJsonValue data = co_await api_.json(path, queryOf(parameters));
    ensureAlive(self);
    DeparturePage page;
    for (const QJsonValue entry : listIn(data))
        page.items.append(readDeparture(json::toObject(entry), agentNames_));
    const QJsonObject envelope = data.toObject();
    page.total = json::toInteger(envelope.value(u"total"_s)).value_or(page.items.size());
    page.currentPage = int(json::toInteger(envelope.value(u"current_page"_s)).value_or(1));
    page.perPage = int(json::toInteger(envelope.value(u"per_page"_s)).value_or(10));
    co_return page;
}

// References come first so that arrangements carrying only an agent id get the agent's name.
QCoro::Task<DepartureRecord> DepartureStore::loadDetail(QString id) {
    co_await ensureReferences();
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString detailPath = departurePath(id, u"detail");
    const QString rosterPath = departurePath(id, u"roster");
    const QString ordersPath = departurePath(id, u"capacity-orders");
    const QString arrangementsPath = departurePath(id, u"ground-arrangements");
    // The four requests are issued together and awaited in order; any failure ends the call before
    // the cache changes.
    QCoro::Task<QJsonValue> detail = api_.json(detailPath);
    QCoro::Task<QJsonValue> roster = api_.json(rosterPath);
    QCoro::Task<QJsonValue> orders = api_.json(ordersPath);
    QCoro::Task<QJsonValue> arrangements = api_.json(arrangementsPath);
    const QJsonValue detailData = co_await std::move(detail);
    const QJsonValue rosterData = co_await std::move(roster);
    const QJsonValue orderData = co_await std::move(orders);
    const QJsonValue arrangementData = co_await std::move(arrangements);
    ensureAlive(self);
    QJsonObject raw = json::toObject(detailData);
    raw.insert(u"tourists"_s, listIn(rosterData));
    raw.insert(u"capacity_orders"_s, listIn(orderData));
    raw.insert(u"agencies"_s, listIn(arrangementData));
    // When the detail names no id, the requested id is inserted so the record matches its cached
    // entry.
    if (raw.value(u"departure_id"_s).toString().isEmpty() &&
        raw.value(u"id"_s).toString().isEmpty())
        raw.insert(u"departure_id"_s, id);
    DepartureRecord record = readDeparture(raw, agentNames_);
    upsert(record);
    // Returns the cached copy, which keeps a ledger loaded earlier when the detail brought none.
    co_return *getByID(record.id);
}

// Joins the summary, income and cost answers into one ledger and attaches it to any cached record
// with this id; an uncached departure only gets the ledger returned.
QCoro::Task<QJsonObject> DepartureStore::loadFinance(QString id) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString base = u"statistics/departures/"_s + id;
    const QString summaryPath = base + u"/finance-summary"_s;
    const QString incomePath = base + u"/income-details"_s;
    const QString costPath = base + u"/cost-details"_s;
    QCoro::Task<QJsonValue> summary = api_.json(summaryPath);
    QCoro::Task<QJsonValue> income = api_.json(incomePath);
    QCoro::Task<QJsonValue> costs = api_.json(costPath);
    const QJsonValue summaryData = co_await std::move(summary);
    const QJsonValue incomeData = co_await std::move(income);
    const QJsonValue costData = co_await std::move(costs);
    ensureAlive(self);
    const QJsonObject ledger = ledgerJson(summaryData, incomeData, costData);
    for (DepartureRecord& item : items_) {
        if (item.id == id) {
            item.finance = ledger;
            Q_EMIT departureChanged(id);
        }
    }
    co_return ledger;
}

QCoro::Task<DepartureRecord> DepartureStore::save(DepartureRecord record) {
    co_await ensureReferences();
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    // "Existing" means cached under this id, so a record whose id is not in items_ is sent as a
    // new departure with POST.
    const bool existing = !record.id.isEmpty() && getByID(record.id).has_value();
    // The employee options let the payload fill in the leader id from the leader's name.
    const QJsonObject body = departurePayload(record, employeeOptions_);
    const QString path = existing ? departurePath(record.id) : u"tour-departures"_s;
    core::RequestOptions options = jsonRequest(existing ? "PUT" : "POST", body);
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    // Takes the id from the answer's `departure_id` or `id`, falling back to the record's own id.
    const QString savedId =
        json::firstText(json::toObject(data), {u"departure_id", u"id"}, record.id);
    co_return co_await loadDetail(savedId);
}

// After the DELETE succeeds, every cached record with this id is dropped; nothing is reloaded.
QCoro::Task<void> DepartureStore::remove(QString id) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString path = departurePath(id);
    core::RequestOptions options = bare("DELETE");
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&id](const DepartureRecord& d) { return d.id == id; }),
                 items_.end());
    Q_EMIT itemsChanged();
}

// The PUT carries no body; the reloaded detail brings the new accounting status into the cache.
QCoro::Task<DepartureRecord> DepartureStore::markAccounted(QString id) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString path = departurePath(id, u"account");
    core::RequestOptions options = bare("PUT");
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    co_return co_await loadDetail(id);
}

// Returns how many order ids were sent, not a count reported by the service; the detail reload
// updates the cache and its result is not used.
QCoro::Task<int> DepartureStore::confirmCapacity(QString id, QStringList orderIds, QString remark) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString path = departurePath(id, u"capacity-confirm");
    QJsonObject body;
    body.insert(u"order_ids"_s, QJsonArray::fromStringList(orderIds));
    body.insert(u"remark"_s, remark);
    core::RequestOptions options = jsonRequest("POST", body);
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    co_await loadDetail(id);
    co_return int(orderIds.size());
}

// One order is wrapped in an `order_ids` array, the same body shape that confirmCapacity sends.
QCoro::Task<DepartureRecord> DepartureStore::rejectCapacityOrder(QString id, QString orderId,
                                                                 QString remark) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString path = departurePath(id, u"capacity-reject");
    QJsonObject body;
    QJsonArray ids;
    ids.append(orderId);
    body.insert(u"order_ids"_s, ids);
    body.insert(u"remark"_s, remark);
    core::RequestOptions options = jsonRequest("POST", body);
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    co_return co_await loadDetail(id);
}

// A new tourist is posted to `register` inside a one-element `tourists` array; an existing one is
// PUT to its own roster path by tourist id.
QCoro::Task<DepartureRecord> DepartureStore::saveTourist(QString id, RosterTourist tourist,
                                                         bool isNew) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    if (isNew) {
        const QString path = departurePath(id, u"register");
        QJsonArray tourists;
        tourists.append(tourist.payload());
        QJsonObject body;
        body.insert(u"tourists"_s, tourists);
        core::RequestOptions options = jsonRequest("POST", body);
        co_await api_.json(path, std::move(options));
    } else {
        const QString path = departurePath(id, u"roster/"_s + tourist.id);
        core::RequestOptions options = jsonRequest("PUT", tourist.payload());
        co_await api_.json(path, std::move(options));
    }
    ensureAlive(self);
    co_return co_await loadDetail(id);
}

// The tourist is deleted by id and the departure detail is reloaded, so the cached roster follows
// the service.
QCoro::Task<DepartureRecord> DepartureStore::removeTourist(QString id, QString touristId) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString path = departurePath(id, u"roster/"_s + touristId);
    core::RequestOptions options = bare("DELETE");
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    co_return co_await loadDetail(id);
}

// Returns the raw bytes with the spreadsheet (xlsx) media type; the store does not read or name
// the file.
QCoro::Task<RosterExport> DepartureStore::exportRoster(QString id) {
    auto action = beginAction();
    QPointer<DepartureStore> self(this);
    const QString path = departurePath(id, u"roster/export");
    const QByteArray bytes = co_await api_.binary(path);
    ensureAlive(self);
    co_return RosterExport{bytes,
                           u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s};
}

}  // namespace xianyue::tours
