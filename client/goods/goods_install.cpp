/*
 * Runs the goods module's registrations in order: the goods centre view, the goods dialog window,
 * the goods relay, then the supplier views.
 */
#include "client/goods/goods_install.h"

#include "client/goods/goods_gateway.h"
#include "client/goods/views/goods_center_view.h"
#include "client/goods/views/goods_dialog_window.h"
#include "client/goods/views/goods_supplier_views.h"

namespace xianyue::goods {

void installGoods() {
    registerGoodsCenterView();
    registerGoodsDialogWindow();
    registerGoodsRelay();
    registerGoodsSupplierViews();
}

}  // namespace xianyue::goods
