// Renders the application shell of the main window for every built-in role, at the main
// window's size, so the look can be checked without a display:
//   QT_QPA_PLATFORM=offscreen shell_snapshots <folder>
#include "shell_fixture.h"

#include "client/app/shell/app_shell.h"
#include "client/app/shell/navigation_menu_view.h"
#include "client/ui/style.h"
#include "service/auth/role_catalogue.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace shell_fixture;

namespace {

QString demoName(const QString& roleCode) {
    if (roleCode == u"admin")
        return u"林望舒"_s;
    if (roleCode == u"store_manager")
        return u"周映川"_s;
    if (roleCode == u"staff")
        return u"许知夏"_s;
    if (roleCode == u"finance")
        return u"沈若溪"_s;
    return u"顾远帆"_s;
}

// A page inside a section of each role's menu, so an open section shows too.
QString sectionPage(const QString& roleCode) {
    if (roleCode == u"admin")
        return u"/finance/records"_s;
    if (roleCode == u"store_manager")
        return u"/enterprise/employees"_s;
    if (roleCode == u"staff")
        return u"/customers"_s;
    if (roleCode == u"finance")
        return u"/finance/payables"_s;
    return u"/tour/departures"_s;
}

bool snapshot(const xianyue::service::BuiltInRole& role, const QDir& folder) {
    Window window;
    window.signIn(
        {role.code, role.permissions, role.menus, role.code == u"admin", demoName(role.code)});
    if (!window.go(window.session().homeRoute())) {
        return false;
    }
    xianyue::app::AppShell shell(window.context, window.router);
    shell.resize(1368, 824);
    shell.show();
    QTest::qWait(50);
    bool saved = shell.grab().save(folder.filePath(role.code + u".png"_s));

    // The account menu, as it opens above the card.
    shell.openAccountMenu();
    QTest::qWait(50);
    saved = shell.accountMenu()->grab().save(folder.filePath(role.code + u"-menu.png"_s)) && saved;
    shell.accountMenu()->hide();

    if (!window.go(sectionPage(role.code))) {
        return false;
    }
    QTest::qWait(50);
    saved = shell.grab().save(folder.filePath(role.code + u"-section.png"_s)) && saved;

    // The same page on its frame route: the page alone, without the shell around it.
    if (!window.go(u"/frame"_s + sectionPage(role.code))) {
        return false;
    }
    QTest::qWait(50);
    return shell.grab().save(folder.filePath(role.code + u"-frame.png"_s)) && saved;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    xianyue::ui::applyAppStyle(application);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "shell_snapshots: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    for (const xianyue::service::BuiltInRole& role : xianyue::service::builtInRoles()) {
        if (!snapshot(role, folder)) {
            std::fprintf(stderr, "shell_snapshots: %s failed\n", qPrintable(role.code));
            return 1;
        }
    }
    return 0;
}
