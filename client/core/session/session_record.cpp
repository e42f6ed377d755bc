/*
 * Converts the current user to and from JSON, and reads, writes or removes the versioned session
 * record under a single storage key. writePersistedSession stores a compact {"v":1,...} document.
 * readPersistedSession accepts only that version with a non-empty token, and rebuilds the user
 * with currentUserFromRecord, which reads back the keys currentUserToJson writes.
 */
#include "client/core/session/session_record.h"

#include "client/core/common/json_read.h"
#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/storage/storage_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace xianyue::core {

namespace {

// A missing value, or one toText does not turn into text, becomes empty text.
QString textOf(const QJsonObject& object, QStringView key) {
    return json::toText(object.value(key)).value_or(QString());
}

QString sessionKey() {
    return storage_keys::kAuthSession.toString();
}

}  // namespace

QJsonObject currentUserToJson(const CurrentUser& user) {
    return {
        {u"user_id"_s, user.user_id},
        {u"name"_s, user.name},
        {u"role"_s, user.role},
        {u"role_code"_s, user.role_code},
        {u"role_id"_s, user.role_id},
        {u"is_root"_s, user.is_root},
        {u"store"_s, user.store},
        {u"phone"_s, user.phone},
        {u"avatar"_s, user.avatar},
        {u"permission_codes"_s, QJsonArray::fromStringList(user.permission_codes)},
        {u"menu_codes"_s, QJsonArray::fromStringList(user.menu_codes)},
    };
}

// is_root goes through json::isSet; every other scalar field is read as text.
CurrentUser currentUserFromRecord(const QJsonObject& record) {
    CurrentUser user;
    user.user_id = textOf(record, u"user_id");
    user.name = textOf(record, u"name");
    user.role = textOf(record, u"role");
    user.role_code = textOf(record, u"role_code");
    user.role_id = textOf(record, u"role_id");
    user.is_root = json::isSet(record.value(u"is_root"));
    user.store = textOf(record, u"store");
    user.phone = textOf(record, u"phone");
    user.avatar = textOf(record, u"avatar");
    user.permission_codes = json::toTextList(record.value(u"permission_codes"));
    user.menu_codes = json::toTextList(record.value(u"menu_codes"));
    return user;
}

void writePersistedSession(LocalStorage& storage, const QString& token, const CurrentUser& user) {
    const QJsonObject record{
        {u"v"_s, 1}, {u"token"_s, token}, {u"user"_s, currentUserToJson(user)}};
    storage.setItem(sessionKey(),
                    QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

void deletePersistedSession(LocalStorage& storage) {
    storage.removeItem(sessionKey());
}

// Returns nullopt when nothing is stored or the record is unusable. dropUnusable decides whether
// an unusable record is also removed.
std::optional<PersistedSession> readPersistedSession(LocalStorage& storage, bool dropUnusable) {
    const std::optional<QString> stored = storage.getItem(sessionKey());
    if (!stored) {
        return std::nullopt;
    }
    // If parsing fails, record is an empty object, and the check below rejects it.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    const QJsonObject record = document.object();
    const QJsonValue version = record.value(u"v");
    const QString token = record.value(u"token").toString().trimmed();
    // A record that cannot be used would only fail again at the next start: drop it.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !version.isDouble() ||
        version.toDouble() != 1 || token.isEmpty()) {
        if (dropUnusable) {
            deletePersistedSession(storage);
        }
        return std::nullopt;
    }
    PersistedSession session;
    session.token = token;
    const QJsonValue user = record.value(u"user");
    // A record without a user object still yields a session holding only the token.
    if (user.isObject()) {
        session.user = currentUserFromRecord(user.toObject());
    }
    return session;
}

}  // namespace xianyue::core
