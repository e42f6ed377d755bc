#pragma once

namespace xianyue::service {

class ServiceContext;

// Customer benefits: coupon batches and the coupons issued from them, gifts, coupon packages,
// their distribution, package issues and revocations, gift redemption, and the issue and usage
// records with their summary.
void registerMarketingRoutes(ServiceContext& context);

}  // namespace xianyue::service
