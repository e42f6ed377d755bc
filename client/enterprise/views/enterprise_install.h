#pragma once

namespace xianyue::enterprise {

// The enterprise settings page in the shell's page host. Once, at start-up.
void installEnterpriseSettings();
// The employee page, its form behaviour and its import window. Once, at start-up.
void installEmployees();

}  // namespace xianyue::enterprise
