/*
 * Registers GET "stores", which pages through all store records held in memory.
 */
#include "service/collections/list_query.h"
#include "service/goods/goods_routes.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// The enterprise's stores as a page, in their sort order, optionally by status.
ApiResponse listStores(ServiceContext& ctx, const ApiRequest& request) {
    const QString status = request.queryValue(u"status"_s).trimmed();
    // All stores are loaded and sorted by their sort value, where a missing value reads as 0. The
    // sort is stable, so equal values keep their stored order.
    QList<QJsonObject> stores = ctx.records().all(collection_names::stores());
    std::stable_sort(stores.begin(), stores.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"sort"_s).toInt() < b.value(u"sort"_s).toInt();
    });
    QList<QJsonObject> kept;
    for (const QJsonObject& store : stores) {
        // A store without a status counts as active when the filter is applied.
        if (status.isEmpty() || store.value(u"status"_s).toString(u"active"_s) == status)
            kept.append(store);
    }
    const Paging paging = readPaging(request);
    PageSlice slice;
    slice.total = kept.size();
    slice.page = paging.page;
    slice.perPage = paging.perPage;
    // Paging is done here. Page 2 with 20 per page returns kept rows 20 to 39, and a page past the
    // end returns no rows while still reporting the total.
    const qsizetype first = qsizetype(paging.page - 1) * paging.perPage;
    for (qsizetype i = first; i < kept.size() && i < first + paging.perPage; ++i) {
        QJsonObject store = kept.at(i);
        store.insert(u"store_id"_s, store.value(u"id"_s));
        slice.rows.append(store);
    }
    return ApiResponse::page(slice);
}

}  // namespace

void registerStoreListRoute(ServiceContext& ctx) {
    ctx.router().add(HttpMethod::Get, u"stores"_s, bindEndpoint(ctx, listStores));
}

}  // namespace xianyue::service
