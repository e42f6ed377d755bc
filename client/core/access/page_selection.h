#pragma once

#include "client/core/access/route_table.h"

#include <QString>

namespace xianyue::core {

// The views the shell's page host can show. The host maps each to its widget; this library only
// decides which one a route gets.
enum class PageView {
    None,
    Workbench,
    CustomerList,
    CustomerPool,
    MessageCenter,
    IntentCustomerManagement,
    CouponManagement,
    MarketingActivityManagement,
    TourProductManagement,
    TourDeparturePlan,
    GroundAgentManagement,
    ScatteredTourPlan,
    ReceivingAccountManagement,
    WechatMerchantOnboarding,
    PaymentConfiguration,
    GoodsCenter,
    GoodsOrders,
    GoodsSupplierManagement,
    OrderOperatingReport,
    FinanceCenter,
    ApprovalManagement,
    AttendanceManagement,
    LeaveQuotaManagement,
    WorkReportManagement,
    EmployeeManagement,
    StoreManagement,
    RoleManagement,
    DepartmentManagement,
    EnterpriseSettings,
    SubscriptionBilling,
    TicketManagement,
    OperationLog,
    ModulePage,
};

struct PageSelection {
    PageView view = PageView::None;
    QString pageKey;           // GoodsCenter, FinanceCenter and ModulePage: the module key
    QString workbenchType;     // Workbench: "employee", "store", "finance" or "admin"
    bool premiumOnly = false;  // CustomerList for the premium customers module
    // The page scrolls as a whole document instead of inside a fixed frame.
    bool scrollsAsDocument = false;

    bool operator==(const PageSelection&) const = default;
};

// Picks the view for a shell or frame page from its frame path and module key; the first
// matching rule wins. The view is to be recreated whenever the frame path changes.
PageSelection selectPage(const RouteEntry& route);

}  // namespace xianyue::core
