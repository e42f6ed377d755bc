#pragma once

#include "host/credentials/credential_sealer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace host {

// The commands load_, save_ and clear_remembered_login_credentials, on the current user's file.
// Every failure throws CommandError with the user-facing message.
QJsonValue loadRememberedLoginCredentials();  // null, or {username, password}
void saveRememberedLoginCredentials(const QString& username, const QString& password);
void clearRememberedLoginCredentials();

// Sealed data must stay below 4 GiB, the limit of the Windows protection call.
inline constexpr qint64 kCredentialSizeLimit = qint64(1) << 32;

// The remembered login in one sealed file.
class RememberedLoginStore {
public:
    RememberedLoginStore(QString filePath, CredentialSealer& sealer);

    // Null when there is no file; otherwise the object {username, password}.
    QJsonValue load() const;
    // Replaces the whole file, creating its folder when needed.
    void save(const QString& username, const QString& password) const;
    // Succeeds also when there is no file.
    void clear() const;

private:
    QString filePath_;
    CredentialSealer& sealer_;
};

// The plaintext that is sealed: compact UTF-8 JSON {"username":…,"password":…} in that order.
QByteArray rememberedLoginPlaintext(const QString& username, const QString& password);

// Reads a plaintext in any member order, ignoring unknown members; throws
// "已保存的登录信息无效：..." unless both members are texts.
QJsonObject parseRememberedLogin(const QByteArray& plaintext);

}  // namespace host
