#pragma once

namespace xianyue::orders::detail {

// The order list's detail panel, the revision window, the online collection it opens and the
// main window's answers to the order-detail, order-settlement and online-payment relays. Once,
// at start-up.
void installOrderDetail();

}  // namespace xianyue::orders::detail
