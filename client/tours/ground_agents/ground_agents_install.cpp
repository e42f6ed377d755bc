/*
 * Registers the supplier management page factory with the shared page-view registry, then the
 * supplier form window and its main-window relay.
 */
#include "client/tours/ground_agents/ground_agents_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/tours/ground_agents/ground_agent_management_view.h"
#include "client/tours/ground_agents/ground_agent_windows.h"

namespace xianyue::tours::ground_agents {
namespace {

// Builds the page from the request's window context and parent widget.
QWidget* createManagement(const core::PageViewRequest& request) {
    return new GroundAgentManagementView(*request.context, request.parent);
}

}  // namespace

void installGroundAgents() {
    core::PageViewRegistry::shared().add(core::PageView::GroundAgentManagement, &createManagement);
    registerGroundAgentWindows();
}

}  // namespace xianyue::tours::ground_agents
