#pragma once

#include "client/office/approval_record.h"
#include "client/office/views/office_relay.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QPushButton;
class QTableWidget;

namespace xianyue::ui {
class FormBuilder;
}

namespace xianyue::office {

// The approval types of the enterprise: the table with a switch per type, and the form that
// creates or edits one. Every change goes through `run` (the main window's relay, or the page
// itself) with the action label and its values; the list is read again through `reload`.
class ApprovalTypeSettingDialog : public QWidget {
    Q_OBJECT

public:
    using Runner = std::function<QCoro::Task<ActionOutcome>(QString label, QJsonObject values)>;
    using Reloader = std::function<QCoro::Task<QList<ApprovalType>>()>;

    ApprovalTypeSettingDialog(QList<ApprovalType> types, Runner run, Reloader reload,
                              QWidget* parent = nullptr);

    const QList<ApprovalType>& types() const { return m_types; }
    void setTypes(QList<ApprovalType> types);
    QTableWidget* table() const { return m_table; }
    ui::FormBuilder* form() const { return m_form; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* newButton() const { return m_new; }
    // The id of the type in the form; empty for a new one.
    const QString& editingId() const { return m_editingId; }

    void startNew();
    void startEdit(const QString& id);
    QCoro::Task<void> save();
    QCoro::Task<void> toggle(QString id);
    QCoro::Task<void> remove(QString id);

Q_SIGNALS:
    void closeRequested();

private:
    void fillTable();
    const ApprovalType* find(const QString& id) const;
    QCoro::Task<void> refresh();

    QList<ApprovalType> m_types;
    Runner m_run;
    Reloader m_reload;
    QString m_editingId;
    bool m_busy = false;
    QTableWidget* m_table;
    ui::FormBuilder* m_form;
    QPushButton* m_new;
    QPushButton* m_cancelEdit;
    QPushButton* m_save;
};

}  // namespace xianyue::office
