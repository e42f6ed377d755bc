/*
 * Holds one process-wide map from page kind to widget factory; create calls the factory of the
 * request's selected view, or gives nullptr.
 */
#include "client/core/routing/page_view_registry.h"

namespace xianyue::core {

PageViewRegistry& PageViewRegistry::shared() {
    static PageViewRegistry registry;
    return registry;
}

void PageViewRegistry::add(PageView view, PageViewFactory factory) {
    // PageView::None and empty factories are ignored, so an existing factory for that kind stays.
    if (view == PageView::None || !factory) {
        return;
    }
    factories_.insert_or_assign(view, std::move(factory));
}

void PageViewRegistry::remove(PageView view) {
    factories_.erase(view);
}

QWidget* PageViewRegistry::create(const PageViewRequest& request) const {
    const auto it = factories_.find(request.selection.view);
    return it == factories_.end() ? nullptr : it->second(request);
}

}  // namespace xianyue::core
