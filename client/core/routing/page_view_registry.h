#pragma once

#include "client/core/access/page_selection.h"
#include "client/core/routing/router.h"

#include <functional>
#include <unordered_map>

class QWidget;

namespace xianyue::core {

class WindowContext;

// What a page view is built from: its window, the router, the selection the route made (with
// the page key of the shared views) and the route itself.
struct PageViewRequest {
    WindowContext* context = nullptr;
    Router* router = nullptr;
    PageSelection selection;
    RouteState route;
    QWidget* parent = nullptr;
};

// Builds the widget of one kind of page; the widget belongs to `request.parent`.
using PageViewFactory = std::function<QWidget*(const PageViewRequest& request)>;

// The views the page host can show, one factory per kind of page. Each area registers its views
// when the client is installed; a kind nobody registered leaves the page host empty.
class PageViewRegistry {
public:
    // The registry every window's page host uses.
    static PageViewRegistry& shared();

    // Registers (or replaces) the factory of a kind of page.
    void add(PageView view, PageViewFactory factory);
    void remove(PageView view);
    bool contains(PageView view) const { return factories_.contains(view); }

    // The page's widget, or nullptr when no view of that kind is registered.
    QWidget* create(const PageViewRequest& request) const;

private:
    std::unordered_map<PageView, PageViewFactory> factories_;
};

}  // namespace xianyue::core
