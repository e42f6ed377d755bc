/*
 * Keeps one detail opener in a function-local static: setCustomerDetailOpener replaces it, and
 * openCustomerDetail calls it, returning false without calling anything when none is set.
 */
#include "client/customers/customer_detail_opener.h"

#include "client/customers/customer_detail_input.h"

namespace xianyue::customers {

namespace {

CustomerDetailOpener& installedOpener() {
    static CustomerDetailOpener opener;
    return opener;
}

}  // namespace

void setCustomerDetailOpener(CustomerDetailOpener opener) {
    installedOpener() = std::move(opener);
}

bool openCustomerDetail(QWidget* anchor, core::WindowContext& context,
                        const CustomerDetailInput& input) {
    if (!installedOpener())
        return false;
    installedOpener()(anchor, context, input);
    return true;
}

}  // namespace xianyue::customers
