/*
 * Moves goods suppliers and their bank accounts between service records, the editor's SupplierForm
 * and request bodies, checks a form before saving, and performs the save. An account without an id
 * is new: its typed number lives in newNumber and is sent as digits only, while a saved account
 * carries only a masked number and a version. saveSupplier sends the supplier first and then
 * reconciles accounts in a fixed order: read the saved ones, disable those dropped, update or
 * create each form account, reread, and post set-default only if the service disagrees. Each
 * request is awaited in turn, so a failure leaves the earlier steps applied; adoptSavedAccounts
 * maps accounts created that way back onto the form.
 */
#include "client/goods/goods_supplier_rules.h"

#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/request_options.h"
#include "client/core/common/json_read.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// The body is always set: a call without one passes an empty object to jsonBody.
core::RequestOptions send(const QByteArray& method, const QJsonObject& body = {}) {
    core::RequestOptions options;
    options.method = method;
    options.body = core::jsonBody(body);
    return options;
}

QString accountsPath(const QString& supplierId) {
    return core::apiPath({u"goods-suppliers", supplierId, u"bank-accounts"});
}

// An empty tail addresses the account itself; otherwise an action under it, such as `disable` or
// `set-default`.
QString accountPath(const QString& supplierId, const QString& accountId, QStringView tail = {}) {
    if (tail.isEmpty())
        return core::apiPath({u"goods-suppliers", supplierId, u"bank-accounts", accountId});
    return core::apiPath({u"goods-suppliers", supplierId, u"bank-accounts", accountId, tail});
}

}  // namespace

BankAccount accountFrom(const QJsonObject& record) {
    BankAccount account;
    account.accountId = json::firstText(record, {u"account_id", u"id"});
    account.alias = json::firstText(record, {u"account_alias"});
    // Any type other than "personal", a missing one included, becomes "corporate".
    account.type =
        json::firstText(record, {u"account_type"}) == u"personal" ? u"personal"_s : u"corporate"_s;
    account.holder = json::firstText(record, {u"account_holder"});
    account.bank = json::firstText(record, {u"bank_name"});
    account.branch = json::firstText(record, {u"bank_branch"});
    account.maskedNumber = json::firstText(record, {u"masked_account_no"});
    // Without a masked number the last four digits make one: `account_no_last4` "6789" gives
    // "****6789"; with neither it stays empty.
    if (account.maskedNumber.isEmpty()) {
        const QString last4 = json::firstText(record, {u"account_no_last4"});
        if (!last4.isEmpty())
            account.maskedNumber = u"****"_s + last4;
    }
    // `account_no` is read only for records without an id, which is how supplierJson writes a new
    // account into a form payload.
    if (account.accountId.isEmpty())
        account.newNumber = json::firstText(record, {u"account_no"});
    account.isDefault = json::isSet(record.value(u"is_default"));
    account.status = json::firstText(record, {u"status"}, u"active"_s);
    account.remark = json::firstText(record, {u"remark"});
    // A missing or unreadable version becomes 0.
    account.version = json::toInteger(record.value(u"version")).value_or(0);
    return account;
}

SupplierForm supplierFrom(const QJsonObject& record) {
    SupplierForm form;
    form.supplierId = json::firstText(record, {u"supplier_id", u"id"});
    form.name = json::firstText(record, {u"name"});
    form.contactName = json::firstText(record, {u"contact_name"});
    form.contactPhone = json::firstText(record, {u"contact_phone"});
    form.address = json::firstText(record, {u"address"});
    form.status = json::firstText(record, {u"status"}, u"active"_s);
    form.remark = json::firstText(record, {u"remark"});
    // A non-object entry becomes an account built from an empty object, that is a new, blank one.
    for (const QJsonValue& value : json::toArray(record.value(u"bank_accounts")))
        form.accounts.append(accountFrom(value.toObject()));
    return form;
}

// Starts from the trimmed supplier fields; each account starts from newAccountBody, whose
// `account_no` holds digits only.
QJsonObject supplierJson(const SupplierForm& form) {
    QJsonObject object = supplierBody(form);
    if (!form.supplierId.isEmpty())
        object.insert(u"supplier_id"_s, form.supplierId);
    QJsonArray accounts;
    for (const BankAccount& account : form.accounts) {
        QJsonObject item = newAccountBody(account);
        if (account.isNew()) {
            // The typed text replaces the digits, so a reopened form shows the number as it was
            // typed.
            item.insert(u"account_no"_s, account.newNumber);
        } else {
            // A saved account carries its id, masked number and version instead of a number.
            item.remove(u"account_no"_s);
            item.insert(u"account_id"_s, account.accountId);
            item.insert(u"masked_account_no"_s, account.maskedNumber);
            item.insert(u"version"_s, double(account.version));
        }
        item.insert(u"status"_s, account.status);
        accounts.append(item);
    }
    object.insert(u"bank_accounts"_s, accounts);
    return object;
}

SupplierForm supplierFromJson(const QJsonObject& object) {
    // Reads what supplierJson writes: accountFrom takes `account_no` only when there is no
    // `account_id`, which holds for exactly the new accounts.
    return supplierFrom(object);
}

QString supplierStatusLabel(const QString& status) {
    if (status == u"active")
        return u"启用"_s;
    if (status == u"inactive")
        return u"停用"_s;
    // An unknown status is shown as it is; an empty one as "-".
    return status.isEmpty() ? u"-"_s : status;
}

// Keeps ASCII digits, blanks and dashes in their order: "6222-0000 abc" gives "6222-0000 ".
QString accountNumberInput(const QString& typed) {
    QString kept;
    for (const QChar c : typed) {
        if ((c >= u'0' && c <= u'9') || c == u' ' || c == u'-')
            kept.append(c);
    }
    return kept;
}

// "6222 0000-1234" gives "622200001234".
QString accountNumberDigits(const QString& typed) {
    QString digits;
    for (const QChar c : typed) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

void addAccount(QList<BankAccount>& accounts) {
    BankAccount account;
    // Named after the new count, "账户1", "账户2"…; only an account added to an empty list becomes the
    // default.
    account.alias = u"账户%1"_s.arg(accounts.size() + 1);
    account.isDefault = accounts.isEmpty();
    accounts.append(account);
}

void removeAccount(QList<BankAccount>& accounts, qsizetype index) {
    // An index out of range changes nothing.
    if (index < 0 || index >= accounts.size())
        return;
    const bool wasDefault = accounts.at(index).isDefault;
    accounts.removeAt(index);
    // Removing the default makes the first remaining account the default; removing another leaves
    // the flags as they are.
    if (wasDefault && !accounts.isEmpty())
        makeDefault(accounts, 0);
}

void makeDefault(QList<BankAccount>& accounts, qsizetype index) {
    // Leaves exactly one default for an index in range; an index out of range clears every flag.
    for (qsizetype i = 0; i < accounts.size(); ++i)
        accounts[i].isDefault = i == index;
}

std::optional<QString> checkSupplier(const SupplierForm& form, bool accountsEnabled,
                                     SupplierRights rights) {
    // The first failed check wins, so the order of these tests decides which message the user
    // sees.
    if (form.name.trimmed().isEmpty())
        return u"请输入商品供应商名称"_s;
    if (!form.accounts.isEmpty()) {
        qsizetype defaults = 0;
        for (const BankAccount& account : form.accounts)
            defaults += account.isDefault ? 1 : 0;
        // With any accounts exactly one must be the default; none or two are refused alike.
        if (defaults != 1)
            return u"请为商品供应商指定一个默认收款账户"_s;
        QSet<QString> numbers;
        for (const BankAccount& account : form.accounts) {
            // Alias, holder and bank are required of every account, saved ones included; the
            // number checks below apply to new accounts only.
            if (account.alias.trimmed().isEmpty() || account.holder.trimmed().isEmpty() ||
                account.bank.trimmed().isEmpty())
                return u"请完整填写收款账户的别名、开户名称和开户行"_s;
            if (!account.isNew())
                continue;
            // "1234-5678" has 8 digits and keeps all 9 characters, so it passes; "1234 567a" loses
            // a character and is refused.
            const QString digits = accountNumberDigits(account.newNumber);
            // Anything but digits, blanks and dashes makes the number invalid.
            if (digits.size() < 8 || digits.size() > 32 ||
                accountNumberInput(account.newNumber).size() != account.newNumber.size())
                return u"银行账号需为 8–32 位数字"_s;
            // Repeats are compared on digits, so "1234-5678" and "12345678" clash; saved accounts'
            // numbers are not compared.
            if (numbers.contains(digits))
                return u"同一商品供应商不能重复填写银行账号"_s;
            numbers.insert(digits);
        }
        // Reached only with accounts present and all of them valid.
        if (!accountsEnabled)
            return u"当前环境未启用商品供应商收款账户"_s;
    }
    // Editing needs the update right, creating the create right.
    if (!form.supplierId.isEmpty() && !rights.mayUpdate)
        return u"暂无编辑商品供应商权限"_s;
    if (form.supplierId.isEmpty() && !rights.mayCreate)
        return u"暂无新增商品供应商权限"_s;
    return std::nullopt;
}

QJsonObject supplierBody(const SupplierForm& form) {
    return {{u"name"_s, form.name.trimmed()},
            {u"contact_name"_s, form.contactName.trimmed()},
            {u"contact_phone"_s, form.contactPhone.trimmed()},
            {u"address"_s, form.address.trimmed()},
            {u"remark"_s, form.remark.trimmed()},
            {u"status"_s, form.status.isEmpty() ? u"active"_s : form.status}};
}

QJsonObject newAccountBody(const BankAccount& account) {
    return {{u"account_alias"_s, account.alias.trimmed()},
            {u"account_type"_s, account.type},
            {u"account_holder"_s, account.holder.trimmed()},
            {u"bank_name"_s, account.bank.trimmed()},
            {u"bank_branch"_s, account.branch.trimmed()},
            {u"account_no"_s, accountNumberDigits(account.newNumber)},
            {u"is_default"_s, account.isDefault},
            {u"remark"_s, account.remark.trimmed()}};
}

// Carries neither number, default flag nor status: the default goes through `set-default` and
// removal through `disable`.
QJsonObject accountUpdateBody(const BankAccount& account) {
    return {
        {u"account_alias"_s, account.alias.trimmed()},   {u"account_type"_s, account.type},
        {u"account_holder"_s, account.holder.trimmed()}, {u"bank_name"_s, account.bank.trimmed()},
        {u"bank_branch"_s, account.branch.trimmed()},    {u"remark"_s, account.remark.trimmed()},
        {u"version"_s, double(account.version)}};
}

// Unwraps the answer like the goods pages do; a failed request is not caught here.
QCoro::Task<QList<BankAccount>> loadAccounts(core::ApiClient& api, QString supplierId) {
    QString path = accountsPath(supplierId);
    const QJsonValue answer = co_await api.json(std::move(path));
    const QJsonArray rows =
        json::toArray(answer.isArray() ? answer : answer.toObject().value(u"data"));
    QList<BankAccount> accounts;
    for (const QJsonValue& row : rows)
        accounts.append(accountFrom(row.toObject()));
    co_return accounts;
}

QCoro::Task<QString> saveSupplier(core::ApiClient& api, SupplierForm form, bool accountsEnabled) {
    if (form.supplierId.isEmpty()) {
        QJsonObject body = supplierBody(form);
        // A new supplier gets its accounts in the same POST, and only when accounts are enabled;
        // otherwise they are not sent.
        if (accountsEnabled && !form.accounts.isEmpty()) {
            QJsonArray accounts;
            for (const BankAccount& account : form.accounts)
                accounts.append(newAccountBody(account));
            body.insert(u"bank_accounts"_s, accounts);
        }
        core::RequestOptions options = send("POST", body);
        co_await api.json(u"goods-suppliers"_s, std::move(options));
        co_return u"商品供应商添加成功"_s;
    }
    const QString id = form.supplierId;
    {
        QString path = core::apiPath({u"goods-suppliers", id});
        core::RequestOptions options = send("PUT", supplierBody(form));
        co_await api.json(std::move(path), std::move(options));
    }
    // With accounts off only the supplier's own fields are saved.
    if (!accountsEnabled)
        co_return u"商品供应商更新成功"_s;
    // The saved accounts are read before any account is written, to find those the form dropped.
    const QList<BankAccount> saved = co_await loadAccounts(api, id);
    QSet<QString> kept;
    for (const BankAccount& account : form.accounts) {
        if (!account.isNew())
            kept.insert(account.accountId);
    }
    for (const BankAccount& account : saved) {
        // Only active accounts missing from the form are disabled: saved A and B with A kept in
        // the form posts `…/B/disable`; one already inactive is left alone.
        if (!kept.contains(account.accountId) && account.status == u"active") {
            QString path = accountPath(id, account.accountId, u"disable");
            core::RequestOptions options = send("POST");
            co_await api.json(std::move(path), std::move(options));
        }
    }
    QString defaultId;
    for (const BankAccount& account : form.accounts) {
        if (account.isNew()) {
            QString path = accountsPath(id);
            core::RequestOptions options = send("POST", newAccountBody(account));
            const QJsonValue created = co_await api.json(std::move(path), std::move(options));
            // The new default's id comes from the create answer; if the answer gives none, no
            // set-default is posted.
            if (account.isDefault)
                defaultId = accountFrom(created.toObject()).accountId;
        } else {
            QString path = accountPath(id, account.accountId);
            core::RequestOptions options = send("PUT", accountUpdateBody(account));
            co_await api.json(std::move(path), std::move(options));
            if (account.isDefault)
                defaultId = account.accountId;
        }
    }
    QString savedDefault;
    // Reread after all writes; if several are flagged, the last default listed counts.
    const QList<BankAccount> after = co_await loadAccounts(api, id);
    for (const BankAccount& account : after) {
        if (account.isDefault)
            savedDefault = account.accountId;
    }
    // Posted only when the service's default differs, for example when a saved account was made
    // default in the form.
    if (!defaultId.isEmpty() && defaultId != savedDefault) {
        QString path = accountPath(id, defaultId, u"set-default");
        core::RequestOptions options = send("POST");
        co_await api.json(std::move(path), std::move(options));
    }
    co_return u"商品供应商更新成功"_s;
}

QList<BankAccount> adoptSavedAccounts(const QList<BankAccount>& formAccounts,
                                      const QList<BankAccount>& saved) {
    // Works on a copy; the form list is not changed.
    QList<BankAccount> result = formAccounts;
    // Seeded with ids already in the form, so no saved account is taken twice.
    QSet<QString> taken;
    for (const BankAccount& account : formAccounts) {
        if (!account.isNew())
            taken.insert(account.accountId);
    }
    for (BankAccount& account : result) {
        if (!account.isNew())
            continue;
        // "6222 0000 1234" gives "1234", which "****1234" ends with.
        const QString last4 = accountNumberDigits(account.newNumber).right(4);
        for (const BankAccount& candidate : saved) {
            if (taken.contains(candidate.accountId) || candidate.status != u"active")
                continue;
            if (candidate.alias == account.alias.trimmed() &&
                candidate.holder == account.holder.trimmed() &&
                candidate.bank == account.bank.trimmed() &&
                candidate.maskedNumber.endsWith(last4)) {
                // The saved record replaces the new account, but the default flag stays the
                // form's.
                const bool isDefault = account.isDefault;
                account = candidate;
                account.isDefault = isDefault;
                taken.insert(candidate.accountId);
                break;
            }
        }
    }
    return result;
}

bool meansAccountsDisabled(const QString& message) {
    // Judged by substrings of the error message.
    return message.contains(u"商品供应商收款账户功能尚未启用") || message.contains(u"服务不可用");
}

}  // namespace xianyue::goods
