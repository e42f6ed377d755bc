#pragma once

namespace xianyue::service {

class ServiceContext;

// The WeChat sub-merchant application of the enterprise: drafts with optimistic versions,
// controlled documents scanned after a moment, submission and withdrawal, its events, and
// sensitive access checked against the caller's password and audited with its reason. A demo
// timer takes a submitted application through review and signing to completion.
void registerMerchantOnboardingRoutes(ServiceContext& context);

}  // namespace xianyue::service
