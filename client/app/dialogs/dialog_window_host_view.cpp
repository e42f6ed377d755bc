/*
 * Picks and hosts a dialog window's content. The confirmation kind always gets the app's own
 * confirmation view, any other kind gets what its registered factory builds, and anything else
 * gets an empty state in its place. The content fills the window with no margins. Whenever the
 * host is reparented or shown, it marks its current top-level window as a dialog window again.
 */
#include "client/app/dialogs/dialog_window_host_view.h"

#include "client/app/dialogs/desktop_confirmation_window_view.h"
#include "client/core/dialogs/desktop_confirmation.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/ui/dialog_window_mode.h"
#include "client/ui/window_empty_state.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::app {

DialogWindowHostView::DialogWindowHostView(core::WindowContext& context, const QString& kind,
                                           const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_kind(kind) {
    setObjectName(u"dialogWindowHost"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The confirmation window is the app's own; every other kind comes from its area.
    if (kind == core::kConfirmationDialogKind) {
        m_view = new DesktopConfirmationWindowView(context, payload);
    } else if (const core::DialogWindowViewFactory factory = core::dialogWindowViewFactory(kind)) {
        m_view = factory(context, payload);
    }
    // A factory that returns null also ends up here, with the empty state.
    layout->addWidget(m_view ? m_view : buildMissingView());
}

QWidget* DialogWindowHostView::buildMissingView() {
    return ui::buildWindowEmptyState(this, u"未找到窗口内容"_s);
}

bool DialogWindowHostView::event(QEvent* event) {
    // window() can change on reparenting, so the mode is applied again both then and when the
    // window is shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        ui::markDialogWindowMode(window());
    }
    return QWidget::event(event);
}

}  // namespace xianyue::app
