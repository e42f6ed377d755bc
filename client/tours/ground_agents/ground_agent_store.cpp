/*
 * Keeps the window's supplier list in step with the service through the ApiClient. load reads
 * every page of "ground-agents". loadDetail reads one supplier and its accounts and upserts it
 * into the list. save either creates a supplier with its accounts in one POST, or updates it and
 * then runs syncBankAccounts, which issues one call per account change. Each coroutine holds the
 * guard beginAction returns and a QPointer to the store, and calls ensureAlive after each await.
 * In the coroutines, items_, total_ and loaded_ change only after the requests they depend on
 * succeed, followed by itemsChanged.
 */
#include "client/tours/ground_agents/ground_agent_store.h"

#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>

namespace xianyue::tours::ground_agents {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Throws with status 0 when the store was destroyed during an await, so the coroutine stops before
// touching any member.
void ensureAlive(const QPointer<GroundAgentStore>& self) {
    if (!self)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

core::RequestOptions withBody(QByteArray method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = std::move(method);
    options.body = core::jsonBody(body);
    return options;
}

core::RequestOptions bare(QByteArray method) {
    core::RequestOptions options;
    options.method = std::move(method);
    return options;
}

// Accepts either a bare array or an object holding the rows under "data" or "items", whichever
// firstPresent finds first.
QJsonArray rowsIn(const QJsonValue& data) {
    if (data.isArray())
        return data.toArray();
    return json::toArray(
        json::firstPresent(data.toObject(), {u"data", u"items"}).value_or(QJsonValue()));
}

// Builds the segments ground-agents, agent id, bank-accounts, account id, and the action when one
// is given, such as "disable" or "set-default".
QString accountPath(const QString& agentId, const QString& accountId, QStringView action = {}) {
    if (action.isEmpty())
        return core::apiPath({u"ground-agents", agentId, u"bank-accounts", accountId});
    return core::apiPath({u"ground-agents", agentId, u"bank-accounts", accountId, action});
}

QString accountName(const BankAccount& account) {
    return account.alias.trimmed().isEmpty() ? u"收款账户"_s : account.alias.trimmed();
}

// A failed step of the account synchronisation: the supplier itself is already saved.
[[noreturn]] void failStep(const QString& step, const core::ApiRequestError& error) {
    // The step name and the service's message go into one text, and the HTTP status is kept. An
    // empty message becomes "请稍后重试".
    const QString reason = error.message().isEmpty() ? u"请稍后重试"_s : error.message();
    throw core::ApiRequestError(u"供应商资料已保存，但%1失败：%2"_s.arg(step, reason),
                                error.status());
}

}  // namespace

GroundAgentStore::GroundAgentStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"ground-agent"_s), api_(context.api()) {}

void GroundAgentStore::reset() {
    items_.clear();
    total_ = 0;
    loaded_ = false;
    Q_EMIT itemsChanged();
}

// An empty id finds nothing, even if an item has an empty id.
std::optional<GroundAgent> GroundAgentStore::getByID(const QString& id) const {
    for (const GroundAgent& agent : items_) {
        if (!id.isEmpty() && agent.agentId == id)
            return agent;
    }
    return std::nullopt;
}

// Entries match on agentId. An unknown supplier is prepended, so a new one shows first.
void GroundAgentStore::upsert(const GroundAgent& agent) {
    for (GroundAgent& item : items_) {
        if (item.agentId == agent.agentId) {
            item = agent;
            Q_EMIT itemsChanged();
            return;
        }
    }
    items_.prepend(agent);
    Q_EMIT itemsChanged();
}

QCoro::Task<void> GroundAgentStore::load(QList<std::pair<QString, QString>> query, bool force) {
    // A loaded list is reused only for an unforced call without query keys. Any query always reads
    // again.
    if (loaded_ && !force && query.isEmpty())
        co_return;
    auto action = beginAction();
    QPointer<GroundAgentStore> self(this);
    // Every page, not only the first: the register pages and filters in the view.
    QList<GroundAgent> read;
    qint64 total = 0;
    for (int page = 1;; ++page) {
        core::RequestOptions options;
        options.query = {{u"page"_s, QString::number(page)},
                         {u"per_page"_s, QString::number(kPageSize)}};
        for (const auto& item : query)
            options.query.append(item);
        // Each request sends page and per_page first, then the caller's query keys.
        auto data = co_await api_.json(u"ground-agents"_s, std::move(options));
        ensureAlive(self);
        const QJsonArray rows = rowsIn(data);
        total = json::firstNumber(data.toObject(), {u"total"}).value_or(0);
        for (const QJsonValue& row : rows)
            read.append(readGroundAgent(row.toObject()));
        // The loop stops on a short page or once the rows read reach the reported total. With a
        // total of 250, pages of 100, 100 and 50 are read and the third ends the loop.
        if (rows.size() < kPageSize || read.size() >= total)
            break;
    }
    // The list is replaced only after every page arrived. A failure on a later page leaves the
    // previous list and total in place.
    items_ = std::move(read);
    // The total is never below the number of rows held.
    total_ = std::max<qint64>(total, items_.size());
    loaded_ = true;
    Q_EMIT itemsChanged();
}

QCoro::Task<GroundAgent> GroundAgentStore::loadDetail(QString id, bool withAccounts) {
    auto action = beginAction();
    QPointer<GroundAgentStore> self(this);
    const QString path1 = core::apiPath({u"ground-agents", id});
    auto record = co_await api_.json(path1);
    ensureAlive(self);
    GroundAgent agent = readGroundAgent(record.toObject());
    // If the record carries no id, the requested id is used, so upsert matches the right entry.
    if (agent.agentId.isEmpty())
        agent.agentId = id;
    if (withAccounts) {
        try {
            const QString path2 = core::apiPath({u"ground-agents", id, u"bank-accounts"});
            auto accounts = co_await api_.json(path2);
            ensureAlive(self);
            for (const QJsonValue& value : rowsIn(accounts)) {
                agent.accounts.append(readBankAccount(value.toObject()));
                // These ids are the only saved accounts syncBankAccounts may later disable.
                agent.loadedAccountIds.append(agent.accounts.last().accountId);
            }
            agent.accountsLoaded = true;
        } catch (const core::ApiRequestError& error) {
            // On a 503 the supplier is kept without accounts and accountsLoaded stays false. Any
            // other error propagates, and nothing is upserted.
            if (error.status() != 503)
                throw;
            ensureAlive(self);
        }
    }
    upsert(agent);
    co_return agent;
}

QCoro::Task<GroundAgent> GroundAgentStore::save(GroundAgent agent, bool manageAccounts) {
    auto action = beginAction();
    QPointer<GroundAgentStore> self(this);
    if (!agent.isNew()) {
        const QString id = agent.agentId;
        const QJsonObject body = agent.supplierBody();
        const QString path3 = core::apiPath({u"ground-agents", id});
        co_await api_.json(path3, withBody("PUT", body));
        ensureAlive(self);
        if (manageAccounts) {
            // The error is captured here because C++ forbids co_await inside a catch handler, and
            // the refresh below needs one.
            std::optional<core::ApiRequestError> failure;
            try {
                co_await syncBankAccounts(id, agent);
            } catch (const core::ApiRequestError& error) {
                failure = error;
            }
            if (failure) {
                // The supplier changed even though its accounts did not all follow: show what
                // the service now holds before reporting the failed step.
                if (self) {
                    try {
                        co_await loadDetail(id);
                    } catch (const core::ApiRequestError&) {
                    }
                }
                throw *failure;
            }
            ensureAlive(self);
        }
        // Reloading puts the service's version of the supplier and its accounts into the list.
        auto reloaded = co_await loadDetail(id);
        co_return reloaded;
    }
    QJsonObject body = agent.supplierBody();
    QJsonArray accounts;
    if (manageAccounts) {
        for (const BankAccount& account : std::as_const(agent.accounts))
            accounts.append(account.newAccountBody());
    }
    // When manageAccounts is false, an empty array is sent.
    body.insert(u"bank_accounts"_s, accounts);
    auto created = co_await api_.json(u"ground-agents"_s, withBody("POST", body));
    ensureAlive(self);
    GroundAgent saved = readGroundAgent(created.toObject());
    // With accounts, the reload fetches their ids and masked numbers. Otherwise the created record
    // is enough.
    if (!accounts.isEmpty() && !saved.agentId.isEmpty()) {
        auto reloaded = co_await loadDetail(saved.agentId);
        co_return reloaded;
    }
    // The total grows only for a loaded list that did not hold this id. A loaded total of 250
    // becomes 251.
    const bool known = getByID(saved.agentId).has_value();
    if (loaded_ && !known)
        ++total_;
    upsert(saved);
    co_return saved;
}

// The form's accounts against the service's:
// - saved accounts the form holds are updated (never with their number);
// - new ones are added, and made the default when marked so;
// - a saved account disappears only when the form had loaded it and the user removed it: a form
//   opened while the accounts were unreachable (503) disables nothing;
// - last, a saved account marked default in the form becomes the default.
QCoro::Task<void> GroundAgentStore::syncBankAccounts(QString id, GroundAgent form) {
    auto action = beginAction();
    QPointer<GroundAgentStore> self(this);
    QList<BankAccount> saved;
    try {
        const QString path4 = core::apiPath({u"ground-agents", id, u"bank-accounts"});
        auto data = co_await api_.json(path4);
        ensureAlive(self);
        for (const QJsonValue& value : rowsIn(data))
            saved.append(readBankAccount(value.toObject()));
    } catch (const core::ApiRequestError& error) {
        // A 503 with no accounts in the form means there is nothing to sync. With accounts in the
        // form, it is reported as a failed read.
        if (error.status() == 503 && form.accounts.isEmpty())
            co_return;
        failStep(u"读取收款账户"_s, error);
    }
    ensureAlive(self);
    QSet<QString> inForm;
    for (const BankAccount& account : std::as_const(form.accounts)) {
        if (account.isSaved())
            inForm.insert(account.accountId);
    }
    // Updates run before additions, and each step stops the sync at its first failure through
    // failStep.
    for (const BankAccount& account : std::as_const(form.accounts)) {
        if (!account.isSaved())
            continue;
        try {
            const QJsonObject body = account.updateBody();
            co_await api_.json(accountPath(id, account.accountId), withBody("PUT", body));
        } catch (const core::ApiRequestError& error) {
            failStep(u"更新账户“%1”"_s.arg(accountName(account)), error);
        }
        ensureAlive(self);
    }
    for (const BankAccount& account : std::as_const(form.accounts)) {
        if (account.isSaved())
            continue;
        try {
            const QJsonObject body = account.newAccountBody();
            const QString path5 = core::apiPath({u"ground-agents", id, u"bank-accounts"});
            auto added = co_await api_.json(path5, withBody("POST", body));
            ensureAlive(self);
            const QString newId = json::firstText(added.toObject(), {u"account_id"});
            // A new account is made default only when the service returned its id.
            if (account.isDefault && !newId.isEmpty())
                co_await api_.json(accountPath(id, newId, u"set-default"), bare("POST"));
        } catch (const core::ApiRequestError& error) {
            failStep(u"添加账户“%1”"_s.arg(accountName(account)), error);
        }
        ensureAlive(self);
    }
    if (form.accountsLoaded) {
        const QSet<QString> loadedIds(form.loadedAccountIds.cbegin(), form.loadedAccountIds.cend());
        for (const BankAccount& account : std::as_const(saved)) {
            // An account is disabled only if the form loaded it, no longer holds it, and it is not
            // already inactive. If the form loaded B1 and B2 and the user removed B2, only B2 is
            // disabled, even if B3 was added elsewhere meanwhile.
            if (inForm.contains(account.accountId) || !loadedIds.contains(account.accountId) ||
                account.status == u"inactive")
                continue;
            try {
                co_await api_.json(accountPath(id, account.accountId, u"disable"), bare("POST"));
            } catch (const core::ApiRequestError& error) {
                failStep(u"停用账户“%1”"_s.arg(accountName(account)), error);
            }
            ensureAlive(self);
        }
    }
    for (const BankAccount& account : std::as_const(form.accounts)) {
        if (!account.isSaved() || !account.isDefault)
            continue;
        try {
            co_await api_.json(accountPath(id, account.accountId, u"set-default"), bare("POST"));
        } catch (const core::ApiRequestError& error) {
            failStep(u"设置默认账户“%1”"_s.arg(accountName(account)), error);
        }
        ensureAlive(self);
        // Only the first saved account marked default is set; checkGroundAgent allows one default
        // at most.
        break;
    }
}

QCoro::Task<void> GroundAgentStore::remove(QString id) {
    auto action = beginAction();
    QPointer<GroundAgentStore> self(this);
    const QString path6 = core::apiPath({u"ground-agents", id});
    co_await api_.json(path6, bare("DELETE"));
    ensureAlive(self);
    // The entry is dropped only after the DELETE succeeds. The total falls only when the entry was
    // held and never goes below 0, while itemsChanged is emitted either way.
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_.at(i).agentId == id) {
            items_.removeAt(i);
            total_ = std::max<qint64>(0, total_ - 1);
            break;
        }
    }
    Q_EMIT itemsChanged();
}

}  // namespace xianyue::tours::ground_agents
