#pragma once

#include "client/modules/dialogs/detail_payload.h"

#include <QJsonValue>
#include <QWidget>

#include <optional>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

class ModuleDetailDialog;

inline constexpr QStringView kModuleDetailDialogKind = u"module-detail";
// One-way notice of the detail window to the main window: { pageKey, recordId, actionLabel }.
inline constexpr QStringView kModuleDetailActionTopic = u"module-detail:action";

// Opens the generic detail in a window of its own (kind "module-detail", titled with the
// payload's title; orders 1080 × 860, marketing events 1120 × 860, coupons 860 × 720, others 860 ×
// 780). Gives the window's label, or nothing when no window could be created (the caller opens it
// in the page).
std::optional<QString> openModuleDetailWindow(core::WindowContext& context,
                                              const DetailPayload& payload);

// The window view of kind "module-detail": the detail filling the window. An action the user
// picks goes to the main window, and the window closes unless the action was "导出订单".
class ModuleDetailWindowView : public QWidget {
    Q_OBJECT

public:
    ModuleDetailWindowView(core::WindowContext& context, const QJsonValue& payload,
                           QWidget* parent = nullptr);

    // Null when the window got no usable payload.
    ModuleDetailDialog* dialog() const { return m_dialog; }

private:
    void report(const QString& label);

    core::WindowContext& m_context;
    ModuleDetailDialog* m_dialog = nullptr;
};

}  // namespace xianyue::modules
