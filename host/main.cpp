// xianyue-desktop: the native host process. It builds its configuration, registers the command
// bridge, opens the main window with the client inside, and runs until the last window closes.

#include "host/host.h"
#include "host/startup.h"

#include <QApplication>

#include <cstdio>

#ifdef XIANYUE_HAS_CLIENT_APP
#include "client/app/root/client_app.h"
#endif
#ifdef XIANYUE_HAS_CLIENT_MODULE_PAGE
#include "client/modules/page/module_page_install.h"
#endif
#ifdef XIANYUE_HAS_CLIENT_TOURS_VIEWS
#include "client/tours/views/tours_install.h"
#endif
#ifdef XIANYUE_HAS_CLIENT_CUSTOMERS
#include "client/customers/customer_install.h"
#endif

namespace {

std::optional<QString> validateContext(const host::AppConfig& config) {
    Q_UNUSED(config);
#ifdef XIANYUE_HAS_CLIENT_APP
    return xianyue::app::startupRefusal();
#else
    return std::nullopt;
#endif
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
#ifdef XIANYUE_HAS_CLIENT_APP
    xianyue::app::installClient(host);
#endif
#ifdef XIANYUE_HAS_CLIENT_MODULE_PAGE
    xianyue::modules::installModulePage();
#endif
#ifdef XIANYUE_HAS_CLIENT_TOURS_VIEWS
    xianyue::tours::views::installTours();
#endif
#ifdef XIANYUE_HAS_CLIENT_CUSTOMERS
    xianyue::customers::installCustomers();
#endif

    for (const host::WindowOptions& options : context.initialWindows) {
        QString error;
        if (!host.windows().createWindow(options, &error)) {
            std::fprintf(stderr, "xianyue-desktop: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }
    return QApplication::exec();
}
