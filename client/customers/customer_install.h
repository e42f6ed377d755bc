#pragma once

namespace xianyue::customers {

// Plugs the customer register into every window: the customer list as the page of its routes,
// the customer lookup relay the shell answers,
// the customer pickers of the generic action form, and the identity-number derivation of the
// "新增客户" form. Call once at start-up.
void installCustomers();

}  // namespace xianyue::customers
