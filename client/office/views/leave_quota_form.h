#pragma once

#include "client/office/leave_quota.h"
#include "client/office/leave_quota_store.h"
#include "client/office/views/office_relay.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace xianyue::ui {
class FormBuilder;
class RemoteSelect;
}  // namespace xianyue::ui

namespace xianyue::office {

// The quota form in its four modes (create, edit, batch, generate): the employees, the year,
// the leave type and the total. Employees are searched through `search` and the draft saved
// through `save` (the main window's relay, or the page itself); the form keeps its content when
// saving fails.
class LeaveQuotaForm : public QWidget {
    Q_OBJECT

public:
    using UserSearch = std::function<QCoro::Task<QuotaUserPage>(int page, QString keyword)>;
    using Saver = std::function<QCoro::Task<ActionOutcome>(LeaveQuotaDraft draft)>;

    LeaveQuotaForm(LeaveQuotaDraft draft, UserSearch search, Saver save, QWidget* parent = nullptr);

    LeaveQuotaDraft draft() const;
    ui::FormBuilder* form() const { return m_form; }
    ui::RemoteSelect* picker() const { return m_picker; }
    QPushButton* saveButton() const { return m_save; }

    QCoro::Task<void> submit();

Q_SIGNALS:
    void cancelled();
    void saved(const xianyue::office::ActionOutcome& outcome);

private:
    LeaveQuotaDraft m_initial;
    Saver m_save_;
    ui::FormBuilder* m_form;
    ui::RemoteSelect* m_picker = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_save;
    bool m_busy = false;
};

// The picker of quota employees: 20 active users a page, searched as the user types.
ui::RemoteSelect* makeQuotaUserPicker(LeaveQuotaForm::UserSearch search, bool multiple,
                                      QWidget* parent);

}  // namespace xianyue::office
