#pragma once

namespace xianyue::orders::detail {

// The order list's detail panel, the revision window and the main window's answers to the
// order-detail and order-settlement relays. Once, at start-up.
void installOrderDetail();

}  // namespace xianyue::orders::detail
