#pragma once

#include "client/app/shell/application_routes.h"
#include "client/core/api/api_config.h"
#include "client/core/routing/router.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "host/host.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <memory>

// A main window's client without the host: storage in a temporary folder, the window context
// and its router over the program's route table.
namespace shell_fixture {

using namespace Qt::Literals::StringLiterals;

// Nothing listens here: a window whose session is set by hand never reaches the service, and a
// call that does fails at once.
inline const QString kUnreachableApi = u"http://127.0.0.1:9/api"_s;

struct TestUser {
    QString role;
    QStringList codes;
    QStringList menus;
    bool root = false;
    QString name = u"测试用户"_s;
    QString avatar;
};

inline QJsonObject serviceUser(const TestUser& user) {
    return {{u"user_id"_s, u"u-1"_s},
            {u"real_name"_s, user.name},
            {u"role"_s, user.role},
            {u"is_root"_s, user.root},
            {u"avatar"_s, user.avatar},
            {u"permissions"_s, QJsonArray::fromStringList(user.codes)},
            {u"menus"_s, QJsonArray::fromStringList(user.menus)}};
}

struct Window {
    explicit Window(const QString& apiBase = kUnreachableApi, host::Host* host = nullptr)
        : storage(dir.filePath(u"storage.json"_s)),
          context(u"main"_s, xianyue::core::ApiConfig::fromSettings(apiBase, {}), host, &storage),
          router(context, xianyue::app::applicationRouteTable()) {}

    xianyue::core::SessionStore& session() { return context.store<xianyue::core::SessionStore>(); }

    // The session a login leaves, without the service.
    void signIn(const TestUser& user) {
        context.api().setToken(u"token-1"_s);
        session().updateCurrentUser(serviceUser(user));
    }

    bool go(const QString& address) { return QCoro::waitFor(router.push(address)); }

    QTemporaryDir dir;
    xianyue::core::LocalStorage storage;
    xianyue::core::WindowContext context;
    xianyue::core::Router router;
};

}  // namespace shell_fixture
