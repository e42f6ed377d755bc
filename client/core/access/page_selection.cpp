/*
 * Maps a route entry to the view the page host shows. selectPage rejects entries that are neither
 * shell nor frame pages, then choose tries its rules in a fixed order: workbench frame paths, two
 * frame-path views, the premium customers key, standalone frame paths, the module-key table, and
 * last a generic module page for any other non-empty key. scrollsAsDocument is worked out
 * afterwards from the chosen view and the module key, so it sees the final selection.
 */
#include "client/core/access/page_selection.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::core {
namespace {

// Reached for any frame path starting with "/frame/workbench"; anything other than the three named
// paths, "/frame/workbench" itself included, gets the employee workbench.
PageSelection workbenchPage(QStringView framePath) {
    PageSelection page{PageView::Workbench};
    if (framePath == u"/frame/workbench/finance") {
        page.workbenchType = u"finance"_s;
    } else if (framePath == u"/frame/workbench/admin") {
        page.workbenchType = u"admin"_s;
    } else if (framePath == u"/frame/workbench/store") {
        page.workbenchType = u"store"_s;
    } else {
        page.workbenchType = u"employee"_s;
    }
    return page;
}

// Views chosen by their frame path alone, for pages that are not modules.
PageView viewForFramePath(QStringView framePath) {
    if (framePath == u"/frame/customers") {
        return PageView::CustomerList;
    }
    if (framePath == u"/frame/customer-pool") {
        return PageView::CustomerPool;
    }
    return PageView::None;
}

// Views chosen by module key.
PageView viewForModuleKey(QStringView key) {
    // Several keys share a view; the goods and finance keys are told apart later by pageKey. A
    // "finance-wechat-merchant" route on "/frame/finance/wechat-merchant" is already caught by
    // viewForStandalonePage before this table is read.
    static const QHash<QString, PageView> views{
        {u"messages"_s, PageView::MessageCenter},
        {u"customer-leads"_s, PageView::IntentCustomerManagement},
        {u"customer-coupons"_s, PageView::CouponManagement},
        {u"marketing-activities"_s, PageView::MarketingActivityManagement},
        {u"tour-products"_s, PageView::TourProductManagement},
        {u"tour-departures"_s, PageView::TourDeparturePlan},
        {u"tour-ground-agents"_s, PageView::GroundAgentManagement},
        {u"tour-scattered-plans"_s, PageView::ScatteredTourPlan},
        {u"finance-receiving-accounts"_s, PageView::ReceivingAccountManagement},
        {u"finance-wechat-merchant"_s, PageView::WechatMerchantOnboarding},
        {u"goods-products"_s, PageView::GoodsCenter},
        {u"goods-purchases"_s, PageView::GoodsCenter},
        {u"goods-inventory"_s, PageView::GoodsCenter},
        {u"goods-stocktakes"_s, PageView::GoodsCenter},
        {u"goods-orders"_s, PageView::GoodsOrders},
        {u"goods-suppliers"_s, PageView::GoodsSupplierManagement},
        {u"finance-records"_s, PageView::FinanceCenter},
        {u"finance-payment-plans"_s, PageView::FinanceCenter},
        {u"finance-payables"_s, PageView::FinanceCenter},
        {u"finance-reconciliation"_s, PageView::FinanceCenter},
        {u"finance-invoices"_s, PageView::FinanceCenter},
        {u"finance-salaries"_s, PageView::FinanceCenter},
        {u"office-approvals"_s, PageView::ApprovalManagement},
        {u"office-attendance"_s, PageView::AttendanceManagement},
        {u"office-reports"_s, PageView::WorkReportManagement},
        {u"enterprise-employees"_s, PageView::EmployeeManagement},
        {u"enterprise-stores"_s, PageView::StoreManagement},
        {u"enterprise-roles"_s, PageView::RoleManagement},
        {u"enterprise-departments"_s, PageView::DepartmentManagement},
        {u"enterprise-settings"_s, PageView::EnterpriseSettings},
        {u"enterprise-subscription"_s, PageView::SubscriptionBilling},
        {u"enterprise-tickets"_s, PageView::TicketManagement},
        {u"enterprise-logs"_s, PageView::OperationLog},
    };
    // Unknown and empty keys yield None, which choose treats as no match.
    return views.value(key.toString(), PageView::None);
}

// The pages without a module of their own, matched by frame path.
PageView viewForStandalonePage(QStringView framePath) {
    if (framePath == u"/frame/finance/wechat-merchant") {
        return PageView::WechatMerchantOnboarding;
    }
    if (framePath == u"/frame/finance/payment-configurations") {
        return PageView::PaymentConfiguration;
    }
    if (framePath == u"/frame/finance/operating-report") {
        return PageView::OrderOperatingReport;
    }
    if (framePath == u"/frame/office/leave-quotas") {
        return PageView::LeaveQuotaManagement;
    }
    return PageView::None;
}

// Five views always scroll as a document whatever their key; any other view does so only when its
// module key is listed. Example: "enterprise-employees" scrolls, while CustomerList and a
// ModulePage with an unlisted key do not.
bool scrollsAsDocument(const PageSelection& page, const RouteEntry& route) {
    static const QSet<QString> documentModules{
        u"enterprise-departments"_s,  u"enterprise-employees"_s, u"enterprise-logs"_s,
        u"enterprise-roles"_s,        u"enterprise-settings"_s,  u"enterprise-stores"_s,
        u"enterprise-subscription"_s, u"enterprise-tickets"_s,   u"finance-wechat-merchant"_s,
        u"office-approvals"_s,        u"office-attendance"_s,    u"office-reports"_s,
    };
    switch (page.view) {
        case PageView::FinanceCenter:
        case PageView::OrderOperatingReport:
        case PageView::PaymentConfiguration:
        case PageView::LeaveQuotaManagement:
        case PageView::WechatMerchantOnboarding:
            return true;
        default:
            return documentModules.contains(route.moduleKey);
    }
}

// Frame-path rules run before any key rule, so a route on "/frame/customers" becomes CustomerList
// whatever its module key says.
PageSelection choose(const RouteEntry& route) {
    const QString& framePath = route.framePath;
    const QString& key = route.moduleKey;
    if (framePath.startsWith(u"/frame/workbench")) {
        return workbenchPage(framePath);
    }
    if (const PageView view = viewForFramePath(framePath); view != PageView::None) {
        return {view};
    }
    // The premium customers module reuses the customer list view with a flag instead of having a
    // view of its own.
    if (key == u"premium-customers") {
        PageSelection page{PageView::CustomerList};
        page.premiumOnly = true;
        return page;
    }
    // These frame paths belong to no other module, so their place among the key rules does not
    // matter.
    if (const PageView view = viewForStandalonePage(framePath); view != PageView::None) {
        return {view};
    }
    if (const PageView view = viewForModuleKey(key); view != PageView::None) {
        PageSelection page{view};
        // Only these two views carry the key, because several keys share each of them; the other
        // table views leave pageKey empty.
        if (view == PageView::GoodsCenter || view == PageView::FinanceCenter) {
            page.pageKey = key;
        }
        return page;
    }
    // A key the table does not know still opens as a generic module page; the brace form fills
    // pageKey with the key by member order.
    if (!key.isEmpty()) {
        return {PageView::ModulePage, key};
    }
    // Neither a frame-path match nor a key: the default selection with view None.
    return {};
}

}  // namespace

// Other route kinds get the default selection without consulting choose, so scrollsAsDocument
// stays false for them.
PageSelection selectPage(const RouteEntry& route) {
    if (route.kind != RouteKind::ShellPage && route.kind != RouteKind::FramePage) {
        return {};
    }
    PageSelection page = choose(route);
    // Set here because choose never sets it.
    page.scrollsAsDocument = scrollsAsDocument(page, route);
    return page;
}

}  // namespace xianyue::core
