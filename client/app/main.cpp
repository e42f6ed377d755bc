// xianyue-desktop: the program's composition. The host (a library) builds its configuration,
// registers the command bridge and opens the windows; here the client is installed into it, with
// every area's pages, dialog windows and relays, and the process runs until its last window closes.

#include "client/app/areas/install_areas.h"
#include "client/app/root/client_app.h"
#include "host/host.h"
#include "host/startup.h"

#include <QApplication>

#include <cstdio>

namespace {

std::optional<QString> validateContext(const host::AppConfig&) {
    return xianyue::app::startupRefusal();
}

}  // namespace

int main(int argc, char* argv[]) {
    const host::StartupResult startup = host::buildStartupContext(validateContext);
    if (startup.failure == host::StartupFailure::ThreadUnavailable) {
        std::fprintf(stderr, "%s\n", qPrintable(startup.diagnostic));
        return 1;
    }
    if (!startup.context) {
        std::fprintf(stderr, "xianyue-desktop: %s\n", startup.diagnostic.toLocal8Bit().constData());
        return 101;
    }
    const host::StartupContext& context = *startup.context;

    QApplication application(argc, argv);
    QApplication::setApplicationName(context.config.identifier);
    QApplication::setApplicationDisplayName(context.config.productName);
    QApplication::setApplicationVersion(context.config.version);
    // The process lives exactly as long as its windows; the host keeps no hidden window.
    QApplication::setQuitOnLastWindowClosed(true);

    host::Host host(context.config);
    xianyue::app::installClient(host);
    xianyue::app::installAreas();

    for (const host::WindowOptions& options : context.initialWindows) {
        QString error;
        if (!host.windows().createWindow(options, &error)) {
            std::fprintf(stderr, "xianyue-desktop: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }
    return QApplication::exec();
}
