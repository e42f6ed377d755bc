#pragma once

namespace xianyue::service {

class ServiceContext;

// The tour area: products and tour types, departures with their rosters (and the roster
// workbook), capacity decisions, ground arrangements, accounting and ledgers, and the employee
// choices the departure forms pick tour leaders from.
void registerTourRoutes(ServiceContext& context);

}  // namespace xianyue::service
