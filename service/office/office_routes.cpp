/*
 * Registers every office endpoint on the shared service context by running the approval, leave
 * quota and work report registrars in that order.
 */
#include "service/office/office_routes.h"

namespace xianyue::service {

void registerApprovalRoutes(ServiceContext& context);
void registerLeaveQuotaRoutes(ServiceContext& context);
void registerWorkReportRoutes(ServiceContext& context);

void registerOfficeRoutes(ServiceContext& context) {
    registerApprovalRoutes(context);
    registerLeaveQuotaRoutes(context);
    registerWorkReportRoutes(context);
}

}  // namespace xianyue::service
