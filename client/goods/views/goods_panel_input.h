#pragma once

#include "client/goods/goods_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace xianyue::goods {

class GoodsGateway;

// What a goods form, detail or category workspace needs, in a window or in the page: the mode,
// the record, the lookups and the user's flags (a window gets them in its payload; the main
// window checks every call again).
struct GoodsPanelInput {
    QString mode;
    QString id;
    QJsonObject initial;
    QJsonArray stores;
    QList<Category> categories;
    QJsonArray suppliers;
    QJsonArray employees;
    bool categoryDeleteAllowed = false;
    bool goodsOrderViewAllowed = false;
    // The other pages' flags (stock-in, stocktake, inventory), handed on unchanged.
    QJsonObject flags;
    bool inWindow = false;  // confirmations say "返回修改" and texts take the window's form
};

}  // namespace xianyue::goods
