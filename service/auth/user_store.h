/*
 * Declares the account record read from the users table and the store that finds accounts by id or
 * by sign-in name and updates single fields. The store only holds a reference to its database, so
 * that database must outlive it.
 */
#pragma once

#include <QString>

#include <optional>

namespace xianyue::service {

class Database;

// A login account of the enterprise.
struct UserAccount {
    QString userId;
    QString username;
    QString phone;
    QString passwordHash;
    QString realName;
    QString roleId;
    bool isRoot = false;
    QString avatar;
    QString storeId;
    QString employeeId;
    // Defaults to "active", the only status that login and authenticate accept.
    QString status = QStringLiteral("active");
};

class UserStore {
public:
    explicit UserStore(const Database& database) : m_db(database) {}

    std::optional<UserAccount> findById(const QString& userId) const;
    // The account whose user name or phone number is `account`.
    std::optional<UserAccount> findByAccount(const QString& account) const;
    void insert(const UserAccount& account) const;
    void setRealName(const QString& userId, const QString& realName) const;
    void setAvatar(const QString& userId, const QString& avatar) const;
    void setPasswordHash(const QString& userId, const QString& passwordHash) const;

private:
    // A reference, not an owned object, so the database must outlive the store.
    const Database& m_db;
};

}  // namespace xianyue::service
