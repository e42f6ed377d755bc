#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSize>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

class ModuleActionDialog;

inline constexpr QStringView kActionDialogKind = u"action";
// The exchange of a generic form's window with the main window.
inline constexpr QStringView kModuleActionSubmitTopic = u"module-action:submit";
inline constexpr QStringView kModuleActionResultTopic = u"module-action:result";

// The window's payload: the form's payload, plus how long a submission waits for the main
// window when the caller sets it.
QJsonObject actionWindowPayload(const ActionDialogPayload& payload,
                                std::optional<std::chrono::milliseconds> submitTimeLimit);

// A window size a form states itself, with its minimum.
struct ActionWindowSize {
    QSize size;
    QSize minimumSize;
};

// Opens the generic form in a window of its own (kind "action", titled with the form's title,
// width = the payload's pixels + 80 and at least 680, height 720, at least 640 × 520, unless the
// caller gives the size). Gives the window's label, or nothing when no window could be created
// (the caller opens it in the page). A submission waits `submitTimeLimit` for the main window
// (5 s by default, never below 1 s).
std::optional<QString> openModuleActionWindow(
    core::WindowContext& context, const ActionDialogPayload& payload,
    std::optional<std::chrono::milliseconds> submitTimeLimit = std::nullopt,
    std::optional<ActionWindowSize> windowSize = std::nullopt);

// The window view of kind "action": the form filling the window. A submission goes to the main
// window as a module action submission; the window closes on success and keeps the form on a
// failure, a time-out or when the main window cannot be reached.
class ModuleActionWindowView : public QWidget {
    Q_OBJECT

public:
    ModuleActionWindowView(core::WindowContext& context, const QJsonValue& payload,
                           QWidget* parent = nullptr);

    // Null when the window got no usable payload.
    ModuleActionDialog* dialog() const { return m_dialog; }
    std::chrono::milliseconds submitTimeLimit() const { return m_timeLimit; }

    static QString timeoutText() {
        return QStringLiteral("主窗口未完成本次保存，请关闭后重新打开页面核对数据");
    }
    static QString notSentText() {
        return QStringLiteral("操作未能同步到主窗口，请关闭后重新打开页面");
    }
    static QString outsideHostText() { return QStringLiteral("当前窗口不支持独立提交"); }

private:
    void startSubmission(const QJsonObject& values);
    QCoro::Task<void> submit(QJsonObject values);

    core::WindowContext& m_context;
    std::chrono::milliseconds m_timeLimit;
    ModuleActionDialog* m_dialog = nullptr;
};

}  // namespace xianyue::modules
