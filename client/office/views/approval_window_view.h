#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QSize>
#include <QWidget>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::office {

class ApprovalCreateDialog;
class ApprovalDetailDialog;
class ApprovalTypeSettingDialog;

inline constexpr QStringView kApprovalWindowKind = u"office-approval";
inline constexpr QStringView kApprovalsPageKey = u"office-approvals";

// The window of kind "office-approval": by its payload's `mode` the create form, the type
// settings or a request's detail. Every change goes to the main window's approvals page over the
// module action relay; the window shows the answer and keeps its form on a failure.
class ApprovalWindowView : public QWidget {
    Q_OBJECT

public:
    ApprovalWindowView(core::WindowContext& context, const QJsonValue& payload,
                       QWidget* parent = nullptr);

    ApprovalCreateDialog* createDialog() const { return m_create; }
    ApprovalDetailDialog* detailDialog() const { return m_detail; }
    ApprovalTypeSettingDialog* typeDialog() const { return m_types; }

private:
    void buildCreate(const QJsonObject& payload);
    void buildTypeSettings(const QJsonObject& payload);
    void buildDetail(const QJsonObject& payload);
    void decide(const QString& label, const QString& remark);

    core::WindowContext& m_context;
    ApprovalCreateDialog* m_create = nullptr;
    ApprovalDetailDialog* m_detail = nullptr;
    ApprovalTypeSettingDialog* m_types = nullptr;
    bool m_deciding = false;
};

void registerApprovalWindow();

}  // namespace xianyue::office
