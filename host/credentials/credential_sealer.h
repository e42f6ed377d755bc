#pragma once

#include <QByteArray>

namespace host {

// Encryption for the current user of this machine: what one user seals, no other user and no
// other machine can open.
class CredentialSealer {
public:
    virtual ~CredentialSealer() = default;

    // Throws CommandError "Windows 凭据加密失败".
    virtual QByteArray seal(const QByteArray& plaintext) = 0;

    // Throws CommandError "Windows 凭据解密失败" for anything seal() did not give on this
    // machine for this user, including damaged data.
    virtual QByteArray unseal(const QByteArray& sealed) = 0;
};

}  // namespace host
