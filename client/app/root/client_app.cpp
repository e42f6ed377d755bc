#include "client/app/root/client_app.h"

#include "client/app/root/app_root.h"
#include "client/app/session/account_settings_opener.h"
#include "client/core/api/api_config.h"
#include "client/core/storage/local_storage.h"
#include "client/ui/style.h"
#include "host/command_error.h"
#include "host/credentials/credential_platform.h"
#include "host/host.h"

#include <QApplication>
#include <QDebug>

#include <memory>

namespace xianyue::app {

namespace {

// The local storage holds the session token, so it is sealed with the same per-user protection
// as the remembered login: a copy of the file is useless to another user or machine.
core::StorageSealer userSealer() {
    std::shared_ptr<host::CredentialSealer> sealer = host::currentUserSealer();
    core::StorageSealer storageSealer;
    storageSealer.seal = [sealer](const QByteArray& plain) -> QByteArray {
        try {
            return sealer->seal(plain);
        } catch (const host::CommandError& error) {
            qWarning().noquote() << QStringLiteral("本地存储加密失败") << error.message;
            return {};
        }
    };
    storageSealer.unseal = [sealer](const QByteArray& sealed) -> std::optional<QByteArray> {
        try {
            return sealer->unseal(sealed);
        } catch (const host::CommandError&) {
            return std::nullopt;
        }
    };
    return storageSealer;
}

}  // namespace

std::optional<QString> startupRefusal() {
    const QString refusal = core::apiBaseRefusal(core::ApiConfig::fromBuild().apiBase);
    if (refusal.isEmpty()) {
        return std::nullopt;
    }
    return refusal;
}

void installClient(host::Host& host) {
    core::LocalStorage::configureInstance(core::LocalStorage::defaultFilePath(), userSealer());
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ui::applyAppStyle(*application);
    }
    // Views and relays of the core's dialog windows, registered once for every window.
    registerAccountSettings();
    host.windows().setContentFactory([&host](const host::WindowOptions& options) -> QWidget* {
        return new AppRoot(host, options);
    });
}

}  // namespace xianyue::app
