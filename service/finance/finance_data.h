#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "service/http/api_response.h"

namespace xianyue::service::finance {

// Collection names of the finance documents in the record store.
inline QString recordsCollection() {
    return QStringLiteral("financial_records");
}
inline QString payablesCollection() {
    return QStringLiteral("payable_bills");
}
inline QString invoicesCollection() {
    return QStringLiteral("invoice_applications");
}
inline QString salariesCollection() {
    return QStringLiteral("salaries");
}
inline QString controlledFilesCollection() {
    return QStringLiteral("controlled_files");
}
inline QString receivingAccountsCollection() {
    return QStringLiteral("receiving_accounts");
}
inline QString groundAgentsCollection() {
    return QStringLiteral("ground_agents");
}

// A member as trimmed text (numbers in their plain form), empty when missing.
QString text(const QJsonObject& object, const QString& key);
double number(const QJsonObject& object, const QString& key);
// Rounded to whole fen.
double money(double yuan);

// One page of rows already filtered and ordered.
PageSlice sliceOf(const QList<QJsonObject>& rows, int page, int perPage);

}  // namespace xianyue::service::finance
