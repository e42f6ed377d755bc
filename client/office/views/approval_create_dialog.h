#pragma once

#include "client/office/approval_record.h"
#include "client/office/views/office_relay.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace xianyue::ui {
class FormBuilder;
}

namespace xianyue::office {

class ApprovalAttachmentList;
class ApprovalStore;

// The form that starts an approval request: the type, who applies, the leave or amount fields
// of the chosen type, the description and attachments. On "提交审批" it checks the draft,
// uploads the attachments through the window's own store and hands the draft to `send` (the
// main window's relay, or the page itself); it keeps its content when that fails.
class ApprovalCreateDialog : public QWidget {
    Q_OBJECT

public:
    using Sender = std::function<QCoro::Task<ActionOutcome>(ApprovalDraft draft)>;

    ApprovalCreateDialog(ApprovalStore& store, QList<ApprovalType> types, QString applicant,
                         QString contactPhone, Sender send, QWidget* parent = nullptr);

    ui::FormBuilder* form() const { return m_form; }
    ApprovalAttachmentList* attachments() const { return m_attachments; }
    QPushButton* submitButton() const { return m_submit; }
    QLabel* leaveDaysLabel() const { return m_days; }
    // The draft as the fields hold it (attachments without addresses).
    ApprovalDraft draft() const;
    bool isLeaveSelected() const;
    // Drops a type that no longer exists (deleted meanwhile) from the choices.
    void setTypes(QList<ApprovalType> types);

    QCoro::Task<void> submit();

Q_SIGNALS:
    void cancelled();
    // The request was created; `outcome` carries the message and the created record.
    void created(const xianyue::office::ActionOutcome& outcome);

private:
    void buildFields(const QVariantMap& values);
    void onValueChanged(const QString& key);
    void updateDays();
    void setBusy(bool busy);

    ApprovalStore& m_store;
    QList<ApprovalType> m_types;
    Sender m_send;
    ui::FormBuilder* m_form;
    QLabel* m_days;
    ApprovalAttachmentList* m_attachments;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    bool m_busy = false;
    bool m_leaveShown = false;
};

}  // namespace xianyue::office
