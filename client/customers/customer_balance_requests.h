#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

// The customer balance ledger and its manual adjustment. The adjustment form's window submits to
// the main window's customer list, which answers through adjustCustomerBalance.
namespace xianyue::customers {

inline constexpr QStringView kAdjustBalanceAction = u"调整客户余额";
inline const QString kBalanceAdjustPermission = QStringLiteral("customer_balance.adjust");

struct LedgerPage {
    QJsonArray rows;
    qint64 total = 0;
};

QCoro::Task<LedgerPage> loadBalanceLedgers(core::WindowContext& context, QString customerId,
                                           int page, int perPage);

// Checks the user's right and the input, posts the adjustment and gives the new available
// balance text. Throws ApiRequestError with the text to show.
QCoro::Task<QString> adjustCustomerBalance(core::WindowContext& context, QJsonObject values);

}  // namespace xianyue::customers
