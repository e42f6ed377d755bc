/*
 * Wraps three service requests of the order list page as coroutines. One returns the current
 * stores as JSON. Two return the exported workbook as bytes: one for chosen order ids, one for the
 * list's filters.
 */
#include "client/modules/page/order_page_client.h"

#include "client/core/api/api_client.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

QCoro::Task<QJsonValue> fetchCurrentStores(core::ApiClient& api) {
    co_return co_await api.json(u"stores/current"_s);
}

QCoro::Task<QByteArray> fetchOrderExport(core::ApiClient& api, QStringList orderIds) {
    core::RequestOptions options;
    // The ids travel as one comma-joined value, so ids a and b give order_ids=a,b.
    options.query = {{u"order_ids"_s, orderIds.join(u',')}};
    const QString path = u"orders/export"_s;
    co_return co_await api.binary(path, std::move(options));
}

QCoro::Task<QByteArray> fetchFilteredOrderExport(core::ApiClient& api,
                                                 orders::OrderListQuery query) {
    core::RequestOptions options;
    for (const auto& item : query.toQueryItems()) {
        // Only page and per_page are dropped, so every other filter of the list query reaches the
        // export unchanged.
        if (item.first != u"page" && item.first != u"per_page") {
            options.query.append(item);
        }
    }
    const QString path = u"orders/export"_s;
    co_return co_await api.binary(path, std::move(options));
}

}  // namespace xianyue::modules
