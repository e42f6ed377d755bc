// A dialog window's session as the program builds it: the window root takes the session of the
// main window's persisted record before the view is built, so the view's first call carries the
// token; a 401 inside dialog windows is handled by the main window, once, and no dialog window
// deletes the record on its own.

#include "client/core/dialogs/dialog_window_views.h"
#include "client/app/root/app_root.h"
#include "client/app/session/session_expiry_guard.h"
#include "client/core/api/api_config.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/storage/storage_keys.h"
#include "client/core/window/window_context.h"
#include "client/ui/toast.h"
#include "host/host.h"
#include "scripted_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using testing::ScriptedHttpServer;
using testing::ScriptedResponse;

namespace {

// A real dialog kind, whose view this test replaces with its probe.
const QString kProbeKind = u"order-create"_s;
const QString kExpired = u"登录状态已失效，请重新登录"_s;

bool hasSessionRecord() {
    return core::LocalStorage::instance()
        .getItem(core::storage_keys::kAuthSession.toString())
        .has_value();
}

// What a probe window saw: its session when its view was built, and its first call.
struct Probe {
    bool authenticated = false;
    QString userName;
    bool done = false;
    int status = -1;               // 200 for success
    bool recordAfterCall = false;  // the persisted record, right after the call ended
};

std::vector<std::shared_ptr<Probe>>& probes() {
    static std::vector<std::shared_ptr<Probe>> all;
    return all;
}

QCoro::Task<void> callService(QPointer<core::WindowContext> context, std::shared_ptr<Probe> probe) {
    try {
        co_await context->api().json(u"orders/probe"_s);
        probe->status = 200;
    } catch (const core::ApiRequestError& error) {
        probe->status = error.status();
    }
    probe->recordAfterCall = hasSessionRecord();
    probe->done = true;
}

// A dialog view that calls the service as soon as it is built.
QWidget* createProbeView(core::WindowContext& context, const QJsonValue&) {
    auto probe = std::make_shared<Probe>();
    const core::SessionStore& session = context.store<core::SessionStore>();
    probe->authenticated = session.authenticated();
    probe->userName = session.user().name;
    probes().push_back(probe);
    callService(QPointer<core::WindowContext>(&context), probe);
    return new QLabel(u"probe"_s);
}

QStringList dialogLabels(host::Host& host) {
    QStringList labels;
    for (const QString& label : host.windows().labels()) {
        if (label.startsWith(host::kDialogLabelPrefix)) {
            labels.append(label);
        }
    }
    return labels;
}

}  // namespace

class DialogWindowSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server_.start());
        qputenv("XIANYUE_API_BASE", server_.apiBase().toUtf8());
        core::LocalStorage::configureInstance(storageDir_.filePath(u"local-storage.json"_s));
        core::registerDialogWindowView(kProbeKind, &createProbeView);
        host_ = std::make_unique<host::Host>(host::appConfig());
        host_->windows().setContentFactory([this](const host::WindowOptions& options) -> QWidget* {
            return new app::AppRoot(*host_, options);
        });
    }

    // The main window, logged in: its token and user are in the persisted record.
    void init() {
        probes().clear();
        routes_.clear();
        main_ = std::make_unique<core::WindowContext>(
            host::kMainWindowLabel, core::ApiConfig::fromSettings(server_.apiBase(), {}),
            host_.get());
        anchor_ = std::make_unique<QWidget>();
        anchor_->resize(800, 600);
        anchor_->show();
        new app::SessionExpiryGuard(*main_, anchor_.get(),
                                    [this](const QString& address) { routes_.append(address); });
        main_->api().setToken(u"token-main"_s);
        main_->store<core::SessionStore>().updateCurrentUser(
            QJsonObject{{u"user_id"_s, u"u-1"_s},
                        {u"real_name"_s, u"王主管"_s},
                        {u"role"_s, u"staff"_s},
                        {u"permissions"_s, QJsonArray{u"order.view"_s}}});
        QVERIFY(hasSessionRecord());
    }

    void cleanup() {
        for (const QString& label : dialogLabels(*host_)) {
            host_->windows().destroy(label);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        anchor_.reset();
        main_.reset();
    }

    void cleanupTestCase() {
        host_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void firstCallCarriesTheSession() {
        const int before = int(server_.requests().size());
        server_.setDefaultResponse(ScriptedResponse::json(200, R"({"code":0,"data":{}})"));
        QVERIFY(core::openDialogWindow(*main_, {.kind = kProbeKind, .title = u"探针"_s}));
        QCOMPARE(probes().size(), std::size_t(1));
        const Probe& probe = *probes().front();
        QTRY_VERIFY(probe.done);
        QVERIFY(probe.authenticated);
        QCOMPARE(probe.userName, u"王主管"_s);
        QCOMPARE(probe.status, 200);
        QCOMPARE(int(server_.requests().size()), before + 1);
        QCOMPARE(server_.requests().last().path(), u"/api/orders/probe"_s);
        QCOMPARE(server_.requests().last().header("Authorization"),
                 QByteArray("Bearer token-main"));
        QVERIFY(hasSessionRecord());
        QVERIFY(routes_.isEmpty());
    }

    void expiryInDialogWindowsIsTheMainWindowsOnce() {
        const ScriptedResponse refused =
            ScriptedResponse::json(401, R"({"code":401,"message":"unauthorized"})").hold();
        server_.setDefaultResponse(refused);
        const int before = int(server_.requests().size());
        // Two windows whose calls fail together.
        QVERIFY(core::openDialogWindow(*main_, {.kind = kProbeKind, .title = u"探针一"_s}));
        QVERIFY(core::openDialogWindow(*main_, {.kind = kProbeKind, .title = u"探针二"_s}));
        QVERIFY(server_.waitForRequests(before + 2));
        server_.releaseHeld();
        QTRY_VERIFY(probes().size() == 2 && probes()[0]->done && probes()[1]->done);
        // The first window to hear the 401 forgot its own token but left the record alone. The
        // other one hears it too, unless the main window closed it first (its call then ends as
        // cancelled).
        bool recordLeftAlone = false;
        for (const auto& probe : probes()) {
            QVERIFY2(probe->status == 401 || probe->status == 0,
                     qPrintable(QString::number(probe->status)));
            recordLeftAlone = recordLeftAlone || (probe->status == 401 && probe->recordAfterCall);
        }
        QVERIFY(recordLeftAlone);

        // The main window logs out once: one route change, one toast, every dialog window gone.
        QTRY_COMPARE(routes_, QStringList{u"/"_s});
        QTRY_VERIFY(dialogLabels(*host_).isEmpty());
        QTest::qWait(100);
        QCOMPARE(routes_.size(), 1);
        const auto toasts = ui::ToastStack::of(anchor_.get())->toasts();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->count(), 1);
        QCOMPARE(ui::ToastStack::of(anchor_.get())->messages(), QStringList{kExpired});
        QVERIFY(!main_->store<core::SessionStore>().authenticated());
        QVERIFY(!hasSessionRecord());
    }

    // An expiry report that does not come from a dialog window is not acted on.
    void reportFromElsewhereIsIgnored() {
        host_->events().emitTo(host::kMainWindowLabel, u"quillmere:session:expired"_s,
                               QJsonObject{}, u"intruder"_s);
        QTest::qWait(50);
        QVERIFY(routes_.isEmpty());
        QVERIFY(main_->store<core::SessionStore>().authenticated());
        QVERIFY(hasSessionRecord());
    }

private:
    QTemporaryDir storageDir_;
    ScriptedHttpServer server_;
    std::unique_ptr<host::Host> host_;
    std::unique_ptr<core::WindowContext> main_;
    std::unique_ptr<QWidget> anchor_;
    QStringList routes_;
};

QTEST_MAIN(DialogWindowSessionTest)
#include "tst_dialog_window_session.moc"
