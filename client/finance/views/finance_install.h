#pragma once

namespace xianyue::finance::views {

// Registers the finance centre's page view with the page host.
void installFinance();

}  // namespace xianyue::finance::views
