/*
 * Registers the workbench page factory with the shared page view registry, so routing can build a
 * WorkbenchView whenever a window opens a workbench page.
 */
#include "client/workbench/workbench_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/workbench/workbench_view.h"

namespace xianyue::workbench {
namespace {

// The workbench type comes from the route's selection code, and any unknown code falls back to
// Employee.
QWidget* createWorkbench(const core::PageViewRequest& request) {
    return new WorkbenchView(*request.context, request.router,
                             workbenchTypeFrom(request.selection.workbenchType), request.parent);
}

}  // namespace

void installWorkbench() {
    core::PageViewRegistry::shared().add(core::PageView::Workbench, &createWorkbench);
}

}  // namespace xianyue::workbench
