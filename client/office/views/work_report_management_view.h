/*
 * Declares the work report page widget: a form built by buildForm with one checkable button per
 * report type, a date, a title and three text areas, beside a list frame that shows m_reports. The
 * public accessors hand out the form's widgets and the frame, and draft and currentQuery read the
 * form and the list's filters into plain values. submit, openDetail and remove are coroutines that
 * go through m_store, and load is given a page, a page size and a ticket. The context and the
 * store are held by reference, so both must outlive the view.
 */
#pragma once

#include "client/office/work_report.h"

#include <QHash>
#include <QWidget>

#include <QCoro/QCoroTask>

class QButtonGroup;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class DateInput;
class ListPageFrame;
class TextArea;
class TextInput;
}  // namespace xianyue::ui

namespace xianyue::office {

class WorkReportStore;

// The work report page: the form that submits a daily, weekly, monthly or yearly report, and the
// list of submitted reports (everyone's for administrators, as the service decides) with the
// detail and deleting.
class WorkReportManagementView : public QWidget {
    Q_OBJECT

public:
    explicit WorkReportManagementView(core::WindowContext& context, QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    const QList<WorkReport>& reports() const { return m_reports; }
    QPushButton* typeButton(const QString& type) const { return m_typeButtons.value(type); }
    ui::DateInput* dateInput() const { return m_date; }
    ui::TextInput* titleInput() const { return m_title; }
    ui::TextArea* summaryInput() const { return m_summary; }
    ui::TextArea* planInput() const { return m_plan; }
    ui::TextArea* issuesInput() const { return m_issues; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* refreshButton() const { return m_refresh; }
    WorkReportDraft draft() const;
    WorkReportQuery currentQuery() const;

    QCoro::Task<void> submit();
    void resetForm();
    QCoro::Task<void> openDetail(QString id);
    QCoro::Task<void> remove(WorkReport report);

private:
    QWidget* buildForm();
    // Checks a permission code for the current user; the view uses it to decide what it offers.
    bool userMay(const QString& code) const;
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void showReports();

    core::WindowContext& m_context;
    WorkReportStore& m_store;
    ui::ListPageFrame* m_frame;
    // Keyed by type code; typeButton returns a null pointer for a code with no button, because
    // QHash::value gives a default-constructed value for a missing key.
    QHash<QString, QPushButton*> m_typeButtons;
    // Groups the type buttons; it stays null until buildForm creates it.
    QButtonGroup* m_types = nullptr;
    ui::DateInput* m_date = nullptr;
    ui::TextInput* m_title = nullptr;
    ui::TextArea* m_summary = nullptr;
    ui::TextArea* m_plan = nullptr;
    ui::TextArea* m_issues = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_refresh = nullptr;
    QList<WorkReport> m_reports;
    // Counter of type quint64, the same type as the ticket that load takes.
    quint64 m_loads = 0;
    // Set while a submission is in progress.
    bool m_submitting = false;
};

}  // namespace xianyue::office
