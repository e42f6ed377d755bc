/*
 * Registers the customer list view and the lookup relay. It then plugs two callbacks into the
 * generic action dialogs: a customer multi-select for remote fields keyed "customers", and
 * identity-number filling for the create action of the customer form page.
 */
#include "client/customers/customer_install.h"

#include "client/customers/customer_create.h"
#include "client/customers/customer_list_view.h"
#include "client/customers/customer_lookup.h"
#include "client/customers/customer_pickers.h"
#include "client/customers/identity_field_filler.h"
#include "client/modules/dialogs/action_form_extensions.h"
#include "client/modules/dialogs/module_action_dialog.h"

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// Every remote "customers" editor is a multi-select bound to the caller's window context.
ui::RemoteSelect* customerPicker(core::WindowContext& context, QWidget* parent) {
    return new CustomerRemoteMultiSelect(context, parent);
}

void deriveFromIdentityNumber(modules::ModuleActionDialog& dialog) {
    // The filler is only constructed here, with the dialog's form as its argument; nothing keeps a
    // pointer to it.
    new IdentityFieldFiller(dialog.form());
}

}  // namespace

void installCustomers() {
    registerCustomerListView();
    registerCustomerLookupRelay();
    modules::registerActionRemoteEditor(u"customers"_s, &customerPicker);
    modules::registerActionFormBehaviour(kCustomerFormPageKey.toString(),
                                         kCreateCustomerAction.toString(),
                                         &deriveFromIdentityNumber);
}

}  // namespace xianyue::customers
