/*
 * Converts supplier and bank-account records between the service's JSON and the GroundAgent and
 * BankAccount structs, builds the request bodies for create and update, supplies display labels
 * and checks a form before a save. readGroundAgent normalises each field to a known code with a
 * fallback and keeps the received record in `raw`. supplierBody then sends the edited fields and,
 * for an existing supplier, echoes the other fields back from `raw`. toJson and
 * groundAgentFromJson carry a supplier through a JSON object, including its account-loading state.
 * checkGroundAgent returns the message of the first rule that fails.
 */
#include "client/tours/ground_agents/ground_agent_record.h"

#include "client/core/common/json_read.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace xianyue::tours::ground_agents {
namespace {

namespace json = core::json;

// Text fields the form does not edit. For an existing supplier, supplierBody copies them from
// `raw` rather than from the normalised members. The numeric default_fee and rating are handled in
// a separate loop.
const QStringList kKeptTexts = {u"region"_s,       u"cooperation_type"_s, u"contract_start"_s,
                                u"contract_end"_s, u"settlement_cycle"_s, u"remark"_s};

// Every reader below goes through this helper, so surrounding blanks are stripped from each text
// field.
QString trimmed(const QJsonObject& object, QStringView key) {
    return json::firstText(object, {key}).trimmed();
}

}  // namespace

QString BankAccount::maskedText() const {
    return maskedNo.isEmpty() ? u"已加密保存"_s : maskedNo;
}

// The number passes through accountDigits, so "6222 0200-1234 5678" is sent as "6222020012345678".
QJsonObject BankAccount::newAccountBody() const {
    return {{u"account_alias"_s, alias.trimmed()},
            {u"account_type"_s, type},
            {u"account_holder"_s, holder.trimmed()},
            {u"bank_name"_s, bankName.trimmed()},
            {u"bank_branch"_s, branch.trimmed()},
            {u"account_no"_s, accountDigits(accountNo)},
            {u"is_default"_s, isDefault},
            {u"remark"_s, remark.trimmed()}};
}

// Neither is_default nor the number is sent here. syncBankAccounts changes the default with a
// separate set-default call, and `version` goes back as it was read.
QJsonObject BankAccount::updateBody() const {
    return {{u"account_alias"_s, alias.trimmed()},
            {u"account_type"_s, type},
            {u"account_holder"_s, holder.trimmed()},
            {u"bank_name"_s, bankName.trimmed()},
            {u"bank_branch"_s, branch.trimmed()},
            {u"remark"_s, remark.trimmed()},
            {u"version"_s, version}};
}

QJsonObject GroundAgent::supplierBody() const {
    QJsonObject body{{u"name"_s, name.trimmed()},
                     {u"supplier_type"_s, supplierType.trimmed()},
                     {u"contact_person"_s, contactPerson.trimmed()},
                     {u"contact_phone"_s, contactPhone.trimmed()},
                     {u"contract_no"_s, contractNo.trimmed()},
                     {u"status"_s, status}};
    // A new supplier has no received record, so every term comes from the form, with texts
    // trimmed.
    if (isNew()) {
        body.insert(u"region"_s, region.trimmed());
        body.insert(u"cooperation_type"_s, cooperationType);
        body.insert(u"contract_start"_s, contractStart.trimmed());
        body.insert(u"contract_end"_s, contractEnd.trimmed());
        body.insert(u"settlement_cycle"_s, settlementCycle);
        body.insert(u"default_fee"_s, defaultFee);
        body.insert(u"rating"_s, rating);
        body.insert(u"remark"_s, remark.trimmed());
        return body;
    }
    // An existing supplier: what the form does not edit goes back as received, so a missing
    // cooperation type is not turned into the displayed "独家合作".
    for (const QString& key : kKeptTexts) {
        // Only keys present in `raw` are sent. A string is trimmed; any other JSON value, such as
        // null or a number, passes unchanged.
        if (raw.contains(key))
            body.insert(key, raw.value(key).isString() ? raw.value(key).toString().trimmed()
                                                       : raw.value(key));
    }
    // These are taken from `raw`, not from defaultFee and rating. Those members default to 0, so a
    // value the service never gave would otherwise be sent as 0.
    for (const QString& key : {u"default_fee"_s, u"rating"_s}) {
        if (raw.contains(key))
            body.insert(key, raw.value(key));
    }
    return body;
}

// Starting from `raw` keeps fields this struct does not model. The received copy is also nested
// under "raw" at the end, so groundAgentFromJson can tell received values from edited ones.
QJsonObject GroundAgent::toJson() const {
    QJsonObject object = raw;
    object.insert(u"agent_id"_s, agentId);
    object.insert(u"name"_s, name);
    object.insert(u"supplier_type"_s, supplierType);
    object.insert(u"contact_person"_s, contactPerson);
    object.insert(u"contact_phone"_s, contactPhone);
    object.insert(u"contract_no"_s, contractNo);
    object.insert(u"status"_s, status);
    // For an existing supplier the terms keep raw's values. The normalised members, such as the
    // "exclusive" fallback, are not written over them.
    if (isNew()) {
        // A new supplier has no record yet: its starting terms travel with it.
        object.insert(u"region"_s, region);
        object.insert(u"cooperation_type"_s, cooperationType);
        object.insert(u"contract_start"_s, contractStart);
        object.insert(u"contract_end"_s, contractEnd);
        object.insert(u"settlement_cycle"_s, settlementCycle);
        object.insert(u"default_fee"_s, defaultFee);
        object.insert(u"rating"_s, rating);
        object.insert(u"remark"_s, remark);
    }
    QJsonArray list;
    for (const BankAccount& account : accounts) {
        QJsonObject item{
            {u"account_alias"_s, account.alias},   {u"account_type"_s, account.type},
            {u"account_holder"_s, account.holder}, {u"bank_name"_s, account.bankName},
            {u"bank_branch"_s, account.branch},    {u"masked_account_no"_s, account.maskedNo},
            {u"is_default"_s, account.isDefault},  {u"status"_s, account.status},
            {u"remark"_s, account.remark},         {u"version"_s, account.version}};
        // A saved account carries its id, and a new one carries its full number. readBankAccount
        // reads account_no only when there is no id, so the same split comes back.
        if (account.isSaved())
            item.insert(u"account_id"_s, account.accountId);
        else
            item.insert(u"account_no"_s, account.accountNo);
        list.append(item);
    }
    object.insert(u"bank_accounts"_s, list);
    // The loading state is not part of a service record. groundAgentFromJson skips these keys when
    // rebuilding the record and reads them back separately.
    object.insert(u"accounts_loaded"_s, accountsLoaded);
    object.insert(u"loaded_account_ids"_s, QJsonArray::fromStringList(loadedAccountIds));
    object.insert(u"raw"_s, raw);
    return object;
}

BankAccount readBankAccount(const QJsonObject& record) {
    BankAccount account;
    account.accountId = trimmed(record, u"account_id");
    account.alias = trimmed(record, u"account_alias");
    // Any type other than "personal", including a missing one, becomes "corporate".
    account.type = trimmed(record, u"account_type") == u"personal" ? u"personal"_s : u"corporate"_s;
    account.holder = trimmed(record, u"account_holder");
    account.bankName = trimmed(record, u"bank_name");
    account.branch = trimmed(record, u"bank_branch");
    // A saved account never takes a number from the record; only the masked number is kept.
    if (!account.isSaved())
        account.accountNo = trimmed(record, u"account_no");
    account.maskedNo = trimmed(record, u"masked_account_no");
    account.isDefault = json::toFlag(record.value(u"is_default"_s)).value_or(false);
    // The status is compared in lower case, so "INACTIVE" becomes "inactive". Any other value, or
    // none, becomes "active".
    account.status =
        trimmed(record, u"status").toLower() == u"inactive" ? u"inactive"_s : u"active"_s;
    account.remark = trimmed(record, u"remark");
    account.version = json::firstNumber(record, {u"version"}).value_or(0);
    return account;
}

GroundAgent readGroundAgent(const QJsonObject& record) {
    GroundAgent agent;
    agent.raw = record;
    agent.agentId = json::firstText(record, {u"agent_id", u"id"}).trimmed();
    agent.name = trimmed(record, u"name");
    agent.supplierType = trimmed(record, u"supplier_type");
    // The type falls back to "ground_agent" only when the key is absent. A present but blank type
    // stays empty, which checkGroundAgent rejects with "请选择供应商类型".
    if (agent.supplierType.isEmpty() && !record.contains(u"supplier_type"_s))
        agent.supplierType = u"ground_agent"_s;
    agent.contactPerson = trimmed(record, u"contact_person");
    agent.contactPhone = trimmed(record, u"contact_phone");
    agent.region = trimmed(record, u"region");
    // Anything but "non-exclusive", including a missing value, reads as "exclusive". This is why
    // supplierBody echoes `raw` for existing suppliers.
    agent.cooperationType = trimmed(record, u"cooperation_type") == u"non-exclusive"
                                ? u"non-exclusive"_s
                                : u"exclusive"_s;
    agent.contractNo = trimmed(record, u"contract_no");
    agent.contractStart = trimmed(record, u"contract_start");
    agent.contractEnd = trimmed(record, u"contract_end");
    static const QSet<QString> cycles{u"prepaid"_s, u"after_trip"_s, u"monthly"_s, u"quarterly"_s};
    const QString cycle = trimmed(record, u"settlement_cycle");
    // An unknown or missing cycle becomes "after_trip", the same fallback that
    // settlementCycleLabel shows.
    agent.settlementCycle = cycles.contains(cycle) ? cycle : u"after_trip"_s;
    agent.defaultFee = json::firstNumber(record, {u"default_fee"}).value_or(0);
    agent.rating = json::firstNumber(record, {u"rating"}).value_or(0);
    agent.status =
        trimmed(record, u"status").toLower() == u"inactive" ? u"inactive"_s : u"active"_s;
    agent.remark = trimmed(record, u"remark");
    for (const QJsonValue& value : record.value(u"bank_accounts"_s).toArray())
        agent.accounts.append(readBankAccount(value.toObject()));
    // Accounts live in `accounts`, so the list is dropped from `raw`. Otherwise the copy echoed by
    // toJson and supplierBody would carry an account list that is stale.
    agent.raw.remove(u"bank_accounts"_s);
    return agent;
}

// Lays toJson's top-level fields over the nested received record and skips the three bookkeeping
// keys. It then parses the result like a service record, which also reads the bank_accounts that
// toJson wrote.
GroundAgent groundAgentFromJson(const QJsonObject& object) {
    QJsonObject record = object.value(u"raw"_s).toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != u"raw" && it.key() != u"accounts_loaded" &&
            it.key() != u"loaded_account_ids")
            record.insert(it.key(), it.value());
    }
    GroundAgent agent = readGroundAgent(record);
    // `raw` is reset to the nested copy so the form's edits, merged into `record` above, are not
    // later echoed as received values.
    agent.raw = object.value(u"raw"_s).toObject();
    agent.accountsLoaded = object.value(u"accounts_loaded"_s).toBool();
    agent.loadedAccountIds = json::toTextList(object.value(u"loaded_account_ids"_s));
    return agent;
}

QStringList supplierTypeCodes() {
    return {u"ground_agent"_s, u"hotel"_s, u"restaurant"_s, u"scenic"_s,
            u"transport"_s,    u"guide"_s, u"other"_s};
}

QString supplierTypeLabel(const QString& type) {
    static const QHash<QString, QString> labels{
        {u"ground_agent"_s, u"地接社"_s}, {u"hotel"_s, u"酒店"_s},     {u"restaurant"_s, u"餐饮"_s},
        {u"scenic"_s, u"景区"_s},         {u"transport"_s, u"交通"_s}, {u"guide"_s, u"导游"_s},
        {u"other"_s, u"其他"_s}};
    // Empty shows "-"; an unknown code shows itself, so "cruise" stays "cruise".
    if (type.isEmpty())
        return u"-"_s;
    return labels.value(type, type);
}

QString cooperationLabel(const QString& type) {
    return type == u"non-exclusive" ? u"非独家合作"_s : u"独家合作"_s;
}

QString settlementCycleLabel(const QString& cycle) {
    static const QHash<QString, QString> labels{{u"prepaid"_s, u"预付"_s},
                                                {u"after_trip"_s, u"团后结算"_s},
                                                {u"monthly"_s, u"月结"_s},
                                                {u"quarterly"_s, u"季结"_s}};
    // Unknown cycles show "团后结算", matching readGroundAgent's fallback to "after_trip".
    return labels.value(cycle, u"团后结算"_s);
}

QString agentStatusLabel(const QString& status) {
    return status == u"inactive" ? u"非活跃"_s : u"活跃"_s;
}

QString agentStatusTone(const QString& status) {
    return status == u"inactive" ? u"info"_s : u"success"_s;
}

QString accountTypeLabel(const QString& type) {
    return type == u"personal" ? u"个人账户"_s : u"对公账户"_s;
}

// Exactly 0 means no rating. Otherwise one decimal is shown, so 4 shows "4.0".
QString ratingText(double rating) {
    return rating == 0 ? u"-"_s : QString::number(rating, 'f', 1);
}

// A missing side shows "-": a contract with only a start S shows "S 至 -".
QString contractPeriod(const GroundAgent& agent) {
    if (agent.contractStart.isEmpty() && agent.contractEnd.isEmpty())
        return u"-"_s;
    const auto part = [](const QString& text) { return text.isEmpty() ? u"-"_s : text; };
    return part(agent.contractStart) + u" 至 "_s + part(agent.contractEnd);
}

QString accountDigits(const QString& number) {
    QString digits = number;
    // Only whitespace and dashes are removed. Any other character stays, and checkGroundAgent's
    // digit pattern then rejects the number.
    digits.remove(QRegularExpression(u"[\\s-]"_s));
    return digits;
}

std::optional<QString> checkGroundAgent(const GroundAgent& agent, bool inPage) {
    if (agent.name.trimmed().isEmpty())
        return u"请输入供应商名称"_s;
    if (agent.supplierType.trimmed().isEmpty())
        return u"请选择供应商类型"_s;
    if (agent.contactPerson.trimmed().isEmpty())
        return u"请输入联系人姓名"_s;
    if (agent.contactPhone.trimmed().isEmpty())
        return u"请输入联系电话"_s;
    // After trimming, the phone must be 7 to 20 digits only. Spaces, dashes or a leading "+" fail.
    static const QRegularExpression phone(u"^\\d{7,20}$"_s);
    if (!phone.match(agent.contactPhone.trimmed()).hasMatch())
        return u"请输入正确的联系电话"_s;
    if (inPage && agent.status != u"active" && agent.status != u"inactive")
        return u"请选择状态"_s;
    // The count of defaults is checked before any per-account rule, so two defaults report that
    // error even if an account is incomplete.
    int defaults = 0;
    for (const BankAccount& account : agent.accounts)
        defaults += account.isDefault ? 1 : 0;
    if (defaults > 1)
        return u"只能指定一个默认收款账户"_s;
    static const QRegularExpression digits(u"^\\d{8,32}$"_s);
    QSet<QString> newNumbers;
    for (const BankAccount& account : agent.accounts) {
        if (account.alias.trimmed().isEmpty() || account.holder.trimmed().isEmpty() ||
            account.bankName.trimmed().isEmpty())
            return u"请完整填写收款账户信息"_s;
        if (account.type != u"corporate" && account.type != u"personal")
            return u"请选择正确的账户类型"_s;
        // Saved accounts hold only a masked number, so the number rules apply to new accounts
        // alone.
        if (account.isSaved())
            continue;
        const QString number = accountDigits(account.accountNo);
        if (number.isEmpty())
            return u"请填写银行账号"_s;
        if (!digits.match(number).hasMatch())
            return u"银行账号须为8到32位数字"_s;
        // New numbers are compared after accountDigits, so "1234 5678" and "1234-5678" collide.
        // Numbers of saved accounts are not compared.
        if (newNumbers.contains(number))
            return u"同一供应商不能重复填写相同银行账号"_s;
        newNumbers.insert(number);
    }
    return std::nullopt;
}

}  // namespace xianyue::tours::ground_agents
