#pragma once

#include <QJsonValue>
#include <QWidget>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::office {

class LeaveQuotaForm;

// The window of kind "leave-quota": the quota form, searching employees and saving through the
// main window's leave quota page ("查询配额员工" waits 15 s, "保存配额" 30 s).
class LeaveQuotaWindowView : public QWidget {
    Q_OBJECT

public:
    LeaveQuotaWindowView(core::WindowContext& context, const QJsonValue& payload,
                         QWidget* parent = nullptr);

    LeaveQuotaForm* form() const { return m_form; }

private:
    LeaveQuotaForm* m_form = nullptr;
};

void registerLeaveQuotaWindow();

}  // namespace xianyue::office
