// The order form as the program opens it: the real host with the client's roots, the local
// service behind them, and the staff user asking for a new order from the main window. The form
// arrives in its own window with the references it needs, and every control reads and acts
// through the accessibility tree.

#include "client/app/root/app_root.h"
#include "client/app/root/client_app.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/page/module_page_install.h"
#include "client/orders/views/order_create_dialog.h"
#include "client/orders/views/order_create_window.h"
#include "host/host.h"
#include "host/host_window.h"
#include "service/local_service.h"
#include "tests/core/session/task_outcome.h"
#include "tests/ui/accessibility_verify.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

class OrderFormWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newOrderOpensInItsWindow();
};

void OrderFormWindowTest::newOrderOpensInItsWindow() {
    QTemporaryDir data;
    service::LocalService service({.dataDir = data.path()});
    QVERIFY(service.start(0));
    qputenv("XIANYUE_API_BASE", service.apiBase().toUtf8());

    host::Host host(host::appConfig());
    app::installClient(host);
    modules::installModulePage();
    host::HostWindow* mainWindow = host.createMainWindow();
    QVERIFY(mainWindow);
    auto* root = mainWindow->findChild<app::AppRoot*>();
    QVERIFY(root);
    QTRY_VERIFY_WITH_TIMEOUT(root->router().hasRoute(), 10000);
    core::WindowContext& context = root->context();
    const testing::TaskOutcome login =
        testing::finish(context.store<core::SessionStore>().login(u"staff"_s, u"Xianyue@2026"_s));
    QVERIFY2(login.finished && !login.failed, qPrintable(login.message));
    root->router().push(u"/orders"_s);

    orders::views::openOrderCreate(mainWindow, context, {}, std::nullopt);
    QString label;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString& known : host.windows().labels()) {
                if (known.contains(u"order-create"_s))
                    label = known;
            }
            return !label.isEmpty();
        }(),
        20000);
    host::HostWindow* window = host.windows().window(label);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"创建订单"_s);
    orders::views::OrderCreateDialog* form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = window->findChild<orders::views::OrderCreateDialog*>()),
                             10000);
    QTest::qWait(300);
    VERIFY_ACCESSIBLE(window);
    const QString folder = qEnvironmentVariable("XIANYUE_SNAPSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(folder + u"/order-create-window.png"_s);
    }

    for (const QString& known : host.windows().labels())
        host.windows().destroy(known);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(OrderFormWindowTest)
#include "tst_order_form_window.moc"
