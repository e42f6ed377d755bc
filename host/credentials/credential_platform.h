#pragma once

#include "host/credentials/credential_sealer.h"

#include <QString>

#include <memory>

// Where the remembered login lives and how it is sealed, per platform.
namespace host {

// ".../com.xianyue.enterprise.desktop/remembered-login.dat" in the user's local application data
// folder. Throws CommandError "无法获取凭据存储路径：..." when the folder is unknown.
QString rememberedLoginFilePath();

// The sealer bound to the current user.
std::unique_ptr<CredentialSealer> currentUserSealer();

}  // namespace host
