// Renders the supplier register and the scattered-tour plans (both pages in the shell, the
// supplier form with accounts, the supplier detail, a plan in confirm mode) as they look logged
// in to a local service with demo data:
//   QT_QPA_PLATFORM=offscreen ground_snapshots <folder>

#include "client/app/shell/app_shell.h"
#include "client/core/window/window_context.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/tours/ground_agents/ground_agent_form.h"
#include "client/tours/ground_agents/ground_agent_store.h"
#include "client/tours/ground_agents/ground_agent_windows.h"
#include "client/tours/ground_agents/ground_agents_install.h"
#include "client/tours/scattered/scattered_install.h"
#include "client/tours/scattered/scattered_plan_store.h"
#include "client/tours/scattered/scattered_plan_window.h"
#include "client/ui/style.h"
#include "service/local_service.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/core/session/task_outcome.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

// Sizes and shows the view, waits half a second, saves the grab as name.png, then closes and
// deletes the view. Callers therefore pass a new heap widget and must not touch it afterwards; the
// result says whether the save worked.
bool snap(QWidget* view, QSize size, const QDir& folder, const QString& name) {
    view->resize(size);
    view->show();
    QTest::qWait(500);
    const bool ok = view->grab().save(folder.filePath(name + u".png"_s));
    view->close();
    delete view;
    return ok;
}

}  // namespace

// Starts the local service on a temporary data folder, installs the two client modules, logs in as
// planner and writes the pictures. A setup failure exits with 1 at once, while a failed save only
// turns the final exit code to 1 after every picture has been tried.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // Without an argument the pictures go to the current folder.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(folder.path());
    QTemporaryDir data;
    service::LocalService service({.dataDir = data.path()});
    // start(0) takes any free port, and apiBase then gives the address the window talks to.
    if (!service.start(0)) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    // Both modules are installed before the shell fixture window is made and before window.go
    // opens their pages.
    tours::ground_agents::installGroundAgents();
    tours::scattered::installScattered();
    shell_fixture::Window window(service.apiBase());
    if (testing::finish(window.session().login(u"planner"_s, u"Xianyue@2026"_s)).failed) {
        std::fprintf(stderr, "could not log in\n");
        return 1;
    }
    bool ok = true;
    {
        app::AppShell shell(window.context, window.router);
        shell.resize(1368, 824);
        shell.show();
        for (const auto& [address, name] :
             {std::pair{u"/ground-agents"_s, u"page-ground-agents"_s},
              std::pair{u"/scattered-tour-plans"_s, u"page-scattered-plans"_s}}) {
            if (!window.go(address)) {
                std::fprintf(stderr, "could not open %s\n", qPrintable(address));
                return 1;
            }
            // The 2.5-second wait gives each page time to load from the service before the grab.
            QTest::qWait(2500);
            // save is called before && ok, so an earlier failure does not skip this picture.
            ok = shell.grab().save(folder.filePath(name + u".png"_s)) && ok;
        }
    }
    core::WindowContext& context = window.context;
    auto& agents = context.store<tours::ground_agents::GroundAgentStore>();
    testing::finish(agents.load({}, true));
    // The loop keeps overwriting, so the last ground_agent supplier whose id is longer than eight
    // characters wins; if none matches, withAccounts stays empty.
    QString withAccounts;
    for (const auto& agent : agents.items()) {
        if (agent.agentId.size() > 8 && agent.supplierType == u"ground_agent")
            withAccounts = agent.agentId;
    }
    auto detail = testing::finish(agents.loadDetail(withAccounts));
    if (!detail.value) {
        std::fprintf(stderr, "no supplier detail\n");
        return 1;
    }
    // The form gets the supplier's detail JSON with both account flags set to true.
    ok = snap(new tours::ground_agents::GroundAgentFormWindowView(
                  context, QJsonObject{{u"agent"_s, detail.value->toJson()},
                                       {u"canViewAccounts"_s, true},
                                       {u"canManageAccounts"_s, true}}),
              {900, 720}, folder, u"window-ground-agent-form"_s) &&
         ok;
    // The detail dialog is shown in-window, with permissions checked against the logged-in
    // session.
    auto* detailView = new modules::ModuleDetailDialog(
        context, tours::ground_agents::groundAgentDetail(*detail.value, true),
        modules::DialogPresentation::InWindow, modules::sessionPermissionCheck(context));
    ok = snap(detailView, {860, 780}, folder, u"window-ground-agent-detail"_s) && ok;

    auto& plans = context.store<tours::scattered::ScatteredTourStore>();
    testing::finish(plans.load(tours::scattered::PlanQuery{}, true));
    if (plans.items().isEmpty()) {
        std::fprintf(stderr, "no plans\n");
        return 1;
    }
    // The first plan in the loaded list is opened in confirm mode from its raw JSON.
    auto plan = testing::finish(plans.loadDetail(plans.items().first().orderId));
    if (!plan.value) {
        std::fprintf(stderr, "no plan detail\n");
        return 1;
    }
    ok = snap(new tours::scattered::ScatteredTourPlanWindowView(
                  context, QJsonObject{{u"plan"_s, plan.value->raw}, {u"mode"_s, u"confirm"_s}}),
              {1080, 760}, folder, u"window-scattered-plan-confirm"_s) &&
         ok;
    // The exit code is 0 only if every save succeeded.
    return ok ? 0 : 1;
}
