#pragma once

namespace xianyue::goods {

// Registers the goods centre pages, the goods window and its relay, and the goods supplier page
// with its form window and relay. Call once at start-up.
void installGoods();

}  // namespace xianyue::goods
