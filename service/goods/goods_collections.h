#pragma once

#include <QString>

// The collections of the goods centre in the local service.
namespace xianyue::service::goods {

inline QString goodsCollection() {
    return QStringLiteral("goods");
}
inline QString categoriesCollection() {
    return QStringLiteral("goods_categories");
}
inline QString skusCollection() {
    return QStringLiteral("goods_skus");
}
inline QString inventoryCollection() {
    return QStringLiteral("goods_inventory");
}
inline QString movementsCollection() {
    return QStringLiteral("goods_movements");
}
inline QString purchasesCollection() {
    return QStringLiteral("goods_purchases");
}
inline QString orderLinesCollection() {
    return QStringLiteral("goods_order_lines");
}
inline QString suppliersCollection() {
    return QStringLiteral("goods_suppliers");
}
inline QString supplierAccountsCollection() {
    return QStringLiteral("goods_supplier_accounts");
}
inline QString settingsCollection() {
    return QStringLiteral("goods_settings");
}
// The setting record that switches the suppliers' bank accounts on (`enabled` true).
inline QString supplierAccountsSettingId() {
    return QStringLiteral("supplier-bank-accounts");
}

}  // namespace xianyue::service::goods
