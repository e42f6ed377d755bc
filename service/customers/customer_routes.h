#pragma once

namespace xianyue::service {

class ServiceContext;

// The customer register's endpoints: the list with its filters and statistics, the record's
// reads and writes, the batch operations, the CSV import and export, follow-ups, the reference
// lists (tags, levels, customer fields) and the owner candidates (employees).
void registerCustomerRoutes(ServiceContext& context);

}  // namespace xianyue::service
