#include "client/enterprise/views/enterprise_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/enterprise/views/enterprise_settings_view.h"

namespace xianyue::enterprise {

namespace {

QWidget* createEnterpriseSettings(const core::PageViewRequest& request) {
    return new EnterpriseSettingsView(*request.context, request.parent);
}

}  // namespace

void installEnterpriseSettings() {
    core::PageViewRegistry::shared().add(core::PageView::EnterpriseSettings,
                                         &createEnterpriseSettings);
}

}  // namespace xianyue::enterprise
