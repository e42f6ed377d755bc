/*
 * Holds one window's goods lookups and the rows of the goods list on screen, and turns service
 * answers into the rows, options and categories the pages show. Every answer is unwrapped the same
 * way: a bare list as it is, otherwise the `data` member of the object. loadCategories goes
 * through the gateway and catches nothing, while loadLookups asks the API directly and turns each
 * failed request into an empty list. Both check after waiting that the store still exists before
 * writing, then emit their own signal; reset, setRows and setLoading emit nothing.
 */
#include "client/goods/goods_store.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/api/request_options.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/goods/goods_gateway.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// A list answer is used as it is; for anything else `toObject()` gives the object, or an empty
// one, and its `data` member is what json::toArray receives.
QJsonArray rowsArray(const QJsonValue& answer) {
    return json::toArray(answer.isArray() ? answer : answer.toObject().value(u"data"));
}

// Only ApiRequestError becomes an empty list; any other exception reaches the awaiting caller.
// Path and query are taken by value so they live in the coroutine frame across the wait.
QCoro::Task<QJsonArray> lookup(core::WindowContext& context, QString path, core::QueryItems query) {
    core::RequestOptions options;
    options.query = std::move(query);
    try {
        const QJsonValue answer = co_await context.api().json(std::move(path), std::move(options));
        co_return rowsArray(answer);
    } catch (const core::ApiRequestError&) {
        co_return QJsonArray();
    }
}

}  // namespace

GoodsPage pageFrom(const QJsonValue& answer) {
    GoodsPage page;
    // Entries that are not objects are dropped, so the total below counts only kept rows.
    for (const QJsonValue& row : rowsArray(answer)) {
        if (row.isObject())
            page.rows.append(row.toObject());
    }
    // Without a readable `total` the kept rows are counted: `{"data":[{…},3,{…}]}` gives 2 rows
    // and total 2. A bare list answer has no object, so it always takes this count.
    page.total = json::toInteger(answer.toObject().value(u"total")).value_or(page.rows.size());
    return page;
}

QList<ui::SelectOption> storeOptionsOf(const QJsonArray& stores) {
    QList<ui::SelectOption> options;
    for (const QJsonValue& value : stores) {
        const QJsonObject store = value.toObject();
        // The option's label comes first, its value second; the fallback label is used when the
        // record gives no name.
        options.append({json::firstText(store, {u"name", u"store_name"}, u"未命名门店"_s),
                        json::firstText(store, {u"store_id", u"id"})});
    }
    return options;
}

QList<ui::SelectOption> supplierOptionsOf(const QJsonArray& suppliers) {
    QList<ui::SelectOption> options;
    for (const QJsonValue& value : suppliers) {
        const QJsonObject supplier = value.toObject();
        options.append({json::firstText(supplier, {u"name"}, u"未命名商品供应商"_s),
                        json::firstText(supplier, {u"supplier_id", u"id"})});
    }
    return options;
}

QList<ui::SelectOption> employeeOptionsOf(const QJsonArray& employees) {
    QList<ui::SelectOption> options;
    for (const QJsonValue& value : employees) {
        const QJsonObject employee = value.toObject();
        options.append(
            {json::firstText(employee, {u"name", u"employee_name", u"real_name", u"username"},
                             u"未命名员工"_s),
             json::firstText(employee, {u"employee_id", u"id", u"user_id"})});
    }
    return options;
}

QList<Category> categoriesOf(const QJsonArray& records) {
    QList<Category> categories;
    for (const QJsonValue& value : records) {
        if (value.isObject())
            categories.append(categoryFrom(value.toObject()));
    }
    return categories;
}

GoodsStore::GoodsStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"goods"_s), m_context(context) {}

// Clears everything without emitting categoriesChanged or lookupsChanged.
void GoodsStore::reset() {
    m_categories.clear();
    m_stores = {};
    m_suppliers = {};
    m_employees = {};
    m_rows.clear();
    m_total = 0;
    m_loading = false;
}

// Rebuilt from the kept categories, so each record carries only `category_id` and `name`, whatever
// else the service sent.
QJsonArray GoodsStore::categoryRecords() const {
    QJsonArray records;
    for (const Category& category : m_categories)
        records.append(QJsonObject{{u"category_id"_s, category.id}, {u"name"_s, category.name}});
    return records;
}

QList<ui::SelectOption> GoodsStore::categoryOptions() const {
    QList<ui::SelectOption> options;
    for (const Category& category : m_categories)
        options.append({category.name, category.id});
    return options;
}

QList<ui::SelectOption> GoodsStore::storeOptions() const {
    return storeOptionsOf(m_stores);
}

QList<ui::SelectOption> GoodsStore::supplierOptions() const {
    return supplierOptionsOf(m_suppliers);
}

// An empty id never matches, even a category whose id is empty; an unknown or empty id gives
// "未分类".
QString GoodsStore::categoryLabel(const QString& id) const {
    for (const Category& category : m_categories) {
        if (category.id == id && !id.isEmpty())
            return category.name;
    }
    return u"未分类"_s;
}

void GoodsStore::setRows(QList<QJsonObject> rows, qint64 total) {
    m_rows = std::move(rows);
    m_total = total;
}

void GoodsStore::setLoading(bool loading) {
    m_loading = loading;
}

// Only this setter emits; setRows and setLoading change state silently.
void GoodsStore::setCategories(QList<Category> categories) {
    m_categories = std::move(categories);
    Q_EMIT categoriesChanged();
}

QCoro::Task<void> GoodsStore::loadCategories(GoodsGateway& gateway) {
    // The store may be destroyed while the request waits, so the guard is checked before anything
    // is written.
    const QPointer<GoodsStore> self(this);
    auto pending = beginAction();
    // Only the first page of at most 500 categories is requested.
    QJsonObject query{{u"page"_s, 1}, {u"per_page"_s, 500}};
    const QJsonValue answer = co_await gateway.call(u"list-categories"_s, std::move(query));
    if (!self)
        co_return;
    setCategories(categoriesOf(rowsArray(answer)));
}

QCoro::Task<void> GoodsStore::loadLookups() {
    const QPointer<GoodsStore> self(this);
    auto pending = beginAction();
    // All three tasks are created before any is awaited, so the requests are under way together;
    // QCoro tasks start running when created.
    auto storesTask = lookup(m_context, u"stores"_s,
                             {{u"page"_s, 1}, {u"per_page"_s, 100}, {u"status"_s, u"active"_s}});
    auto suppliersTask = lookup(m_context, u"goods-suppliers"_s,
                                {{u"page"_s, 1}, {u"per_page"_s, 100}, {u"status"_s, u"active"_s}});
    auto employeesTask = lookup(m_context, u"employees"_s, {{u"page"_s, 1}, {u"per_page"_s, 100}});
    QJsonArray stores = co_await std::move(storesTask);
    QJsonArray suppliers = co_await std::move(suppliersTask);
    QJsonArray employees = co_await std::move(employeesTask);
    // Results are stored only after all three have finished, so one lookupsChanged covers them.
    if (!self)
        co_return;
    m_stores = std::move(stores);
    m_suppliers = std::move(suppliers);
    m_employees = std::move(employees);
    Q_EMIT lookupsChanged();
}

}  // namespace xianyue::goods
