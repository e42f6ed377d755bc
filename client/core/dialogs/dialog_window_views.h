#pragma once

// The window view of each dialog kind. Areas register a factory per kind once, at start-up:
//
//   registerDialogWindowView(u"order-create"_s, &createOrderCreateWindowView);
//
//   QWidget* createOrderCreateWindowView(core::WindowContext& context, const QJsonValue& payload);
//
// A dialog window shows the view its kind's factory builds (DialogWindowHostView). The payload
// is the dialog's input as its opener handed it over; a view shows its own empty state when the
// payload is missing or not what it expects.

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::core {

using DialogWindowViewFactory =
    std::function<QWidget*(core::WindowContext& context, const QJsonValue& payload)>;

// A second factory for the same kind replaces the first.
void registerDialogWindowView(const QString& kind, DialogWindowViewFactory factory);
// Empty when no view is registered for the kind.
DialogWindowViewFactory dialogWindowViewFactory(const QString& kind);
QStringList registeredDialogWindowKinds();

}  // namespace xianyue::core
