#pragma once

#include "host/updater/installer_command.h"

#include <memory>

namespace host::updater {

// Starts a verified installer. On Windows the program then quits so the installer can replace
// it; elsewhere there is no installer to hand over to and start() refuses.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // Throws host::CommandError when the installer could not be started.
    virtual void start(const InstallerCommand& command) = 0;
};

std::unique_ptr<InstallerLauncher> platformInstallerLauncher();

}  // namespace host::updater
