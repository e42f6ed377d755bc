#include "host/credentials/credential_platform.h"

#include "host/command_error.h"
#include "host/credentials/sodium_sealer.h"

#include <QStandardPaths>

namespace host {

namespace {

const QString kAppFolder = QStringLiteral("/com.xianyue.enterprise.desktop");

}  // namespace

QString rememberedLoginFilePath() {
    // $XDG_DATA_HOME or ~/.local/share: the per-user local data folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        throw CommandError{QStringLiteral("无法获取凭据存储路径：无法确定当前用户的本地数据目录")};
    }
    return base + kAppFolder + QStringLiteral("/remembered-login.dat");
}

std::unique_ptr<CredentialSealer> currentUserSealer() {
    // The key lives in the config folder, not beside the sealed file, so copying the data folder
    // alone does not carry the key along.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<SodiumSealer>(
        base.isEmpty() ? QString() : base + kAppFolder + QStringLiteral("/credential.key"));
}

}  // namespace host
