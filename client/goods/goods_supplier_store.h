#pragma once

#include "client/core/window/store_registry.h"

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::goods {

// The window's goods supplier store (store id "goods-suppliers"): tells the supplier list that a
// supplier was saved on behalf of a form window, whatever page is shown then.
class GoodsSupplierStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit GoodsSupplierStore(core::WindowContext& context);
    void reset() override {}
    void notifySaved() { Q_EMIT supplierSaved(); }

Q_SIGNALS:
    void supplierSaved();
};

// The main window's answer to "goods-supplier:form:submit": the same checks and save as the page
// form, waiting at most 30 s on the window's side; answered whatever page is shown.
void registerGoodsSupplierRelay();

}  // namespace xianyue::goods
