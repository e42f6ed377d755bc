/*
 * Registers the employee page and the enterprise settings page with the shared page view registry
 * as factory functions, each of which builds its view from the request's window context and
 * parent. installEmployees also registers the employee form's behaviour and the import window, so
 * one call sets up all three.
 */
#include "client/enterprise/views/enterprise_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/enterprise/views/employee_form.h"
#include "client/enterprise/views/employee_import_dialog.h"
#include "client/enterprise/views/employee_management_view.h"
#include "client/enterprise/views/enterprise_settings_view.h"

namespace xianyue::enterprise {

namespace {

QWidget* createEnterpriseSettings(const core::PageViewRequest& request) {
    return new EnterpriseSettingsView(*request.context, request.parent);
}

// Dereferences request.context, so every request must carry one; the new view is parented to
// request.parent.
QWidget* createEmployees(const core::PageViewRequest& request) {
    return new EmployeeManagementView(*request.context, request.parent);
}

}  // namespace

void installEmployees() {
    core::PageViewRegistry::shared().add(core::PageView::EmployeeManagement, &createEmployees);
    registerEmployeeFormBehaviour();
    registerEmployeeImportWindow();
}

void installEnterpriseSettings() {
    core::PageViewRegistry::shared().add(core::PageView::EnterpriseSettings,
                                         &createEnterpriseSettings);
}

}  // namespace xianyue::enterprise
