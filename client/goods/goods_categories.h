#pragma once

#include "client/goods/goods_rules.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::goods {

class GoodsGateway;

// The category a typed value stands for, one rule for the page and the goods window: empty
// stays empty; an id, else a name equal without regard to letter case, takes that category;
// anything else is created (trimmed name, sort = known count + 1), the categories are read
// again and the new id is used. Failures are thrown.
struct CategoryResolution {
    QString id;
    QList<Category> categories;  // read again when one was created
    bool created = false;
};
QCoro::Task<CategoryResolution> resolveCategoryId(GoodsGateway& gateway, QList<Category> categories,
                                                  QString typed);

// Creates a category and gives its record; `sort` empty: known count + 1.
QCoro::Task<Category> createCategory(GoodsGateway& gateway, QString name,
                                     std::optional<qint64> sort, qsizetype knownCount);

// Reads every category (page 1, 500 per page).
QCoro::Task<QList<Category>> loadAllCategories(GoodsGateway& gateway);

}  // namespace xianyue::goods
