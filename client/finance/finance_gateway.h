#pragma once

// The finance dialogs' way to the back-end. In the main window the `finance` store answers at
// once; in a dialog window every call goes to the main window over the finance action relay and
// the main window's store answers there. Both run the same named actions, so a form behaves the
// same wherever it is shown.

#include "client/finance/finance_query.h"
#include "client/finance/finance_store.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>

namespace xianyue::core {
class WindowContext;
struct RelayRoute;
}  // namespace xianyue::core

namespace xianyue::finance {

// A dialog window gives up on the main window after this long.
inline constexpr std::chrono::milliseconds kFinanceRelayTimeLimit{45'000};

class FinanceGateway {
public:
    virtual ~FinanceGateway() = default;
    // Runs one named action (see financeActionNames()) with its payload; throws ApiRequestError.
    virtual QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) = 0;
};

// The store's gateway in the main window, the relay elsewhere.
std::unique_ptr<FinanceGateway> makeFinanceGateway(core::WindowContext& context);

QStringList financeActionNames();

// Runs an action against this window's store, after the checks the main window makes for a
// dialog window: identifiers present, transferred files complete, the user's permission for every
// action that changes data. Throws ApiRequestError with the refusal.
QCoro::Task<QJsonValue> runFinanceAction(QPointer<core::WindowContext> context, QString action,
                                         QJsonObject payload);

// The relay the mounted finance centre answers in the main window.
core::RelayRoute financeActionRelayRoute();

// Only the text, number, boolean and null members of a query travel.
QJsonObject scalarMembers(const QJsonObject& query);
QJsonObject queryObject(const QueryList& query);
QueryList queryListOf(const QJsonObject& query);

// A list action's rows (`list-receiving-accounts`, `list-ground-agents`, ...).
QCoro::Task<QJsonArray> listThrough(FinanceGateway& gateway, QString action, QueryList query);

// The finance update event a dialog window sends to the main window after it changed data.
void announceFinanceUpdate(core::WindowContext& context, const QJsonObject& row);
inline constexpr QStringView kFinanceUpdateTopic = u"finance:update";

}  // namespace xianyue::finance
