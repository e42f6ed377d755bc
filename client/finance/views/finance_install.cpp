#include "client/finance/views/finance_install.h"

#include "client/core/routing/page_view_registry.h"
#include "client/finance/views/finance_center_view.h"
#include "client/finance/views/finance_dialog_window.h"
#include "client/finance/views/payroll_panel.h"
#include "client/modules/dialogs/module_dialog_windows.h"

namespace xianyue::finance::views {
namespace {

QWidget* createFinanceCenter(const core::PageViewRequest& request) {
    QHash<QString, QString> query;
    for (auto it = request.route.query.cbegin(); it != request.route.query.cend(); ++it)
        query.insert(it.key(), it.value());
    // The salaries page is the payroll panel and nothing else.
    if (request.selection.pageKey == u"finance-salaries")
        return new PayrollManagementPanel(*request.context, request.parent);
    return new FinanceCenterView(*request.context, request.selection.pageKey, query,
                                 request.parent);
}

}  // namespace

void installFinance() {
    core::PageViewRegistry::shared().add(core::PageView::FinanceCenter, &createFinanceCenter);
    registerFinanceDialogWindows();
    // The salary form and detail use the generic form and detail windows.
    modules::registerModuleDialogWindows();
}

}  // namespace xianyue::finance::views
