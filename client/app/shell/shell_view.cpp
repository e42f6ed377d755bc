/*
 * Hosts the view for the current route. On each routeChanged it decides whether the view must
 * change, asks the registry for a new one, and wraps it in a scroll area when the selection asks
 * for document scrolling. It then emits pageChanged. An outgoing view leaves the layout at once
 * but is deleted later from the event loop.
 */
#include "client/app/shell/shell_view.h"

#include <QMargins>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {
namespace {

// Applied to the inner document when the page scrolls as a whole, and to the host itself
// otherwise.
const QMargins kPageMargins(24, 20, 24, 24);

// Any other route kind shows no page: an empty frame path and a default selection.
bool isPageRoute(const core::RouteState& route) {
    return route.entry.kind == core::RouteKind::ShellPage ||
           route.entry.kind == core::RouteKind::FramePage;
}

}  // namespace

ShellView::ShellView(core::WindowContext& context, core::Router& router,
                     const core::PageViewRegistry& registry, QWidget* parent)
    : QWidget(parent),
      context_(context),
      router_(router),
      registry_(registry),
      layout_(new QVBoxLayout(this)) {
    setObjectName(u"pageRoot"_s);
    setAttribute(Qt::WA_StyledBackground);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    connect(&router_, &core::Router::routeChanged, this, &ShellView::showRoute);
    // A route already current at construction would never arrive through routeChanged.
    if (router_.hasRoute()) {
        showRoute(router_.current());
    }
}

void ShellView::showRoute(const core::RouteState& route) {
    const QString framePath = isPageRoute(route) ? route.entry.framePath : QString();
    // "/orders?page=2" to "/orders?page=3" keeps the view. A repeated frame path whose page is
    // null, because the registry made none or it was deleted, is retried.
    if (framePath == framePath_ && (page_ || framePath.isEmpty())) {
        return;
    }
    clearPage();
    framePath_ = framePath;
    selection_ = isPageRoute(route) ? core::selectPage(route.entry) : core::PageSelection{};

    core::PageViewRequest request{&context_, &router_, selection_, route, nullptr};
    if (selection_.scrollsAsDocument) {
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(u"pageScroll"_s);
        scroll_->setAccessibleName(route.title);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        request.parent = scroll_;
    } else {
        request.parent = this;
    }
    // May be null when no view is registered for the selection.
    page_ = registry_.create(request);

    if (scroll_) {
        if (page_) {
            // The page keeps the host's margins inside the scrolled document, so the scroll bar
            // stays at the window's edge.
            auto* document = new QWidget(scroll_);
            document->setObjectName(u"pageDocument"_s);
            auto* documentLayout = new QVBoxLayout(document);
            documentLayout->setContentsMargins(kPageMargins);
            documentLayout->addWidget(page_);
            scroll_->setWidget(document);
            layout_->addWidget(scroll_);
        } else {
            // With no page the scroll area is discarded. scroll_, a QPointer, becomes null, so the
            // host margins below fall back to kPageMargins.
            delete scroll_;
        }
    } else if (page_) {
        layout_->addWidget(page_);
    }
    layout_->setContentsMargins(scroll_ ? QMargins() : kPageMargins);
    Q_EMIT pageChanged(page_);
}

void ShellView::clearPage() {
    // The old view leaves the host at once but is deleted from the event loop: the navigation
    // may have started inside one of its own handlers, which is still running.
    QWidget* outgoing = scroll_ ? static_cast<QWidget*>(scroll_.data()) : page_.data();
    if (outgoing) {
        layout_->removeWidget(outgoing);
        outgoing->hide();
        outgoing->deleteLater();
    }
    page_ = nullptr;
    scroll_ = nullptr;
}

}  // namespace xianyue::app
