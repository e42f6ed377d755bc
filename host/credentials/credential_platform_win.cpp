#include "host/credentials/credential_platform.h"

#ifdef Q_OS_WIN

#include "host/command_error.h"

#include <QDir>

#include <qt_windows.h>
// After windows.h, which they build on:
#include <knownfolders.h>
#include <shlobj.h>
#include <wincrypt.h>

namespace host {

namespace {

// Copies a buffer the system allocated and releases it; a decrypted one is wiped first.
QByteArray takeBlob(DATA_BLOB& blob, bool wipe) {
    QByteArray copy(reinterpret_cast<const char*>(blob.pbData), qsizetype(blob.cbData));
    if (wipe) {
        SecureZeroMemory(blob.pbData, blob.cbData);
    }
    LocalFree(blob.pbData);
    return copy;
}

DATA_BLOB blobOver(const QByteArray& bytes) {
    // The store keeps every input below 4 GiB, so the size fits a DWORD.
    return DATA_BLOB{DWORD(bytes.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()))};
}

// The data protection service for the current user: no machine scope, no description, no extra
// entropy and never a prompt.
class DpapiSealer final : public CredentialSealer {
public:
    QByteArray seal(const QByteArray& plaintext) override {
        DATA_BLOB input = blobOver(plaintext);
        DATA_BLOB output{};
        if (!CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &output)) {
            throw CommandError{QStringLiteral("Windows 凭据加密失败")};
        }
        return takeBlob(output, false);
    }

    QByteArray unseal(const QByteArray& sealed) override {
        DATA_BLOB input = blobOver(sealed);
        DATA_BLOB output{};
        if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr,
                                CRYPTPROTECT_UI_FORBIDDEN, &output)) {
            throw CommandError{QStringLiteral("Windows 凭据解密失败")};
        }
        return takeBlob(output, true);
    }
};

}  // namespace

QString rememberedLoginFilePath() {
    PWSTR folder = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    const QString base = SUCCEEDED(result) ? QString::fromWCharArray(folder) : QString();
    CoTaskMemFree(folder);  // also required after a failure
    if (FAILED(result)) {
        throw CommandError{
            QStringLiteral("无法获取凭据存储路径：%1").arg(qt_error_string(int(result)))};
    }
    return QDir::fromNativeSeparators(base) +
           QStringLiteral("/com.xianyue.enterprise.desktop/remembered-login.dat");
}

std::unique_ptr<CredentialSealer> currentUserSealer() {
    return std::make_unique<DpapiSealer>();
}

}  // namespace host

#endif  // Q_OS_WIN
