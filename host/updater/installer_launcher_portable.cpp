#include "host/command_error.h"
#include "host/updater/installer_launcher.h"

namespace host::updater {

namespace {

// Off Windows the program is installed by the system's package manager, which the updater does
// not drive: the hand-off refuses and the running version stays.
class PortableInstallerLauncher : public InstallerLauncher {
public:
    void start(const InstallerCommand&) override {
        throw CommandError{QStringLiteral("当前系统不支持自动安装更新")};
    }
};

}  // namespace

std::unique_ptr<InstallerLauncher> platformInstallerLauncher() {
    return std::make_unique<PortableInstallerLauncher>();
}

}  // namespace host::updater
