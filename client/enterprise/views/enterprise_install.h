#pragma once

namespace xianyue::enterprise {

// The enterprise settings page in the shell's page host. Once, at start-up.
void installEnterpriseSettings();

}  // namespace xianyue::enterprise
