/*
 * Registers the receiving account and payment configuration page views with the shared page view
 * registry, then the payment dialog windows, the sensitive access window and the generic module
 * dialog windows. Each page factory builds its view from the request's window context and parent.
 */
#include "client/finance/setup/payment_setup_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/finance/setup/merchant_sensitive_access_window.h"
#include "client/finance/setup/payment_configuration_view.h"
#include "client/finance/setup/payment_windows.h"
#include "client/finance/setup/receiving_account_view.h"
#include "client/modules/dialogs/module_dialog_windows.h"

namespace xianyue::finance::setup {
namespace {

// Dereferences request.context, so the registry must hand over a request with a context set.
QWidget* createReceivingAccounts(const core::PageViewRequest& request) {
    return new ReceivingAccountManagementView(*request.context, request.parent);
}

QWidget* createPaymentConfiguration(const core::PageViewRequest& request) {
    return new PaymentConfigurationView(*request.context, request.parent);
}

}  // namespace

// Registering the same pages again depends on how PageViewRegistry::add treats a repeated key.
void installPaymentSetup() {
    core::PageViewRegistry::shared().add(core::PageView::ReceivingAccountManagement,
                                         &createReceivingAccounts);
    core::PageViewRegistry::shared().add(core::PageView::PaymentConfiguration,
                                         &createPaymentConfiguration);
    registerPaymentWindows();
    registerSensitiveAccessWindow();
    // The account form and the read-only details use the generic action windows.
    modules::registerModuleDialogWindows();
}

}  // namespace xianyue::finance::setup
