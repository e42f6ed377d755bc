/*
 * Reads, creates and resolves goods categories through the gateway's list-categories and
 * create-category actions. resolveCategoryId creates a category only after matchCategory finds
 * nothing, then reloads the list with loadAllCategories. Gateway errors are not caught here.
 */
#include "client/goods/goods_categories.h"

#include "client/core/common/json_read.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"

using namespace Qt::StringLiterals;

namespace xianyue::goods {

QCoro::Task<QList<Category>> loadAllCategories(GoodsGateway& gateway) {
    // Only page 1 is asked for, so the list holds at most the 500 rows that one page returns.
    QJsonObject query{{u"page"_s, 1}, {u"per_page"_s, 500}};
    const QJsonValue answer = co_await gateway.call(u"list-categories"_s, std::move(query));
    QList<Category> categories;
    for (const QJsonObject& row : pageFrom(answer).rows)
        categories.append(categoryFrom(row));
    co_return categories;
}

QCoro::Task<Category> createCategory(GoodsGateway& gateway, QString name,
                                     std::optional<qint64> sort, qsizetype knownCount) {
    QJsonObject body{{u"name"_s, name.trimmed()},
                     {u"sort"_s, double(sort.value_or(knownCount + 1))}};
    QJsonObject payload{{u"body"_s, body}};
    const QJsonValue answer = co_await gateway.call(u"create-category"_s, std::move(payload));
    Category created = categoryFrom(answer.toObject());
    // categoryFrom fills a missing name with this placeholder, so the trimmed typed name takes its
    // place.
    if (created.name == u"未命名分类")
        created.name = name.trimmed();
    co_return created;
}

QCoro::Task<CategoryResolution> resolveCategoryId(GoodsGateway& gateway, QList<Category> categories,
                                                  QString typed) {
    CategoryResolution resolution;
    resolution.categories = categories;
    const QString value = typed.trimmed();
    if (value.isEmpty())
        co_return resolution;
    if (const std::optional<Category> known = matchCategory(categories, value)) {
        resolution.id = known->id;
        co_return resolution;
    }
    const Category created =
        co_await createCategory(gateway, value, std::nullopt, categories.size());
    auto reloaded = co_await loadAllCategories(gateway);
    resolution.categories = std::move(reloaded);
    resolution.created = true;
    // When the create answer has no id, the reloaded list is searched for the typed value. If that
    // also fails, id stays empty while created is still true.
    if (!created.id.isEmpty()) {
        resolution.id = created.id;
    } else if (const std::optional<Category> found = matchCategory(resolution.categories, value)) {
        resolution.id = found->id;
    }
    co_return resolution;
}

}  // namespace xianyue::goods
