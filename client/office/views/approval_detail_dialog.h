#pragma once

#include "client/office/approval_record.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace xianyue::office {

// One approval request: its head with the status, the facts, the attachments (linked when they
// were uploaded), the flow as a timeline, and for a pending request the three decisions. The
// decisions are asked of the owner (decisionRequested with "审批通过", "审批驳回" or
// "审批撤回"), which answers with setRecord() once done.
class ApprovalDetailDialog : public QWidget {
    Q_OBJECT

public:
    // `resolve` turns an attachment's stored address into one that may be opened (empty: no
    // link).
    ApprovalDetailDialog(ApprovalRecord record, std::function<QString(QString)> resolve,
                         QWidget* parent = nullptr);

    const ApprovalRecord& record() const { return m_record; }
    void setRecord(ApprovalRecord record);
    // While a decision runs the decision buttons are off.
    void setBusy(bool busy);

    QPushButton* approveButton() const { return m_approve; }
    QPushButton* rejectButton() const { return m_reject; }
    QPushButton* withdrawButton() const { return m_withdraw; }
    QPushButton* closeButton() const { return m_close; }
    // The texts shown, for tests and screen readers.
    QStringList shownTexts() const;

    static QString titleFor(const ApprovalRecord& record);

Q_SIGNALS:
    void decisionRequested(const QString& label);
    void closeRequested();

private:
    void rebuild();

    ApprovalRecord m_record;
    std::function<QString(QString)> m_resolve;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPushButton* m_close;
    QPushButton* m_withdraw;
    QPushButton* m_reject;
    QPushButton* m_approve;
};

}  // namespace xianyue::office
