/*
 * Registers one GET endpoint that lists every record of the stores collection, sorted by its
 * numeric `sort` field. Each store is mapped to a response row that repeats its id and name under
 * two keys each. The row also flags whether the store is the signed-in user's own, found through
 * the user's `storeId`.
 */
#include "service/stores/store_routes.h"

#include "service/auth/user_store.h"
#include "service/http/router.h"
#include "service/service_context.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

ApiResponse currentStores(ServiceContext& ctx, const ApiRequest& request) {
    const std::optional<UserAccount> user = ctx.users().findById(request.signedIn().userId);
    // An unknown user leaves `ownStore` empty, so no row is flagged as the user's.
    const QString ownStore = user ? user->storeId : QString();
    QList<QJsonObject> stores = ctx.records().all(collection_names::stores());
    // A stable sort keeps insertion order among stores with equal `sort` values, and a missing
    // `sort` counts as 0.
    std::stable_sort(stores.begin(), stores.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(u"sort"_s).toInt() < b.value(u"sort"_s).toInt();
    });
    QJsonArray rows;
    for (const QJsonObject& store : stores) {
        const QString id = store.value(u"id"_s).toString();
        rows.append(
            QJsonObject{{u"store_id"_s, id},
                        {u"id"_s, id},
                        {u"store_code"_s, store.value(u"store_code"_s)},
                        {u"store_name"_s, store.value(u"store_name"_s)},
                        {u"name"_s, store.value(u"store_name"_s)},
                        {u"status"_s, store.value(u"status"_s).toString(u"active"_s)},
                        {u"is_primary"_s, store.value(u"is_primary"_s).toBool()},
                        {u"is_current_user_primary"_s, !ownStore.isEmpty() && id == ownStore},
                        {u"sort"_s, store.value(u"sort"_s).toInt()}});
    }
    return ApiResponse::ok(rows);
}

}  // namespace

void registerStoreRoutes(ServiceContext& ctx) {
    ctx.router().add(HttpMethod::Get, u"stores/current"_s, bindEndpoint(ctx, currentStores));
}

}  // namespace xianyue::service
