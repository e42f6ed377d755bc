/*
 * Declares the list query and page types and ReceivingAccountRequests. That class holds a
 * reference to one WindowContext and builds every request through that window's API client, so it
 * must not outlive the context.
 */
#pragma once

#include "client/finance/setup/receiving_account.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <utility>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::finance::setup {

struct AccountListQuery {
    int page = 1;
    int perPage = 20;
    QString keyword;
    // Mapped from the filter bar: the view turns its "all" choice into this empty value, so no
    // status parameter is sent.
    QString status;  // empty: every status
};

struct AccountPage {
    QList<ReceivingAccount> rows;
    // Either the server's "total" or, when it is absent, the number of rows on this page.
    qint64 total = 0;
};

// The receiving-account endpoints of one window's request layer.
class ReceivingAccountRequests {
public:
    explicit ReceivingAccountRequests(core::WindowContext& context) : m_context(context) {}

    QCoro::Task<AccountPage> list(AccountListQuery query);
    QCoro::Task<ReceivingAccount> one(QString id);
    QCoro::Task<BalanceOverview> balance(QString id);
    QCoro::Task<void> create(QJsonObject body);
    QCoro::Task<void> update(QString id, QJsonObject body);
    QCoro::Task<void> changeStatus(QString id, AccountStatusAction action, QString reason);

private:
    core::WindowContext& m_context;
};

}  // namespace xianyue::finance::setup
