#pragma once

namespace xianyue::finance::setup {

// Registers the payment setup pages (receiving accounts, payment configuration, merchant
// onboarding) and their dialog windows.
void installPaymentSetup();

}  // namespace xianyue::finance::setup
