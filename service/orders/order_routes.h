#pragma once

namespace xianyue::service {

class ServiceContext;

// The tour order endpoints: the list with its statistics and filter options, one order, create,
// update, delete, the export, and each order's payments, refunds and refund eligibility.
// Creates the order tables when they are missing.
void registerOrderRoutes(ServiceContext& context);

}  // namespace xianyue::service
