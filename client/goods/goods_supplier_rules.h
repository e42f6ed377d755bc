#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace xianyue::core {
class ApiClient;
}

// Goods suppliers and their bank accounts: records, the checks before saving, the bodies sent
// and the save with its account synchronisation. No widgets.
namespace xianyue::goods {

struct BankAccount {
    QString accountId;  // empty for a new account
    QString alias;
    QString type = QStringLiteral("corporate");
    QString holder;
    QString bank;
    QString branch;
    QString maskedNumber;  // saved accounts only
    QString newNumber;     // new accounts only: what was typed (digits, blanks, dashes)
    bool isDefault = false;
    QString status = QStringLiteral("active");
    QString remark;
    qint64 version = 0;

    bool isNew() const { return accountId.isEmpty(); }
};

struct SupplierForm {
    QString supplierId;  // empty for a new supplier
    QString name;
    QString contactName;
    QString contactPhone;
    QString address;
    QString status = QStringLiteral("active");
    QString remark;
    QList<BankAccount> accounts;
};

BankAccount accountFrom(const QJsonObject& record);
SupplierForm supplierFrom(const QJsonObject& record);
// The supplier with its accounts, as the form window's payload and its submission carry it
// (new numbers included: they never go anywhere else).
QJsonObject supplierJson(const SupplierForm& form);
SupplierForm supplierFromJson(const QJsonObject& object);

QString supplierStatusLabel(const QString& status);

// What the number field accepts while typing: digits, blanks and dashes.
QString accountNumberInput(const QString& typed);
// The number sent: the digits only.
QString accountNumberDigits(const QString& typed);

// The account list edits of the editor.
void addAccount(QList<BankAccount>& accounts);
void removeAccount(QList<BankAccount>& accounts, qsizetype index);
void makeDefault(QList<BankAccount>& accounts, qsizetype index);

struct SupplierRights {
    bool mayCreate = false;
    bool mayUpdate = false;
};
// The first failed check, in order: name, accounts (one default; alias, holder and bank; new
// numbers 8 to 32 digits and not repeated), accounts while disabled, the permission.
std::optional<QString> checkSupplier(const SupplierForm& form, bool accountsEnabled,
                                     SupplierRights rights);

QJsonObject supplierBody(const SupplierForm& form);
QJsonObject newAccountBody(const BankAccount& account);
QJsonObject accountUpdateBody(const BankAccount& account);

// Creates or updates the supplier and, with accounts enabled, brings its accounts in line:
// disables saved accounts no longer in the form, updates those with an id, adds the new ones,
// then sets the form's default. Gives the success text; failures are thrown.
QCoro::Task<QString> saveSupplier(core::ApiClient& api, SupplierForm form, bool accountsEnabled);

// After a failed save: the saved accounts matched to the form's new ones (alias, holder, bank
// and the last four digits), so that those already created get their ids and no retry adds them
// twice. Accounts the service does not hold stay new.
QList<BankAccount> adoptSavedAccounts(const QList<BankAccount>& formAccounts,
                                      const QList<BankAccount>& saved);

QCoro::Task<QList<BankAccount>> loadAccounts(core::ApiClient& api, QString supplierId);

// Whether a failure reading the accounts means the account feature is off here.
bool meansAccountsDisabled(const QString& message);

}  // namespace xianyue::goods
