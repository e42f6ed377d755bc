/*
 * Keeps the remembered login as one sealed file. Save builds a fixed-order JSON plaintext, checks
 * its size, seals it and writes it by replacement. Load checks the file size, reads, unseals and
 * parses it back into a two-member object. Clear removes the file. The three free functions
 * resolve the per-user path and sealer on each call and use a temporary store, so nothing is
 * cached between commands.
 */
#include "host/credentials/remembered_login.h"

#include "host/command_error.h"
#include "host/credentials/credential_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace host {

namespace {

// A JSON string literal, escaped as Qt's writer escapes it.
QByteArray jsonString(const QString& text) {
    // Serialising a one-element array reuses Qt's escaping, e.g. the text a"b becomes ["a\"b"],
    // and dropping the first and last byte leaves "a\"b" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);  // drop the brackets
}

[[noreturn]] void failInvalid(const QString& reason) {
    throw CommandError{QStringLiteral("已保存的登录信息无效：") + reason};
}

QString requireText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    // Only an absent key counts as missing; a null or numeric member gets the not-text message
    // instead.
    if (value.isUndefined()) {
        failInvalid(QStringLiteral("缺少字段 %1").arg(key));
    }
    if (!value.isString()) {
        failInvalid(QStringLiteral("字段 %1 不是文本").arg(key));
    }
    return value.toString();
}

std::filesystem::path filesystemPath(const QString& path) {
#ifdef Q_OS_WIN
    // Wide characters: a narrow path goes through the ANSI code page, which cannot name every
    // profile folder (a user name in another script would make every save fail).
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    // Encoded with Qt's file name encoding, so the folder is named by the same bytes QFile uses
    // for the file.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

void createParentFolder(const QString& filePath) {
    std::error_code error;
    // create_directories reports no error when the folder already exists, so repeated saves pass
    // this step.
    const std::filesystem::path folder = filesystemPath(filePath).parent_path();
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw CommandError{QStringLiteral("无法创建凭据存储目录：%1")
                               .arg(QString::fromLocal8Bit(error.message()))};
    }
}

}  // namespace

QByteArray rememberedLoginPlaintext(const QString& username, const QString& password) {
    // A lone surrogate would silently become "?" in UTF-8 and the login would no longer match.
    if (!QStringView(username).isValidUtf16() || !QStringView(password).isValidUtf16()) {
        throw CommandError{
            QStringLiteral("无法序列化登录信息：用户名或密码含有无效的 Unicode 字符")};
    }
    // Built by hand: QJsonObject orders its members by name, the file has username first.
    return "{\"username\":" + jsonString(username) + ",\"password\":" + jsonString(password) + '}';
}

QJsonObject parseRememberedLogin(const QByteArray& plaintext) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plaintext, &error);
    if (error.error != QJsonParseError::NoError) {
        failInvalid(QStringLiteral("%1（位置 %2）").arg(error.errorString()).arg(error.offset));
    }
    if (!document.isObject()) {
        failInvalid(QStringLiteral("内容不是 JSON 对象"));
    }
    const QJsonObject stored = document.object();
    const QString username = requireText(stored, QStringLiteral("username"));
    const QString password = requireText(stored, QStringLiteral("password"));
    // A fresh object with just the two members, so unknown stored members never reach the client.
    return {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
}

RememberedLoginStore::RememberedLoginStore(QString filePath, CredentialSealer& sealer)
    : filePath_(std::move(filePath)), sealer_(sealer) {}

QJsonValue RememberedLoginStore::load() const {
    const QFileInfo info(filePath_);
    if (!info.exists()) {
        // No file means no remembered login, which is not an error.
        return QJsonValue::Null;
    }
    // Checked before reading so an absurd file is never pulled into memory.
    if (info.size() >= kCredentialSizeLimit) {
        throw CommandError{QStringLiteral("凭据数据过长")};
    }
    QFile file(filePath_);
    QByteArray sealed;
    if (file.open(QIODevice::ReadOnly)) {
        sealed = file.readAll();
    }
    // Checking the error after the open covers both a failed open and a failed read, since either
    // leaves an error on the QFile.
    if (file.error() != QFileDevice::NoError) {
        throw CommandError{QStringLiteral("无法读取已保存的登录信息：%1").arg(file.errorString())};
    }
    // unseal throws for damaged or foreign data before any parsing is tried.
    return parseRememberedLogin(sealer_.unseal(sealed));
}

void RememberedLoginStore::save(const QString& username, const QString& password) const {
    const QByteArray plaintext = rememberedLoginPlaintext(username, password);
    // Keeps the sealing call's input below the 4 GiB limit the header states for the sealed data.
    if (plaintext.size() >= kCredentialSizeLimit) {
        throw CommandError{QStringLiteral("凭据数据过长")};
    }
    const QByteArray sealed = sealer_.seal(plaintext);
    // Sealing comes before the folder is created, so a sealing failure leaves the file system
    // untouched.
    createParentFolder(filePath_);
    // Written beside and renamed over: a failed save leaves the previous login intact.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(sealed) != sealed.size() || !file.commit()) {
        // The error text is read before cancelWriting, so the message reports the failure of the
        // open, write or commit.
        const QString failure = file.errorString();
        file.cancelWriting();
        throw CommandError{QStringLiteral("无法保存登录信息：%1").arg(failure)};
    }
}

void RememberedLoginStore::clear() const {
    // Nothing to remove counts as success.
    if (!QFileInfo::exists(filePath_)) {
        return;
    }
    QFile file(filePath_);
    if (!file.remove()) {
        throw CommandError{QStringLiteral("无法清除已保存的登录信息：%1").arg(file.errorString())};
    }
}

QJsonValue loadRememberedLoginCredentials() {
    const QString path = rememberedLoginFilePath();
    // The sealer is owned here and outlives the temporary store, which only holds a reference to
    // it.
    const auto sealer = currentUserSealer();
    return RememberedLoginStore(path, *sealer).load();
}

void saveRememberedLoginCredentials(const QString& username, const QString& password) {
    const QString path = rememberedLoginFilePath();
    const auto sealer = currentUserSealer();
    RememberedLoginStore(path, *sealer).save(username, password);
}

void clearRememberedLoginCredentials() {
    const QString path = rememberedLoginFilePath();
    const auto sealer = currentUserSealer();
    RememberedLoginStore(path, *sealer).clear();
}

}  // namespace host
