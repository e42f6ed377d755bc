/*
 * Stores one process-wide ShellSetup callback. It also supplies the enterprise-brand setup, which
 * gives a shell two opening loads: the enterprise information for the brand block, and the role
 * list. Both loads hold QPointers and stop if what they need is gone when they resume.
 */
#include "client/app/shell/shell_setup.h"

#include "client/app/shell/app_shell.h"
#include "client/core/window/window_context.h"
#include "client/enterprise/enterprise_info.h"
#include "client/enterprise/enterprise_store.h"

#include <QImage>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {

namespace {

// Holds an empty function until setShellSetup runs. Invoking it while still empty throws
// std::bad_function_call.
ShellSetup& storedSetup() {
    static ShellSetup setup;
    return setup;
}

// A logo stored as a data address of an image (as the settings page saves it); null otherwise.
QImage embeddedLogo(const QString& logo) {
    // For "data:image/png;base64,<payload>", only the part after the first comma is
    // base64-decoded. Anything that does not decode as an image gives a null image.
    const qsizetype comma = logo.indexOf(u',');
    if (!logo.startsWith(u"data:image/"_s) || comma < 0) {
        return {};
    }
    return QImage::fromData(QByteArray::fromBase64(logo.mid(comma + 1).toLatin1()));
}

QCoro::Task<void> loadEnterpriseBrand(QPointer<AppShell> shell,
                                      QPointer<core::WindowContext> context) {
    if (!context) {
        co_return;
    }
    enterprise::EnterpriseStore& store = context->store<enterprise::EnterpriseStore>();
    co_await store.loadEnterpriseInfo();
    // Either object may have been destroyed while the load was suspended.
    if (!shell || !context) {
        co_return;
    }
    const enterprise::EnterpriseInfo info = context->store<enterprise::EnterpriseStore>().info();
    const QImage embedded = embeddedLogo(info.logo);
    // An embedded logo is applied directly and leaves the address empty, so nothing is fetched.
    // Any other value, web address or empty, is passed on as logoAddress.
    shell->setBrand(ShellBrand{.logoAddress = embedded.isNull() ? info.logo : QString(),
                               .shortName = info.shortName,
                               .name = info.name});
    if (!embedded.isNull()) {
        // Comes after setBrand, where an empty address stands for the program's logo, so the
        // embedded image is what stays shown.
        shell->brandBlock()->setLogo(embedded);
    }
}

QCoro::Task<void> loadRoles(QPointer<core::WindowContext> context) {
    if (!context) {
        co_return;
    }
    co_await context->store<enterprise::EnterpriseStore>().loadRoles();
}

}  // namespace

void setShellSetup(ShellSetup setup) {
    storedSetup() = std::move(setup);
}

const ShellSetup& shellSetup() {
    return storedSetup();
}

void useEnterpriseBrand(AppShell& shell, core::WindowContext& context) {
    QPointer<AppShell> guardedShell(&shell);
    QPointer<core::WindowContext> guardedContext(&context);
    // The loads capture QPointers, not references, so a load that starts after the shell or
    // context has gone simply returns.
    shell.setOpeningLoads(
        [guardedShell, guardedContext] {
            return loadEnterpriseBrand(guardedShell, guardedContext);
        },
        [guardedContext] { return loadRoles(guardedContext); });
}

}  // namespace xianyue::app
