#pragma once

#include "client/core/api/api_address.h"
#include "client/customers/customer_store.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
struct RelayCall;
}  // namespace xianyue::core

// The customer lookup that pickers use in every window. The main window searches the service
// itself; a dialog window asks the main window over the relay
// "quillmere:customer:lookup:request" / ":result", which waits at most 15 seconds.
namespace xianyue::customers {

inline constexpr int kLookupKeywordLimit = 200;
inline constexpr int kLookupPageSize = 20;
inline constexpr QStringView kCustomerLookupRequestTopic = u"customer:lookup:request";
inline constexpr QStringView kCustomerLookupResultTopic = u"customer:lookup:result";

struct CustomerLookupQuery {
    QString keyword;  // at most 200 characters are sent
    int page = 1;
    int perPage = kLookupPageSize;
    QStringList excludedCustomerIds;
    QStringList customerIds;
    QString matchField;
    QString matchValue;

    QJsonObject toJson() const;
    // Reads a query from another window: the keyword cut to 200 characters, a page below 1 (or
    // no whole number) as 1, ids as a list or a ","-joined text; the page size is always 20.
    static CustomerLookupQuery fromJson(const QJsonObject& object);
    core::QueryItems toQueryItems() const;
};

// Texts of the relay.
inline QString lookupTimeoutText() {
    return QStringLiteral("客户查询超时，请重试");
}
inline QString lookupInvalidAnswerText() {
    return QStringLiteral("客户查询响应无效");
}
inline QString lookupForbiddenText() {
    return QStringLiteral("当前账号无权查询客户");
}
inline QString lookupSessionChangedText() {
    return QStringLiteral("登录状态已变更，请重新查询");
}
inline QString lookupFailedText() {
    return QStringLiteral("客户查询失败");
}

// Runs a lookup from any window; throws ApiRequestError with the message to show.
QCoro::Task<CustomerPage> lookupCustomers(core::WindowContext& context, CustomerLookupQuery query);

// The main window's answer to one relay request (registered by registerCustomerLookupRelay).
QCoro::Task<QJsonObject> answerCustomerLookup(core::RelayCall call);
// Adds the relay to those the application shell answers. Call once at start-up.
void registerCustomerLookupRelay();

// The page as the relay carries it: {data: [customer objects], total}.
QJsonObject customerPageJson(const CustomerPage& page);

}  // namespace xianyue::customers
