// A session the service stops accepting: the window goes back to the login view with one warning.

#include "client/app/session/session_expiry_guard.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/storage_keys.h"
#include "client/ui/toast.h"
#include "tests/core/session/session_test_bed.h"

#include <QJsonDocument>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::testing;

namespace {

const QString kExpired = u"登录状态已失效，请重新登录"_s;

// Ends the session on the service behind the window's back, as another device or an
// administrator would.
void revokeOnService(SessionTestBed& bed, const QString& token) {
    const auto outcome =
        callWithToken(bed.apiBase(), token, u"users/logout"_s, core::postRequest());
    QVERIFY(outcome.finished && !outcome.failed);
}

}  // namespace

class SessionExpiryGuardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        isolateUserFolders(home_);
        service_ = std::make_unique<RunningService>();
        QVERIFY(service_->started());
    }

    void init() {
        bed_ = std::make_unique<SessionTestBed>(service_->apiBase());
        anchor_ = std::make_unique<QWidget>();
        anchor_->resize(800, 600);
        anchor_->show();
        routes_.clear();
        new app::SessionExpiryGuard(bed_->context(), anchor_.get(),
                                    [this](const QString& address) { routes_.append(address); });
    }

    void cleanup() {
        anchor_.reset();
        bed_.reset();
    }

    void expiredSessionReturnsToLoginOnce() {
        QVERIFY(bed_->login(u"staff"_s));
        const QString token = bed_->context().api().token();
        revokeOnService(*bed_, token);

        // Two requests fail with 401 at once; the user hears about it once.
        const auto first = start(bed_->context().api().json(u"users/current"_s));
        const auto second = start(bed_->context().api().json(u"users/current"_s));
        QTRY_VERIFY(first->finished && second->finished);
        QCOMPARE(first->status, 401);

        QTRY_COMPARE(routes_, QStringList{u"/"_s});
        QVERIFY(!bed_->session().authenticated());
        QVERIFY(!bed_->storage().getItem(core::storage_keys::kAuthSession.toString()));
        QCOMPARE(ui::ToastStack::of(anchor_.get())->messages(), QStringList{kExpired});
        QTest::qWait(50);
        QCOMPARE(routes_.size(), 1);

        // Expiring again while the warning is still shown merges into it.
        QVERIFY(bed_->login(u"staff"_s));
        revokeOnService(*bed_, bed_->context().api().token());
        finish(bed_->context().api().json(u"users/current"_s));
        QTRY_COMPARE(routes_.size(), 2);
        const auto toasts = ui::ToastStack::of(anchor_.get())->toasts();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first()->count(), 2);
    }

    // Restoring a session the service no longer accepts lands on the login view silently.
    void refusedRestoreStaysSilent() {
        QVERIFY(bed_->login(u"staff"_s));
        revokeOnService(*bed_, bed_->context().api().token());

        const QString label = u"dialog-order-create-1-1"_s;
        QWidget dialogAnchor;
        dialogAnchor.show();
        QStringList dialogRoutes;
        new app::SessionExpiryGuard(bed_->context(label), &dialogAnchor,
                                    [&dialogRoutes](const QString& to) { dialogRoutes << to; });
        const auto restored = finish(bed_->session(label).restoreSession());
        QVERIFY(restored.value && !*restored.value);
        QTest::qWait(50);
        QVERIFY(dialogRoutes.isEmpty());
        QVERIFY(ui::ToastStack::of(&dialogAnchor)->messages().isEmpty());
    }

private:
    QTemporaryDir home_;
    std::unique_ptr<RunningService> service_;
    std::unique_ptr<SessionTestBed> bed_;
    std::unique_ptr<QWidget> anchor_;
    QStringList routes_;
};

QTEST_MAIN(SessionExpiryGuardTest)
#include "tst_session_expiry_guard.moc"
