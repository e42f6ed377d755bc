/*
 * Wires the office module into the shell. Three route pages are registered with the shared
 * PageViewRegistry, each factory building its management view from the request's context and
 * parent. The approval and leave-quota dialog window views are registered as well.
 */
#include "client/office/views/office_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/office/views/approval_management_view.h"
#include "client/office/views/approval_window_view.h"
#include "client/office/views/leave_quota_management_view.h"
#include "client/office/views/leave_quota_window_view.h"
#include "client/office/views/work_report_management_view.h"

namespace xianyue::office {
namespace {

// Copies the route's query pairs into a QHash. Because insert replaces existing entries, a key
// seen twice keeps the value met last.
QHash<QString, QString> routeQueryOf(const core::PageViewRequest& request) {
    QHash<QString, QString> query;
    for (auto it = request.route.query.cbegin(); it != request.route.query.cend(); ++it)
        query.insert(it.key(), it.value());
    return query;
}

QWidget* createLeaveQuotas(const core::PageViewRequest& request) {
    return new LeaveQuotaManagementView(*request.context, request.parent);
}

QWidget* createWorkReports(const core::PageViewRequest& request) {
    return new WorkReportManagementView(*request.context, request.parent);
}

QWidget* createApprovals(const core::PageViewRequest& request) {
    // Only the approval page receives the route's query; the leave quota and work report pages
    // ignore it.
    return new ApprovalManagementView(*request.context, routeQueryOf(request), request.parent);
}

}  // namespace

// Each add maps one PageView value to its factory, so these pages can only open after this has
// run.
void installOffice() {
    core::PageViewRegistry::shared().add(core::PageView::ApprovalManagement, &createApprovals);
    core::PageViewRegistry::shared().add(core::PageView::LeaveQuotaManagement, &createLeaveQuotas);
    core::PageViewRegistry::shared().add(core::PageView::WorkReportManagement, &createWorkReports);
    registerApprovalWindow();
    registerLeaveQuotaWindow();
}

}  // namespace xianyue::office
