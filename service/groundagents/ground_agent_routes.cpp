/*
 * Manages the supplier register (ground agents, hotels, transport and others) together with each
 * supplier's bank accounts, and seeds demo suppliers. A supplier's accounts are kept as an array
 * inside its own record, so each account change reads the supplier, edits that array and writes
 * the whole record back. The full account number stays in the stored record, while supplierAnswer
 * drops the array and accountAnswer drops the number from replies. Account routes go through
 * accountsOf, which answers 503 while the first enterprise marks the capability as unavailable.
 */
#include "service/groundagents/ground_agent_routes.h"

#include "service/collections/list_query.h"
#include "service/finance/finance_data.h"
#include "service/http/api_error.h"
#include "service/http/router.h"
#include "service/seed/seed_registry.h"
#include "service/service_context.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using finance::groundAgentsCollection;
using finance::number;
using finance::sliceOf;
using finance::text;

// supplierFields copies these as trimmed text, but only when the body contains them, so an update
// leaves absent keys untouched.
const QStringList kSupplierTexts = {
    u"name"_s,         u"supplier_type"_s,    u"contact_person"_s, u"contact_phone"_s,
    u"region"_s,       u"cooperation_type"_s, u"contract_no"_s,    u"contract_start"_s,
    u"contract_end"_s, u"settlement_cycle"_s, u"status"_s,         u"remark"_s};
// newAccount copies all of these, so absent ones become empty text. updateAccount copies only the
// ones present in the body.
const QStringList kAccountTexts = {u"account_alias"_s, u"account_type"_s, u"account_holder"_s,
                                   u"bank_name"_s,     u"bank_branch"_s,  u"remark"_s};

// The enterprise switch that makes the account service answer 503, for the demo and the tests
// of the "accounts unreachable" path.
bool accountsUnavailable(const RecordStore& records) {
    // Only the first enterprise record is read. With no enterprise, value(0) returns an empty
    // object and the accounts count as available.
    const QJsonObject enterprise = records.all(collection_names::enterprises()).value(0);
    return enterprise.value(u"capabilities"_s).toObject().value(u"ground_agent_bank_accounts"_s) ==
           QJsonValue(u"unavailable"_s);
}

QString digitsOnly(QString number) {
    // Removes whitespace and hyphens, so "6217-0000 1234" becomes "621700001234".
    number.remove(QRegularExpression(u"[\\s-]"_s));
    return number;
}

QString masked(const QString& digits) {
    // "1234567890" becomes "1234 **** **** 7890".
    return digits.left(4) + u" **** **** "_s + digits.right(4);
}

// An account as answered: never the full number.
QJsonObject accountAnswer(QJsonObject account) {
    // Fills in defaults for records that lack these fields: the alias falls back to the bank name,
    // the type to corporate, the status to active and the version to 1.
    account.remove(u"account_no"_s);
    if (text(account, u"account_alias"_s).isEmpty())
        account.insert(u"account_alias"_s, text(account, u"bank_name"_s));
    if (text(account, u"account_type"_s).isEmpty())
        account.insert(u"account_type"_s, u"corporate"_s);
    if (text(account, u"status"_s).isEmpty())
        account.insert(u"status"_s, u"active"_s);
    if (!account.contains(u"version"_s))
        account.insert(u"version"_s, 1);
    return account;
}

QJsonObject supplierAnswer(QJsonObject agent) {
    // The embedded accounts are dropped, so accounts are only readable through the account routes
    // and their availability check. agent_id repeats the id.
    agent.remove(u"bank_accounts"_s);
    agent.insert(u"agent_id"_s, text(agent, u"id"_s));
    return agent;
}

QJsonObject findAgent(const RecordStore& records, const QString& id) {
    const auto agent = records.find(groundAgentsCollection(), id);
    if (!agent)
        throw ApiError::notFound(u"供应商不存在或已被删除"_s);
    return *agent;
}

// `into` is empty on create and is the stored record on update, so an update merges into it. The
// name and contact checks run after the merge, which lets an update leave out fields the record
// already has.
QJsonObject supplierFields(const QJsonObject& body, QJsonObject into) {
    for (const QString& key : kSupplierTexts) {
        if (body.contains(key))
            into.insert(key, text(body, key));
    }
    for (const QString& key : {u"default_fee"_s, u"rating"_s}) {
        if (body.contains(key))
            into.insert(key, number(body, key));
    }
    if (text(into, u"name"_s).isEmpty())
        throw ApiError::invalid(u"请输入供应商名称"_s);
    if (text(into, u"contact_person"_s).isEmpty() || text(into, u"contact_phone"_s).isEmpty())
        throw ApiError::invalid(u"请填写联系人和联系电话"_s);
    return into;
}

QJsonObject newAccount(const QJsonObject& body) {
    QJsonObject account;
    for (const QString& key : kAccountTexts)
        account.insert(key, text(body, key));
    // The number is validated after stripping separators, and the stripped digits are what is
    // stored and compared for duplicates.
    const QString digits = digitsOnly(body.value(u"account_no"_s).toString());
    static const QRegularExpression valid(u"^\\d{8,32}$"_s);
    if (!valid.match(digits).hasMatch())
        throw ApiError::invalid(u"银行账号须为8到32位数字"_s);
    if (text(account, u"account_alias"_s).isEmpty() ||
        text(account, u"account_holder"_s).isEmpty() || text(account, u"bank_name"_s).isEmpty())
        throw ApiError::invalid(u"请完整填写收款账户信息"_s);
    account.insert(u"account_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
    account.insert(u"account_no"_s, digits);
    account.insert(u"masked_account_no"_s, masked(digits));
    account.insert(u"is_default"_s, body.value(u"is_default"_s).toBool());
    account.insert(u"status"_s, u"active"_s);
    account.insert(u"version"_s, 1);
    return account;
}

// Adds an account, refusing a number the supplier already has; a default one takes the mark
// from the others.
QJsonArray withAccount(QJsonArray accounts, const QJsonObject& account) {
    // Only accounts that are not inactive are checked for the same number, so a disabled account's
    // number can be added again.
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        QJsonObject other = accounts.at(i).toObject();
        if (text(other, u"account_no"_s) == text(account, u"account_no"_s) &&
            text(other, u"status"_s) != u"inactive")
            throw ApiError::conflict(u"同一供应商不能重复填写相同银行账号"_s);
        // When the new account is the default, each existing account loses its mark. The array is
        // a copy, so a later conflict leaves the caller's array unchanged.
        if (account.value(u"is_default"_s).toBool()) {
            other.insert(u"is_default"_s, false);
            accounts.replace(i, other);
        }
    }
    accounts.append(account);
    return accounts;
}

// Filtering is done in memory. Any status other than "inactive", including a missing one, counts
// as active. The keyword is a case-insensitive substring match over name, contact person, phone
// and region.
ApiResponse listAgents(ServiceContext& ctx, const ApiRequest& request) {
    const Paging paging = readPaging(request);
    const QString keyword = request.queryValue(u"keyword"_s).trimmed().toLower();
    const QString status = request.queryValue(u"status"_s);
    const QString type = request.queryValue(u"supplier_type"_s);
    QList<QJsonObject> rows;
    for (const QJsonObject& agent : ctx.records().all(groundAgentsCollection())) {
        const QString agentStatus =
            text(agent, u"status"_s) == u"inactive" ? u"inactive"_s : u"active"_s;
        if (!status.isEmpty() && status != agentStatus)
            continue;
        if (!type.isEmpty() && text(agent, u"supplier_type"_s) != type)
            continue;
        const QString haystack =
            QStringList{text(agent, u"name"_s), text(agent, u"contact_person"_s),
                        text(agent, u"contact_phone"_s), text(agent, u"region"_s)}
                .join(u' ')
                .toLower();
        if (!keyword.isEmpty() && !haystack.contains(keyword))
            continue;
        rows.append(supplierAnswer(agent));
    }
    // Sorts by created_at text in descending order. The sort is stable, so rows with equal or
    // missing values keep their store order.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return text(a, u"created_at"_s) > text(b, u"created_at"_s);
    });
    return ApiResponse::page(sliceOf(rows, paging.page, paging.perPage));
}

ApiResponse getAgent(ServiceContext& ctx, const ApiRequest& request) {
    return ApiResponse::ok(supplierAnswer(findAgent(ctx.records(), request.param(u"id"_s))));
}

ApiResponse createAgent(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    QJsonObject agent = supplierFields(body, {});
    QJsonArray accounts;
    const QJsonArray given = body.value(u"bank_accounts"_s).toArray();
    // Creating with accounts needs the account permission as well as the create permission on the
    // route.
    if (!given.isEmpty() && !request.signedIn().holdsAny({u"ground_agent.bank_account.manage"_s}))
        throw ApiError::forbidden(u"当前账号暂无维护收款账户权限"_s);
    // Each account goes through withAccount, so the same number twice in one body is a conflict,
    // and a later default takes the mark from earlier ones.
    for (const QJsonValue& value : given)
        accounts = withAccount(accounts, newAccount(value.toObject()));
    agent.insert(u"bank_accounts"_s, accounts);
    const QJsonObject stored = ctx.records().insert(groundAgentsCollection(), agent);
    return ApiResponse::ok(supplierAnswer(stored), 201);
}

ApiResponse updateAgent(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    // The embedded accounts survive an update because supplierFields only touches the listed keys.
    const QJsonObject agent = supplierFields(request.jsonObject(), findAgent(ctx.records(), id));
    return ApiResponse::ok(
        supplierAnswer(ctx.records().update(groundAgentsCollection(), id, agent)));
}

ApiResponse deleteAgent(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    // Checking first gives a 404 for an unknown id before any removal is tried.
    findAgent(ctx.records(), id);
    ctx.records().remove(groundAgentsCollection(), id);
    return ApiResponse::ok(QJsonValue());
}

QJsonArray accountsOf(ServiceContext& ctx, const QJsonObject& agent) {
    // Every account route comes here before changing anything, so while accounts are unavailable
    // nothing is written.
    if (accountsUnavailable(ctx.records()))
        throw ApiError(503, u"收款账户服务暂不可用，请稍后重试"_s);
    return agent.value(u"bank_accounts"_s).toArray();
}

ApiResponse listAccounts(ServiceContext& ctx, const ApiRequest& request) {
    QJsonArray answer;
    for (const QJsonValue& value :
         accountsOf(ctx, findAgent(ctx.records(), request.param(u"id"_s))))
        answer.append(accountAnswer(value.toObject()));
    return ApiResponse::ok(answer);
}

ApiResponse addAccount(ServiceContext& ctx, const ApiRequest& request) {
    const QString id = request.param(u"id"_s);
    QJsonObject agent = findAgent(ctx.records(), id);
    const QJsonObject account = newAccount(request.jsonObject());
    // The new account is added through accountsOf, so the availability check runs before the
    // supplier is stored again.
    agent.insert(u"bank_accounts"_s, withAccount(accountsOf(ctx, agent), account));
    ctx.records().update(groundAgentsCollection(), id, agent);
    return ApiResponse::ok(accountAnswer(account), 201);
}

// Runs `change` on one account of the supplier and stores the supplier.
template <typename Change>
ApiResponse changeAccount(ServiceContext& ctx, const ApiRequest& request, Change change) {
    const QString id = request.param(u"id"_s);
    const QString accountId = request.param(u"account_id"_s);
    QJsonObject agent = findAgent(ctx.records(), id);
    QJsonArray accounts = accountsOf(ctx, agent);
    // The search keeps the last account that matches the id. `change` can throw to abort the
    // request before the supplier is written back.
    qsizetype index = -1;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (text(accounts.at(i).toObject(), u"account_id"_s) == accountId)
            index = i;
    }
    if (index < 0)
        throw ApiError::notFound(u"收款账户不存在"_s);
    change(accounts, index);
    agent.insert(u"bank_accounts"_s, accounts);
    ctx.records().update(groundAgentsCollection(), id, agent);
    return ApiResponse::ok(accountAnswer(accounts.at(index).toObject()));
}

ApiResponse updateAccount(ServiceContext& ctx, const ApiRequest& request) {
    const QJsonObject body = request.jsonObject();
    return changeAccount(ctx, request, [&body](QJsonArray& accounts, qsizetype index) {
        // Starts from accountAnswer so that defaults for missing fields are written back, then
        // restores the number that accountAnswer removed.
        QJsonObject account = accountAnswer(accounts.at(index).toObject());
        account.insert(u"account_no"_s, accounts.at(index).toObject().value(u"account_no"_s));
        // The version is compared only when the body sends one. Each update raises it by one, so a
        // client still holding version 1 gets a conflict after the first change.
        if (body.contains(u"version"_s) &&
            number(body, u"version"_s) != number(account, u"version"_s))
            throw ApiError::conflict(u"收款账户已被他人修改，请刷新后重试"_s);
        for (const QString& key : kAccountTexts) {
            if (body.contains(key))
                account.insert(key, text(body, key));
        }
        account.insert(u"version"_s, number(account, u"version"_s) + 1);
        accounts.replace(index, account);
    });
}

ApiResponse setDefaultAccount(ServiceContext& ctx, const ApiRequest& request) {
    return changeAccount(ctx, request, [](QJsonArray& accounts, qsizetype index) {
        if (text(accounts.at(index).toObject(), u"status"_s) == u"inactive")
            throw ApiError::conflict(u"已停用的收款账户不能设为默认"_s);
        // Every account is rewritten so that exactly one, the chosen one, carries the default
        // mark.
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            QJsonObject account = accounts.at(i).toObject();
            account.insert(u"is_default"_s, i == index);
            accounts.replace(i, account);
        }
    });
}

ApiResponse disableAccount(ServiceContext& ctx, const ApiRequest& request) {
    return changeAccount(ctx, request, [](QJsonArray& accounts, qsizetype index) {
        QJsonObject account = accounts.at(index).toObject();
        // Disabling also removes the default mark, and no other account is made default in its
        // place.
        account.insert(u"status"_s, u"inactive"_s);
        account.insert(u"is_default"_s, false);
        accounts.replace(index, account);
    });
}

// --- demo data

struct DemoSupplier {
    QString name;
    QString type;
    QString region;
};

// Fills the register up to forty suppliers, continuing from however many already exist. Ids come
// from stableId on the index, so the same index always gives the same id.
void seedSuppliers(SeedContext& seed) {
    const QList<DemoSupplier> kinds = {{u"地接社"_s, u"ground_agent"_s, u"云南省昆明市"_s},
                                       {u"酒店"_s, u"hotel"_s, u"浙江省杭州市"_s},
                                       {u"餐饮"_s, u"restaurant"_s, u"四川省成都市"_s},
                                       {u"景区"_s, u"scenic"_s, u"广西桂林市"_s},
                                       {u"客运"_s, u"transport"_s, u"海南省三亚市"_s},
                                       {u"导游服务"_s, u"guide"_s, u"陕西省西安市"_s},
                                       {u"综合服务"_s, u"other"_s, u"福建省厦门市"_s}};
    const QStringList cycles = {u"after_trip"_s, u"monthly"_s, u"prepaid"_s, u"quarterly"_s};
    const QStringList people = {u"林知远"_s, u"苏晚晴"_s, u"周以宁"_s, u"韩子墨"_s, u"陆清和"_s};
    const QStringList banks = {u"中国银行"_s, u"工商银行"_s, u"建设银行"_s, u"招商银行"_s};
    // The finance seed already put three ground agents in; the register holds forty in all.
    const int existing = int(seed.records.count(groundAgentsCollection()));
    for (int i = existing; i < 40; ++i) {
        const DemoSupplier& kind = kinds.at(i % kinds.size());
        const QString name = u"%1%2号%3"_s.arg(kind.region.left(2)).arg(i + 1).arg(kind.name);
        QJsonArray accounts;
        // Every fifth supplier (i % 5 == 4) gets no account, multiples of three get one, and the
        // rest get two. So i=4 has 0, i=3 has 1 and i=5 has 2.
        const int count = i % 5 == 4 ? 0 : (i % 3 == 0 ? 1 : 2);
        for (int b = 0; b < count; ++b) {
            // Sixteen digits: the prefix, then the supplier index and the account index, each
            // padded to four. i=7 and b=1 give "6217000000070001".
            const QString digits =
                u"62170000%1%2"_s.arg(i, 4, 10, QChar(u'0')).arg(b, 4, 10, QChar(u'0'));
            accounts.append(QJsonObject{
                {u"account_id"_s, SeedContext::stableId(u"supplier-account:%1:%2"_s.arg(i).arg(b))},
                {u"account_alias"_s, b == 0 ? u"结算主账户"_s : u"备用账户"_s},
                {u"account_type"_s, b == 0 ? u"corporate"_s : u"personal"_s},
                {u"account_holder"_s, b == 0 ? name : people.at(i % people.size())},
                {u"bank_name"_s, banks.at((i + b) % banks.size())},
                {u"bank_branch"_s, kind.region.left(2) + u"分行"_s},
                {u"account_no"_s, digits},
                {u"masked_account_no"_s, masked(digits)},
                {u"is_default"_s, b == 0},
                {u"status"_s, u"active"_s},
                {u"version"_s, 1}});
        }
        seed.records.insert(
            groundAgentsCollection(),
            {{u"id"_s, SeedContext::stableId(u"supplier:"_s + QString::number(i))},
             {u"name"_s, name},
             {u"supplier_type"_s, kind.type},
             {u"contact_person"_s, people.at(i % people.size())},
             {u"contact_phone"_s, u"138%1"_s.arg(10000000 + i * 7919)},
             {u"region"_s, kind.region},
             {u"cooperation_type"_s, i % 4 == 0 ? u"exclusive"_s : u"non-exclusive"_s},
             {u"contract_no"_s, u"HT-2026-%1"_s.arg(i + 1, 3, 10, QChar(u'0'))},
             {u"contract_start"_s, u"2026-01-01"_s},
             {u"contract_end"_s, i % 6 == 0 ? QString() : u"2026-12-31"_s},
             {u"settlement_cycle"_s, cycles.at(i % cycles.size())},
             {u"default_fee"_s, 200 + 50 * (i % 8)},
             {u"rating"_s, 3.5 + (i % 4) * 0.5},
             {u"status"_s, i % 9 == 8 ? u"inactive"_s : u"active"_s},
             {u"remark"_s, QString()},
             {u"bank_accounts"_s, accounts}});
    }
}

}  // namespace

void registerGroundAgentRoutes(ServiceContext& ctx) {
    Router& router = ctx.router();
    const auto add = [&ctx, &router](HttpMethod method, const QString& path, Endpoint endpoint,
                                     const QStringList& permissions) {
        // Routes register only the permissions list; an empty list is used for the list and
        // account-list routes.
        router.add(method, path, bindEndpoint(ctx, endpoint), {.anyPermission = permissions});
    };
    // The list and the accounts are read by the payment and cost forms too: signing in is enough.
    const QString agent = u"ground-agents/{id}"_s;
    const QString account = agent + u"/bank-accounts/{account_id}"_s;
    // Viewing a single supplier is also open to anyone who may update or delete suppliers.
    const QStringList readers = {u"ground_agent.view"_s, u"ground_agent.update"_s,
                                 u"ground_agent.delete"_s};
    const QStringList managers = {u"ground_agent.bank_account.manage"_s};
    add(HttpMethod::Get, u"ground-agents"_s, listAgents, {});
    add(HttpMethod::Post, u"ground-agents"_s, createAgent, {u"ground_agent.create"_s});
    add(HttpMethod::Get, agent, getAgent, readers);
    add(HttpMethod::Put, agent, updateAgent, {u"ground_agent.update"_s});
    add(HttpMethod::Delete, agent, deleteAgent, {u"ground_agent.delete"_s});
    add(HttpMethod::Get, agent + u"/bank-accounts"_s, listAccounts, {});
    add(HttpMethod::Post, agent + u"/bank-accounts"_s, addAccount, managers);
    add(HttpMethod::Put, account, updateAccount, managers);
    add(HttpMethod::Post, account + u"/set-default"_s, setDefaultAccount, managers);
    add(HttpMethod::Post, account + u"/disable"_s, disableAccount, managers);
}

void addGroundAgentSeeders(SeedRegistry& seeds) {
    seeds.add(u"ground-agent-suppliers"_s, 460, &seedSuppliers);
}

}  // namespace xianyue::service
