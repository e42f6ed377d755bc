/*
 * Builds the request body for saving an event, replays a route-save plan against the marketing
 * store, and reads an event's product rows into ordered route records. saveRoutes takes the added,
 * changed and removed lists from planRouteSave and runs them in that order, awaiting each store
 * call before the next. It stops at the first ApiRequestError and reports which product ids were
 * not finished. readActivityProducts turns service rows into ActivityProduct values sorted by
 * their sort field.
 */
#include "client/marketing/activity_saving.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/marketing/marketing_store.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::marketing::activity {

namespace json = core::json;

QJsonObject activityBody(const ActivityFields& fields, const QString& organizerUserId,
                         bool creating) {
    QJsonObject body{{u"name"_s, fields.name.trimmed()},
                     {u"start_date"_s, serviceDay(fields.startDate)},
                     {u"end_date"_s, serviceDay(fields.endDate)},
                     {u"location"_s, fields.location.trimmed()},
                     {u"description"_s, fields.description.trimmed()}};
    if (creating)
        body.insert(u"organizer_user_id"_s, organizerUserId);
    return body;
}

QCoro::Task<RouteSaveOutcome> saveRoutes(MarketingStore& store, QString activityId,
                                         QList<ActivityProduct> saved,
                                         QList<ActivityProduct> wanted) {
    const RouteSavePlan plan = planRouteSave(saved, wanted);
    RouteSaveOutcome outcome;
    // Each step's product ids in the order they run, to name what was left unsaved.
    QStringList pending;
    for (const ActivityProduct& product : plan.added)
        pending.append(product.productId);
    for (const ActivityProduct& product : plan.changed)
        pending.append(product.productId);
    // If an id appears in more than one list, removeOne below drops only its first copy, so the
    // later copy stays pending until its own step has run.
    pending.append(plan.removed);
    try {
        for (const ActivityProduct& product : plan.added) {
            co_await store.addActivityProduct(activityId, product.productId, product.price,
                                              product.sort);
            pending.removeOne(product.productId);
        }
        for (const ActivityProduct& product : plan.changed) {
            // A changed route is replaced by a remove followed by an add. If the add fails after
            // the remove succeeded, the product is off the event and its id is still reported as
            // not saved.
            co_await store.removeActivityProduct(activityId, product.productId);
            co_await store.addActivityProduct(activityId, product.productId, product.price,
                                              product.sort);
            pending.removeOne(product.productId);
        }
        for (const QString& productId : plan.removed) {
            co_await store.removeActivityProduct(activityId, productId);
            pending.removeOne(productId);
        }
    } catch (const core::ApiRequestError& error) {
        // Only ApiRequestError is caught; any other exception leaves the coroutine. The ids still
        // pending include the step that failed and every step after it.
        outcome.complete = false;
        outcome.failure = error.message();
        outcome.notSavedNames = pending;
    }
    co_return outcome;
}

QList<ActivityProduct> readActivityProducts(const QList<QJsonObject>& rows) {
    QList<ActivityProduct> products;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject& row = rows.at(i);
        // A row without product_id falls back to id, and a missing price reads as 0. A missing
        // sort takes the row's index, so rows 0, 1, 2 without sort get sorts 0, 1, 2 and keep
        // their service order.
        products.append({json::firstText(row, {u"product_id", u"id"}),
                         json::firstNumber(row, {u"price"}).value_or(0),
                         int(json::firstNumber(row, {u"sort"}).value_or(double(i)))});
    }
    // A stable sort keeps rows with equal sort in the order received; for example, two rows both
    // with sort 1 keep their relative order.
    std::stable_sort(
        products.begin(), products.end(),
        [](const ActivityProduct& a, const ActivityProduct& b) { return a.sort < b.sort; });
    return products;
}

}  // namespace xianyue::marketing::activity
