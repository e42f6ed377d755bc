#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/office/leave_quota.h"
#include "client/office/leave_quota_store.h"
#include "client/office/views/office_relay.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::modules {
class ModuleActionSubmissions;
}
namespace xianyue::ui {
class ListPageFrame;
class RemoteSelect;
}  // namespace xianyue::ui

namespace xianyue::office {

class LeaveQuotaForm;

inline constexpr QStringView kLeaveQuotaWindowKind = u"leave-quota";
inline constexpr QStringView kLeaveQuotasPageKey = u"office-leave-quotas";

// The leave quota page: everyone's own quotas, and for administrators everyone's, with the
// forms that create, edit, batch-set and generate quotas (in "leave-quota" windows, in the page
// when no window can be made) and deleting. While shown it answers those windows.
class LeaveQuotaManagementView : public QWidget {
    Q_OBJECT

public:
    explicit LeaveQuotaManagementView(core::WindowContext& context, QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    const QList<LeaveQuota>& quotas() const { return m_quotas; }
    LeaveQuotaQuery currentQuery() const;
    ui::RemoteSelect* employeeFilter() const { return m_employee; }
    QPushButton* formButton(const QString& mode) const;
    QLabel* errorLine() const { return m_error; }
    LeaveQuotaForm* inPageForm() const;

    // The main window's work for a window's label ("查询配额员工", "保存配额").
    QCoro::Task<modules::ActionResult> runAction(QString label, QJsonObject values);

    void openForm(const QString& mode, const LeaveQuota* quota = nullptr);
    QCoro::Task<void> remove(LeaveQuota quota);

private:
    bool isAdministrator() const;
    void buildFilters();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void showQuotas();
    QCoro::Task<ActionOutcome> saveInPage(LeaveQuotaDraft draft);
    QCoro::Task<QuotaUserPage> searchUsers(int page, QString keyword);

    core::WindowContext& m_context;
    LeaveQuotaStore& m_store;
    ui::ListPageFrame* m_frame;
    ui::RemoteSelect* m_employee = nullptr;
    QLabel* m_error;
    QHash<QString, QPushButton*> m_formButtons;
    modules::ModuleActionSubmissions* m_submissions = nullptr;
    QList<LeaveQuota> m_quotas;
    quint64 m_loads = 0;
    bool m_saving = false;
    QPointer<QWidget> m_form;
};

}  // namespace xianyue::office
