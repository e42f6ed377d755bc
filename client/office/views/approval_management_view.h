#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/office/approval_record.h"
#include "client/office/views/office_relay.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::modules {
class ModuleActionSubmissions;
}
namespace xianyue::ui {
class InWindowDialog;
class ListPageFrame;
}  // namespace xianyue::ui

namespace xianyue::office {

class ApprovalCreateDialog;
class ApprovalDetailDialog;
class ApprovalStore;
class ApprovalTypeSettingDialog;

// The approvals page: four statistics, tabs, filters and the server-paged list of requests;
// starting, deciding, withdrawing and exporting requests and maintaining the types. Its forms
// open in "office-approval" windows (in the page when no window can be made); while the page is
// shown it answers those windows' submissions.
class ApprovalManagementView : public QWidget {
    Q_OBJECT

public:
    ApprovalManagementView(core::WindowContext& context, QHash<QString, QString> routeQuery,
                           QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    const QList<ApprovalRecord>& records() const { return m_records; }
    ApprovalListQuery currentQuery() const;
    QPushButton* createButton() const { return m_createButton; }
    QPushButton* typesButton() const { return m_typesButton; }
    QPushButton* exportButton() const { return m_exportButton; }
    QPushButton* resetButton() const { return m_resetButton; }
    // The in-page forms, when they are open.
    ApprovalCreateDialog* inPageCreateDialog() const;
    ApprovalDetailDialog* inPageDetailDialog() const;
    ApprovalTypeSettingDialog* inPageTypeDialog() const;

    // The work of one action label, as the main window does it for a window (`fromWindow`) or
    // for the page's own forms. Checks the permission first.
    QCoro::Task<modules::ActionResult> runAction(QString label, QJsonObject values,
                                                 bool fromWindow);

    QCoro::Task<void> openCreate();
    QCoro::Task<void> openDetail(QString id);
    void openTypeSettings();
    // The decision of a list row or the in-page detail; asks first.
    void requestDecision(const QString& label, const QString& id);
    QCoro::Task<void> exportList();
    QCoro::Task<void> reloadStatistics();

private:
    bool userMay(const QString& code) const;
    void buildFilters();
    void updateTypeChoices();
    void applyRouteQuery(const QHash<QString, QString>& query);
    void resetFilters();
    QCoro::Task<void> start();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void showRecords();
    void onRowAction(const QString& key, int row);
    QCoro::Task<void> decide(QString label, QString id, QString remark);
    QCoro::Task<ActionOutcome> runInPage(QString label, QJsonObject values);
    QCoro::Task<ActionOutcome> submitInPage(ApprovalDraft draft);
    QCoro::Task<QList<ApprovalType>> reloadTypes();
    void afterChange();

    core::WindowContext& m_context;
    ApprovalStore& m_store;
    ui::ListPageFrame* m_frame;
    QPushButton* m_createButton = nullptr;
    QPushButton* m_typesButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    modules::ModuleActionSubmissions* m_submissions = nullptr;
    QList<ApprovalRecord> m_records;
    quint64 m_loads = 0;
    quint64 m_statisticsLoads = 0;
    bool m_deciding = false;
    QPointer<ui::InWindowDialog> m_inPageDialog;
    QPointer<ApprovalCreateDialog> m_createDialog;
    QPointer<ApprovalDetailDialog> m_detailDialog;
    QPointer<ApprovalTypeSettingDialog> m_typeDialog;
};

}  // namespace xianyue::office
