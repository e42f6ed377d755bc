/*
 * Reads and writes rows of the users table. All reads select kColumns and map them by position
 * through readAccount. Writes update one column plus updated_at by user_id.
 */
#include "service/auth/user_store.h"

#include "service/storage/clock.h"
#include "service/storage/database.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// The order here fixes the indices used in readAccount and the 13 placeholders in insert (11
// columns plus two timestamps).
const QString kColumns =
    u"user_id, username, phone, password_hash, real_name, role_id, is_root, avatar, store_id, "
    "employee_id, status"_s;

// Only the first row is read, and a query with no rows gives nullopt.
std::optional<UserAccount> readAccount(QSqlQuery& query) {
    if (!query.next()) {
        return std::nullopt;
    }
    UserAccount a;
    a.userId = query.value(0).toString();
    a.username = query.value(1).toString();
    a.phone = query.value(2).toString();
    a.passwordHash = query.value(3).toString();
    a.realName = query.value(4).toString();
    a.roleId = query.value(5).toString();
    // is_root is stored as an integer; any nonzero value counts as root.
    a.isRoot = query.value(6).toInt() != 0;
    a.avatar = query.value(7).toString();
    a.storeId = query.value(8).toString();
    a.employeeId = query.value(9).toString();
    a.status = query.value(10).toString();
    return a;
}

// Qt binds a null QString as SQL NULL; the columns want text.
QVariant text(const QString& value) {
    return value.isNull() ? QVariant(u""_s) : QVariant(value);
}

}  // namespace

std::optional<UserAccount> UserStore::findById(const QString& userId) const {
    QSqlQuery query =
        m_db.run(u"SELECT "_s + kColumns + u" FROM users WHERE user_id = ?"_s, {userId});
    return readAccount(query);
}

// `username = ?` is 1 for an exact user-name match, so sorting it descending puts that row ahead
// of phone matches before LIMIT 1.
std::optional<UserAccount> UserStore::findByAccount(const QString& account) const {
    // A user name wins over somebody else's phone number that happens to be equal.
    QSqlQuery query = m_db.run(u"SELECT "_s + kColumns +
                                   u" FROM users WHERE username = ? OR phone = ? "
                                   "ORDER BY username = ? DESC LIMIT 1"_s,
                               {account, account, account});
    return readAccount(query);
}

void UserStore::insert(const UserAccount& a) const {
    const QString now = nowText();
    // An empty phone is bound as NULL, whereas the other optional text columns go through text()
    // and become empty strings.
    m_db.run(u"INSERT INTO users ("_s + kColumns +
                 u", created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {a.userId, a.username, a.phone.isEmpty() ? QVariant() : QVariant(a.phone),
              a.passwordHash, text(a.realName), text(a.roleId), a.isRoot ? 1 : 0, text(a.avatar),
              text(a.storeId), text(a.employeeId), a.status, now, now});
}

// The setters do not check the row count, so an unknown userId silently changes nothing.
void UserStore::setRealName(const QString& userId, const QString& realName) const {
    m_db.run(u"UPDATE users SET real_name = ?, updated_at = ? WHERE user_id = ?"_s,
             {realName, nowText(), userId});
}

void UserStore::setAvatar(const QString& userId, const QString& avatar) const {
    m_db.run(u"UPDATE users SET avatar = ?, updated_at = ? WHERE user_id = ?"_s,
             {avatar, nowText(), userId});
}

void UserStore::setPasswordHash(const QString& userId, const QString& passwordHash) const {
    m_db.run(u"UPDATE users SET password_hash = ?, updated_at = ? WHERE user_id = ?"_s,
             {passwordHash, nowText(), userId});
}

}  // namespace xianyue::service
