#pragma once

#include "client/core/access/page_selection.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/routing/router.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

// The page host: shows the view the current route selects, built by the page view registry. A
// new view is made whenever the frame path changes (a change of query keeps the view). Pages
// that read as documents scroll as a whole; the others fill the host and scroll inside. A route
// without a registered view leaves the host empty.
class ShellView : public QWidget {
    Q_OBJECT

public:
    ShellView(core::WindowContext& context, core::Router& router,
              const core::PageViewRegistry& registry = core::PageViewRegistry::shared(),
              QWidget* parent = nullptr);

    const core::PageSelection& selection() const { return selection_; }
    const QString& framePath() const { return framePath_; }
    // The current page's view, or nullptr when the host is empty.
    QWidget* page() const { return page_; }
    // The scroll area around a page that scrolls as a whole, else nullptr.
    QScrollArea* documentScroll() const { return scroll_; }

Q_SIGNALS:
    // A new view (or none) now fills the host.
    void pageChanged(QWidget* page);

private:
    void showRoute(const core::RouteState& route);
    void clearPage();

    core::WindowContext& context_;
    core::Router& router_;
    const core::PageViewRegistry& registry_;
    QVBoxLayout* layout_;
    core::PageSelection selection_;
    QString framePath_;
    QPointer<QWidget> page_;
    QPointer<QScrollArea> scroll_;
};

}  // namespace xianyue::app
