/*
 * Both sides of the detail shown in a window of its own. openModuleDetailWindow asks the
 * dialog-window service for a "module-detail" window that carries the payload as JSON.
 * ModuleDetailWindowView, built in that window, rebuilds the payload and fills the window with the
 * dialog. Actions picked there are not handled locally: report sends them as an event to the main
 * window and then closes this window, unless the action is export.
 */
#include "client/modules/dialogs/module_detail_window.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"
#include "host/app_config.h"
#include "host/event_hub.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

std::optional<QString> openModuleDetailWindow(core::WindowContext& context,
                                              const DetailPayload& payload) {
    // Both the starting size and the minimum size come from the page key.
    const DetailWindowSizes sizes = detailWindowSizes(payload.pageKey);
    core::DialogWindowRequest request;
    request.kind = kModuleDetailDialogKind.toString();
    request.title = payload.title;
    // The view in the new window rebuilds the payload with DetailPayload::fromJson, so toJson and
    // fromJson must agree on the format.
    request.payload = payload.toJson();
    request.size = sizes.size;
    request.minimumSize = sizes.minimumSize;
    // Returns nullopt when no window could be opened, which leaves the caller free to show the
    // detail in the page instead.
    return core::openDialogWindow(context, request);
}

ModuleDetailWindowView::ModuleDetailWindowView(core::WindowContext& context,
                                               const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"moduleDetailWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QJsonObject object = payload.toObject();
    // QJsonValue::toObject gives an empty object for any value that is not an object. Such a
    // payload shows the empty state, and m_dialog stays null, so report is never connected.
    if (object.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到详情数据"_s));
        return;
    }
    m_dialog = new ModuleDetailDialog(context, DetailPayload::fromJson(object),
                                      DialogPresentation::InWindow, {}, this);
    layout->addWidget(m_dialog);
    connect(m_dialog, &ModuleDetailDialog::closeRequested, this, [this] { window()->close(); });
    connect(m_dialog, &ModuleDetailDialog::actionRequested, this, &ModuleDetailWindowView::report);
}

void ModuleDetailWindowView::report(const QString& label) {
    host::EventHub* events = m_context.events();
    // Without an event hub the action cannot reach the main window. The user gets a warning and
    // the window stays open.
    if (!events) {
        ui::toastWarning(this, ModuleActionWindowView::notSentText());
        return;
    }
    const DetailPayload& payload = m_dialog->payload();
    // The topic goes through windowEventName, and this window's label is passed last as the
    // sender. The main window gets the page key, record id and action label.
    events->emitTo(host::kMainWindowLabel, core::windowEventName(kModuleDetailActionTopic),
                   QJsonObject{{u"pageKey"_s, payload.pageKey},
                               {u"recordId"_s, payload.recordId},
                               {u"actionLabel"_s, label}},
                   m_context.label());
    // Same rule as the in-page form: export keeps the detail open.
    if (label != kExportOrderAction) {
        window()->close();
    }
}

}  // namespace xianyue::modules
