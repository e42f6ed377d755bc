/*
 * Keeps one process-wide order form opener and forwards calls to it, so callers can open the form
 * without depending on the code that installed it.
 */
#include "client/orders/order_form_opener.h"

namespace xianyue::orders {
namespace {

// A function-local static created on first use; each install replaces the previous opener.
OrderFormOpener& installed() {
    static OrderFormOpener opener;
    return opener;
}

}  // namespace

void setOrderFormOpener(OrderFormOpener opener) {
    installed() = std::move(opener);
}

bool openOrderForm(QWidget* anchor, core::WindowContext& context, QJsonObject options,
                   std::optional<QJsonObject> record) {
    // An empty std::function means nothing is installed. Returning false here avoids calling it,
    // which would throw std::bad_function_call.
    if (!installed())
        return false;
    installed()(anchor, context, std::move(options), std::move(record));
    return true;
}

}  // namespace xianyue::orders
