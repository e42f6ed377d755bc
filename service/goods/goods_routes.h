#pragma once

namespace xianyue::service {

class ServiceContext;

// The goods catalogue: goods, categories, SKUs with their stock per store, each item's stock,
// movements and purchases, and the sales summary of a SKU.
void registerGoodsRoutes(ServiceContext& context);

// The goods suppliers with their bank accounts (numbers kept as a digest and the last four
// digits only).
void registerGoodsSupplierRoutes(ServiceContext& context);

}  // namespace xianyue::service
