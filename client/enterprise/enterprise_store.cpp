/*
 * EnterpriseStore, a ClientStore named "enterprise", caches row lists of employees, departments,
 * stores and roles, plus the enterprise record. reset seeds the lists from the module catalogue's
 * sample rows, and the load coroutines replace them with service data and emit rowsChanged or
 * infoChanged. Every other method is a one-off request that returns its parsed answer without
 * touching the cache. Every method holds the guard from beginAction until it ends, and the methods
 * that write members after an await first check through a QPointer that the store still exists.
 */
#include "client/enterprise/enterprise_store.h"

#include "client/core/api/api_client.h"
#include "client/core/api/request_options.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/modules/module_catalogue.h"
#include "client/modules/module_definition.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace json = core::json;

namespace {

// Rows requested per call by readAllPages, and the size of the single page read by roleOptions and
// productOptions.
constexpr int kLoaderPageSize = 500;

// An unknown module key yields an empty list.
QList<QJsonObject> sampleRows(QStringView moduleKey) {
    const modules::ModuleDefinition* module = modules::findModule(moduleKey);
    return module ? module->rows : QList<QJsonObject>{};
}

core::RequestOptions getWith(core::QueryItems query) {
    core::RequestOptions options;
    options.query = std::move(query);
    return options;
}

core::RequestOptions sendJson(const QByteArray& method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = method;
    options.body = core::jsonBody(body);
    return options;
}

// A list answer's rows: a bare array, or `data` (also `items`, `list`).
QJsonArray rowsOf(const QJsonValue& data) {
    if (data.isArray())
        return data.toArray();
    const QJsonObject object = json::toObject(data);
    // Keys are tried in this order, so data wins when several are arrays. An answer that is
    // neither an array nor an object gives no rows.
    for (const char16_t* key : {u"data", u"items", u"list"}) {
        if (object.value(key).isArray())
            return object.value(key).toArray();
    }
    return {};
}

// A missing or non-integer total falls back to the caller's value.
qint64 totalOf(const QJsonValue& data, qint64 fallback) {
    return json::toInteger(json::toObject(data).value(u"total")).value_or(fallback);
}

// Depth-first: each department is listed before its children, with its name indented by two spaces
// per level, so a grandchild of a root gets four. A node without an id is skipped, but its
// children are still visited one level deeper.
void flatten(const QJsonArray& nodes, QList<NamedOption>& into, int depth) {
    for (const QJsonValue node : nodes) {
        const QJsonObject object = json::toObject(node);
        const QString id = json::firstText(object, {u"department_id", u"id"});
        if (!id.isEmpty())
            into.append(
                {id,
                 QString(depth * 2, u' ') + json::firstText(object, {u"name", u"department_name"}),
                 json::firstText(object, {u"status"})});
        flatten(json::toArray(object.value(u"children")), into, depth + 1);
    }
}

// The default store is sent both as the primary store and as the store list. Without one, only the
// file is sent.
core::MultipartForm importForm(const ImportUpload& upload) {
    QList<std::pair<QString, QString>> fields;
    if (!upload.defaultStoreId.isEmpty()) {
        fields.append({u"default_primary_store_id"_s, upload.defaultStoreId});
        fields.append({u"default_store_ids"_s, upload.defaultStoreId});
    }
    core::FormFile file;
    file.fileName = upload.fileName;
    file.content = upload.content;
    file.contentType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
    return core::MultipartForm::upload(std::move(file), std::move(fields));
}

}  // namespace

// When paged, page and per_page come first. Blank filters are dropped and the rest are sent
// trimmed. Export calls this unpaged, so the whole filtered set is requested.
core::QueryItems employeeQueryItems(const EmployeeQuery& query, bool paged) {
    core::QueryItems items;
    if (paged) {
        items.append({u"page"_s, query.page});
        items.append({u"per_page"_s, query.perPage});
    }
    const auto add = [&items](const QString& key, const QString& value) {
        if (!value.trimmed().isEmpty())
            items.append({key, value.trimmed()});
    };
    add(u"name"_s, query.name);
    add(u"department_id"_s, query.departmentId);
    add(u"role_id"_s, query.roleId);
    add(u"store_id"_s, query.storeId);
    add(u"status"_s, query.status);
    add(u"start_date"_s, query.startDate);
    add(u"end_date"_s, query.endDate);
    return items;
}

EnterpriseStore::EnterpriseStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"enterprise"_s), m_context(context) {
    // Seeding here means the lists hold sample rows until a load succeeds.
    reset();
}

void EnterpriseStore::reset() {
    m_employees = sampleRows(u"enterprise-employees");
    m_departments = sampleRows(u"enterprise-departments");
    m_stores = sampleRows(u"enterprise-stores");
    m_roles = sampleRows(u"enterprise-roles");
    m_info = {};
    // False marks m_info as empty defaults rather than a loaded record.
    m_infoLoaded = false;
}

// path is taken by value because the coroutine outlives the caller's argument. Pages are requested
// one after another until a page is empty or the collected rows reach the answer's total. An
// answer without a total stops after the first page, because the fallback is the count already
// held. A total of 1200 takes three requests of 500, 500 and 200 rows.
QCoro::Task<QList<QJsonObject>> EnterpriseStore::readAllPages(QString path) {
    QPointer<EnterpriseStore> self(this);
    core::ApiClient& api = m_context.api();
    QList<QJsonObject> rows;
    for (int page = 1;; ++page) {
        core::RequestOptions options =
            getWith({{u"page"_s, page}, {u"per_page"_s, kLoaderPageSize}});
        const QJsonValue data = co_await api.json(path, std::move(options));
        // If the store was destroyed during the request, the rows gathered so far are returned
        // without asking for more.
        if (!self)
            co_return rows;
        const QJsonArray pageRows = rowsOf(data);
        for (const QJsonValue row : pageRows)
            rows.append(json::toObject(row));
        // Every page up to the total, not only the first 500 rows.
        const qint64 total = totalOf(data, rows.size());
        if (pageRows.isEmpty() || rows.size() >= total)
            break;
    }
    co_return rows;
}

// Rows are kept as raw JSON objects, not as Employees. If the request throws, the cached list
// stays as it was, because the assignment comes after the await.
QCoro::Task<void> EnterpriseStore::loadEmployees() {
    auto action = beginAction();
    QPointer<EnterpriseStore> self(this);
    QList<QJsonObject> rows = co_await readAllPages(u"employees"_s);
    // A store destroyed while loading must not be written to.
    if (!self)
        co_return;
    m_employees = std::move(rows);
    Q_EMIT rowsChanged();
}

QCoro::Task<void> EnterpriseStore::loadRoles() {
    auto action = beginAction();
    QPointer<EnterpriseStore> self(this);
    QList<QJsonObject> rows = co_await readAllPages(u"roles"_s);
    if (!self)
        co_return;
    m_roles = std::move(rows);
    Q_EMIT rowsChanged();
}

QCoro::Task<void> EnterpriseStore::loadDepartments() {
    auto action = beginAction();
    QPointer<EnterpriseStore> self(this);
    // Departments come in one unpaged request that asks for inactive ones as well.
    core::RequestOptions options = getWith({{u"include_inactive"_s, u"true"_s}});
    const QJsonValue data = co_await m_context.api().json(u"departments"_s, std::move(options));
    if (!self)
        co_return;
    // The list is cleared only after the answer arrives, so the old rows stay in place while
    // waiting.
    m_departments.clear();
    for (const QJsonValue row : rowsOf(data))
        m_departments.append(json::toObject(row));
    Q_EMIT rowsChanged();
}

QCoro::Task<void> EnterpriseStore::loadStores() {
    auto action = beginAction();
    QPointer<EnterpriseStore> self(this);
    // Stores also come in one request, without paging parameters.
    const QJsonValue data = co_await m_context.api().json(u"stores"_s);
    if (!self)
        co_return;
    m_stores.clear();
    for (const QJsonValue row : rowsOf(data))
        m_stores.append(json::toObject(row));
    Q_EMIT rowsChanged();
}

QCoro::Task<void> EnterpriseStore::loadEnterpriseInfo() {
    auto action = beginAction();
    QPointer<EnterpriseStore> self(this);
    const QJsonObject record = co_await fetchEnterpriseInfo(m_context.api());
    if (!self)
        co_return;
    m_info = readEnterpriseInfo(record);
    // Set only after a successful read, so a failed load leaves the flag false.
    m_infoLoaded = true;
    Q_EMIT infoChanged();
}

// Unlike the loaders, this neither caches nor checks the QPointer, since nothing of the store is
// used after the await. page.total falls back to the number of rows received.
QCoro::Task<EmployeePage> EnterpriseStore::queryEmployees(EmployeeQuery query) {
    auto action = beginAction();
    core::RequestOptions options = getWith(employeeQueryItems(query, true));
    const QJsonValue data = co_await m_context.api().json(u"employees"_s, std::move(options));
    EmployeePage page;
    for (const QJsonValue row : rowsOf(data))
        page.rows.append(readEmployee(json::toObject(row)));
    page.total = totalOf(data, page.rows.size());
    co_return page;
}

QCoro::Task<qint64> EnterpriseStore::countEmployees(QString status) {
    auto action = beginAction();
    // Pages of one row are requested only to read the total. An empty status counts every
    // employee, and a missing total gives 0.
    core::QueryItems items = {{u"page"_s, 1}, {u"per_page"_s, 1}};
    if (!status.isEmpty())
        items.append({u"status"_s, status});
    core::RequestOptions options = getWith(std::move(items));
    const QJsonValue data = co_await m_context.api().json(u"employees"_s, std::move(options));
    co_return totalOf(data, 0);
}

// Each option is id, name and status, with id and name taken from either key spelling.
QCoro::Task<QList<NamedOption>> EnterpriseStore::storeOptions() {
    auto action = beginAction();
    const QJsonValue data = co_await m_context.api().json(u"stores"_s);
    QList<NamedOption> options;
    for (const QJsonValue row : rowsOf(data)) {
        const QJsonObject o = json::toObject(row);
        options.append({json::firstText(o, {u"store_id", u"id"}),
                        json::firstText(o, {u"store_name", u"name"}),
                        json::firstText(o, {u"status"})});
    }
    co_return options;
}

QCoro::Task<QList<NamedOption>> EnterpriseStore::departmentOptions() {
    auto action = beginAction();
    core::RequestOptions options = getWith({{u"include_inactive"_s, u"true"_s}});
    const QJsonValue data = co_await m_context.api().json(u"departments"_s, std::move(options));
    QList<NamedOption> list;
    // Flattening turns the tree into indented options, so the status of each node is kept for
    // callers to filter on.
    flatten(rowsOf(data), list, 0);
    co_return list;
}

// Only the first page of up to kLoaderPageSize roles is read, whereas loadRoles pages through all
// of them.
QCoro::Task<QList<NamedOption>> EnterpriseStore::roleOptions() {
    auto action = beginAction();
    core::RequestOptions options = getWith({{u"page"_s, 1}, {u"per_page"_s, kLoaderPageSize}});
    const QJsonValue data = co_await m_context.api().json(u"roles"_s, std::move(options));
    QList<NamedOption> list;
    for (const QJsonValue row : rowsOf(data)) {
        const QJsonObject o = json::toObject(row);
        list.append({json::firstText(o, {u"role_id", u"id"}),
                     json::firstText(o, {u"role_name", u"name"}), json::firstText(o, {u"status"})});
    }
    co_return list;
}

// Product names may also come under title.
QCoro::Task<QList<NamedOption>> EnterpriseStore::productOptions() {
    auto action = beginAction();
    core::RequestOptions options = getWith({{u"page"_s, 1}, {u"per_page"_s, kLoaderPageSize}});
    const QJsonValue data = co_await m_context.api().json(u"products"_s, std::move(options));
    QList<NamedOption> list;
    for (const QJsonValue row : rowsOf(data)) {
        const QJsonObject o = json::toObject(row);
        list.append({json::firstText(o, {u"product_id", u"id"}),
                     json::firstText(o, {u"product_name", u"name", u"title"}),
                     json::firstText(o, {u"status"})});
    }
    co_return list;
}

QCoro::Task<Employee> EnterpriseStore::fetchEmployee(QString employeeId) {
    auto action = beginAction();
    // The id is appended to the path as given.
    const QString path = u"employees/"_s + employeeId;
    const QJsonValue data = co_await m_context.api().json(path);
    co_return readEmployee(json::toObject(data));
}

// create_account is always forced to false, overriding whatever the caller put in body. An answer
// with a non-empty account object yields its username, password and status; otherwise the result
// is nullopt. The password is read with toString, so a non-string value gives "".
QCoro::Task<std::optional<OpenedAccount>> EnterpriseStore::createEmployee(QJsonObject body) {
    auto action = beginAction();
    body.insert(u"create_account"_s, false);
    core::RequestOptions options = sendJson("POST", body);
    const QJsonValue data = co_await m_context.api().json(u"employees"_s, std::move(options));
    const QJsonObject account = json::toObject(json::toObject(data).value(u"account"));
    if (account.isEmpty())
        co_return std::nullopt;
    co_return OpenedAccount{json::firstText(account, {u"username"}),
                            account.value(u"password").toString(),
                            json::firstText(account, {u"status"})};
}

QCoro::Task<void> EnterpriseStore::updateEmployee(QString employeeId, QJsonObject body) {
    auto action = beginAction();
    const QString path = u"employees/"_s + employeeId;
    core::RequestOptions options = sendJson("PUT", body);
    co_await m_context.api().json(path, std::move(options));
}

QCoro::Task<void> EnterpriseStore::removeEmployee(QString employeeId) {
    auto action = beginAction();
    const QString path = u"employees/"_s + employeeId;
    core::RequestOptions options;
    options.method = "DELETE";
    co_await m_context.api().json(path, std::move(options));
}

// Here the answer itself is the account object.
QCoro::Task<OpenedAccount> EnterpriseStore::openAccount(QString employeeId) {
    auto action = beginAction();
    const QString path = u"employees/"_s + employeeId + u"/create-account"_s;
    core::RequestOptions options = sendJson("POST", QJsonObject{});
    const QJsonValue data = co_await m_context.api().json(path, std::move(options));
    const QJsonObject account = json::toObject(data);
    co_return OpenedAccount{json::firstText(account, {u"username"}),
                            account.value(u"password").toString(),
                            json::firstText(account, {u"status"})};
}

// Keyed by the login user id, not by the employee id.
QCoro::Task<void> EnterpriseStore::resetPassword(QString userId, QString newPassword) {
    auto action = beginAction();
    const QString path = u"users/"_s + userId + u"/reset-password"_s;
    core::RequestOptions options = sendJson("POST", QJsonObject{{u"new_password"_s, newPassword}});
    co_await m_context.api().json(path, std::move(options));
}

// The path suffix chooses the direction: set-admin when administrator is true, revoke-admin
// otherwise.
QCoro::Task<void> EnterpriseStore::setAdministrator(QString employeeId, bool administrator) {
    auto action = beginAction();
    const QString path =
        u"employees/"_s + employeeId + (administrator ? u"/set-admin"_s : u"/revoke-admin"_s);
    core::RequestOptions options = sendJson("POST", QJsonObject{});
    co_await m_context.api().json(path, std::move(options));
}

// Returns the raw bytes of the export. Filters are sent without paging, so every matching row is
// asked for.
QCoro::Task<QByteArray> EnterpriseStore::exportEmployees(EmployeeQuery filters) {
    auto action = beginAction();
    core::RequestOptions options = getWith(employeeQueryItems(filters, false));
    co_return co_await m_context.api().binary(u"employees/export"_s, std::move(options));
}

// Preview and run build the same form and differ only in endpoint. upload is taken by value so its
// content lives across the await.
QCoro::Task<QJsonObject> EnterpriseStore::previewImport(ImportUpload upload) {
    auto action = beginAction();
    core::RequestOptions options;
    options.method = "POST";
    options.body = importForm(upload);
    const QJsonValue data =
        co_await m_context.api().json(u"employees/import/preview"_s, std::move(options));
    co_return json::toObject(data);
}

QCoro::Task<QJsonObject> EnterpriseStore::runImport(ImportUpload upload) {
    auto action = beginAction();
    core::RequestOptions options;
    options.method = "POST";
    options.body = importForm(upload);
    const QJsonValue data =
        co_await m_context.api().json(u"employees/import"_s, std::move(options));
    co_return json::toObject(data);
}

QCoro::Task<QList<SalesTask>> EnterpriseStore::salesTasks(QString employeeId) {
    auto action = beginAction();
    const QString path = u"employees/"_s + employeeId + u"/sales-tasks"_s;
    const QJsonValue data = co_await m_context.api().json(path);
    QList<SalesTask> tasks;
    for (const QJsonValue row : rowsOf(data))
        tasks.append(readSalesTask(json::toObject(row)));
    co_return tasks;
}

// The dates are always sent, even when empty. product_id is sent only when a product is chosen. A
// missing amount or count reads as 0.
QCoro::Task<SalesFigures> EnterpriseStore::salesFigures(QString employeeId, QString startDate,
                                                        QString endDate, QString productId) {
    auto action = beginAction();
    core::QueryItems items = {
        {u"handler_id"_s, employeeId}, {u"start_date"_s, startDate}, {u"end_date"_s, endDate}};
    if (!productId.isEmpty())
        items.append({u"product_id"_s, productId});
    core::RequestOptions options = getWith(std::move(items));
    const QJsonValue data =
        co_await m_context.api().json(u"orders/employee-sales-statistics"_s, std::move(options));
    const QJsonObject o = json::toObject(data);
    co_return SalesFigures{json::toNumber(o.value(u"total_amount")).value_or(0),
                           json::toInteger(o.value(u"order_count")).value_or(0)};
}

QCoro::Task<void> EnterpriseStore::saveSalesTask(QString employeeId, SalesTask task) {
    auto action = beginAction();
    // An empty task id means a new task, POSTed to the collection. Otherwise the task is PUT at
    // its own path.
    const bool editing = !task.id.isEmpty();
    const QString path =
        u"employees/"_s + employeeId + u"/sales-tasks"_s + (editing ? u"/"_s + task.id : QString());
    core::RequestOptions options = sendJson(editing ? "PUT" : "POST", salesTaskBody(task));
    co_await m_context.api().json(path, std::move(options));
}

QCoro::Task<void> EnterpriseStore::removeSalesTask(QString employeeId, QString taskId) {
    auto action = beginAction();
    const QString path = u"employees/"_s + employeeId + u"/sales-tasks/"_s + taskId;
    core::RequestOptions options;
    options.method = "DELETE";
    co_await m_context.api().json(path, std::move(options));
}

// Whatever shape the orders answer has, callers get {data, total}, with total 0 when absent.
QCoro::Task<QJsonObject> EnterpriseStore::employeeOrders(QString employeeId, QString from,
                                                         QString to, int page, int perPage) {
    auto action = beginAction();
    core::RequestOptions options = getWith({{u"handler_id"_s, employeeId},
                                            {u"date_from"_s, from},
                                            {u"date_to"_s, to},
                                            {u"page"_s, page},
                                            {u"per_page"_s, perPage}});
    const QJsonValue data = co_await m_context.api().json(u"orders"_s, std::move(options));
    co_return QJsonObject{{u"data"_s, rowsOf(data)}, {u"total"_s, double(totalOf(data, 0))}};
}

// Uses the same handler and date filters as employeeOrders and returns the answer object
// unchanged.
QCoro::Task<QJsonObject> EnterpriseStore::orderStatistics(QString employeeId, QString from,
                                                          QString to) {
    auto action = beginAction();
    core::RequestOptions options =
        getWith({{u"handler_id"_s, employeeId}, {u"date_from"_s, from}, {u"date_to"_s, to}});
    const QJsonValue data =
        co_await m_context.api().json(u"orders/statistics"_s, std::move(options));
    co_return json::toObject(data);
}

// Customers are filtered by owner user id and last follow-up range, with follow-up details
// requested. The answer is reshaped to {data, total} like employeeOrders.
QCoro::Task<QJsonObject> EnterpriseStore::ownedCustomers(QString userId, QString from, QString to,
                                                         int page, int perPage) {
    auto action = beginAction();
    core::RequestOptions options = getWith({{u"owner_id"_s, userId},
                                            {u"last_follow_up_start"_s, from},
                                            {u"last_follow_up_end"_s, to},
                                            {u"page"_s, page},
                                            {u"per_page"_s, perPage},
                                            {u"include_follow_up"_s, u"true"_s}});
    const QJsonValue data = co_await m_context.api().json(u"customers"_s, std::move(options));
    co_return QJsonObject{{u"data"_s, rowsOf(data)}, {u"total"_s, double(totalOf(data, 0))}};
}

// Uses the same owner and range filters with statistics_only set, and returns the answer object
// unchanged.
QCoro::Task<QJsonObject> EnterpriseStore::customerStatistics(QString userId, QString from,
                                                             QString to) {
    auto action = beginAction();
    core::RequestOptions options = getWith({{u"owner_id"_s, userId},
                                            {u"last_follow_up_start"_s, from},
                                            {u"last_follow_up_end"_s, to},
                                            {u"statistics_only"_s, u"true"_s}});
    const QJsonValue data = co_await m_context.api().json(u"customers"_s, std::move(options));
    co_return json::toObject(data);
}

}  // namespace xianyue::enterprise
