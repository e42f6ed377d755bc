#pragma once

namespace xianyue::service {

class SeedRegistry;

// Departments, the demo employees' files (the demo users among them) and their sales tasks; with
// a seed scale above 1 also 20,000 more employees for performance work.
void addEmployeeSeeders(SeedRegistry& seeds);

}  // namespace xianyue::service
