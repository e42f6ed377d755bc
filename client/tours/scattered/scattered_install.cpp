/*
 * Registers the scattered-tour plan list as the page view for ScatteredTourPlan, built from the
 * request's window context and parent, and then registers the plan window.
 */
#include "client/tours/scattered/scattered_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/tours/scattered/scattered_plan_window.h"
#include "client/tours/scattered/scattered_tour_plan_view.h"

namespace xianyue::tours::scattered {
namespace {

QWidget* createPlanList(const core::PageViewRequest& request) {
    return new ScatteredTourPlanView(*request.context, request.parent);
}

}  // namespace

void installScattered() {
    core::PageViewRegistry::shared().add(core::PageView::ScatteredTourPlan, &createPlanList);
    registerScatteredPlanWindow();
}

}  // namespace xianyue::tours::scattered
