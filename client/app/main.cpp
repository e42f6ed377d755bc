// xianyue-desktop: the program's composition. The host (a library) builds its configuration,
// registers the command bridge and opens the windows; here the client is installed into it, with
// every area's pages, dialog windows and relays, and the process runs until its last window closes.

#include "client/app/root/client_app.h"
#include "client/app/shell/shell_setup.h"
#include "client/customers/customer_install.h"
#include "client/finance/views/finance_install.h"
#include "client/marketing/marketing_install.h"
#include "client/enterprise/views/enterprise_install.h"
#include "client/modules/page/module_page_install.h"
#include "client/orders/detail/order_detail_install.h"
#include "client/tours/views/tours_install.h"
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
    xianyue::modules::installModulePage();
    xianyue::tours::views::installTours();
    xianyue::customers::installCustomers();
    xianyue::marketing::installMarketing();
    xianyue::finance::views::installFinance();
    xianyue::orders::detail::installOrderDetail();
    xianyue::enterprise::installEnterpriseSettings();
    xianyue::app::setShellSetup(&xianyue::app::useEnterpriseBrand);

    for (const host::WindowOptions& options : context.initialWindows) {
        QString error;
        if (!host.windows().createWindow(options, &error)) {
            std::fprintf(stderr, "xianyue-desktop: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
    }
    return QApplication::exec();
}
