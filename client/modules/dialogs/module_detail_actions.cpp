/*
 * Main-window listener that turns action notices from detail windows into calls of a page's
 * handler. It subscribes to the detail-action topic only in the main window's context and
 * unsubscribes on destruction. receive passes on only notices that match this page and carry a
 * record id and an action label.
 */
#include "client/modules/dialogs/module_detail_actions.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "host/event_hub.h"

#include <QJsonObject>

namespace xianyue::modules {

// Outside the main window m_events is null, so nothing is registered and isListening() returns
// false.
ModuleDetailActions::ModuleDetailActions(core::WindowContext& mainContext, QString pageKey,
                                         Handler onAction, QObject* parent)
    : QObject(parent),
      m_events(mainContext.isMainWindow() ? mainContext.events() : nullptr),
      m_pageKey(std::move(pageKey)),
      m_onAction(std::move(onAction)) {
    if (!m_events) {
        return;
    }
    m_listener =
        m_events->listen(mainContext.label(), core::windowEventName(kModuleDetailActionTopic), this,
                         [this](const host::HostEvent& event) { receive(event); });
}

// The listener is removed only while the hub still exists and a listener was registered.
ModuleDetailActions::~ModuleDetailActions() {
    if (m_events && m_listener) {
        m_events->unlisten(m_listener);
    }
}

void ModuleDetailActions::receive(const host::HostEvent& event) {
    const QJsonObject notice = event.payload.toObject();
    const QJsonValue pageKey = notice.value(u"pageKey");
    const QJsonValue recordId = notice.value(u"recordId");
    const QJsonValue label = notice.value(u"actionLabel");
    // All three values must be JSON strings, and the page key must match exactly. Record id and
    // label must be non-blank after trimming. For example, {"pageKey":"orders","recordId":"
    // ","actionLabel":"x"} is dropped.
    if (!pageKey.isString() || pageKey.toString() != m_pageKey || !recordId.isString() ||
        recordId.toString().trimmed().isEmpty() || !label.isString() ||
        label.toString().trimmed().isEmpty()) {
        return;
    }
    // An empty handler makes valid notices a no-op.
    if (m_onAction) {
        // The untrimmed record id and label are passed on.
        m_onAction(recordId.toString(), label.toString());
    }
}

}  // namespace xianyue::modules
