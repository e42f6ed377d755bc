/*
 * Keeps the window's list of scattered-tour plans (store id "scattered-tour") and performs the
 * plan requests of the orders API. load fetches one page into items_ and applies only the newest
 * answer, tracked by sequence_. loadAll pages through every match without touching the cache.
 * loadDetail, confirm and reject merge the plan the service returns into items_. After each await,
 * a QPointer check throws ApiRequestError if the store was destroyed meanwhile.
 */
#include "client/tours/scattered/scattered_plan_store.h"

#include "client/core/api/api_address.h"
#include "client/core/api/api_client.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

namespace xianyue::tours::scattered {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Runs after every co_await. If the store died while the request was pending, it throws rather
// than letting the coroutine touch freed members; 0 stands in for the HTTP status.
void ensureAlive(const QPointer<ScatteredTourStore>& self) {
    if (!self)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

core::RequestOptions put(const QJsonObject& body) {
    core::RequestOptions options;
    options.method = "PUT";
    options.body = core::jsonBody(body);
    return options;
}

}  // namespace

// page and per_page are always sent. Every other filter is trimmed and left out when empty or
// "all"; for example, a keyword of "  abc  " is sent as keyword=abc.
QList<std::pair<QString, QString>> PlanQuery::queryItems() const {
    QList<std::pair<QString, QString>> items{{u"page"_s, QString::number(page)},
                                             {u"per_page"_s, QString::number(perPage)}};
    const auto add = [&items](const QString& key, const QString& value) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty() && trimmed != u"all")
            items.append({key, trimmed});
    };
    add(u"keyword"_s, keyword);
    add(u"customer_name"_s, customerName);
    add(u"store_name"_s, storeName);
    add(u"departure_date"_s, departureDate);
    add(u"plan_status"_s, planStatus);
    return items;
}

ScatteredTourStore::ScatteredTourStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"scattered-tour"_s), api_(context.api()) {}

// Bumping sequence_ makes any load still awaiting its answer return false, instead of refilling
// the cleared list with an old page.
void ScatteredTourStore::reset() {
    ++sequence_;
    items_.clear();
    total_ = 0;
    loaded_ = false;
    lastQuery_ = {};
    Q_EMIT itemsChanged();
}

// An empty id never matches, even against a plan whose orderId is empty. A match returns a copy.
std::optional<ScatteredPlan> ScatteredTourStore::getByOrderID(const QString& orderId) const {
    for (const ScatteredPlan& plan : items_) {
        if (!orderId.isEmpty() && plan.orderId == orderId)
            return plan;
    }
    return std::nullopt;
}

// Returns true at once when a page is cached and neither force nor a new query is given. Without a
// query, the last applied query is repeated.
QCoro::Task<bool> ScatteredTourStore::load(std::optional<PlanQuery> query, bool force) {
    if (loaded_ && !force && !query)
        co_return true;
    auto action = beginAction();
    QPointer<ScatteredTourStore> self(this);
    const PlanQuery asked = query.value_or(lastQuery_);
    const quint64 sequence = ++sequence_;
    core::RequestOptions options;
    for (const auto& item : asked.queryItems())
        options.query.append(item);
    auto data = co_await api_.json(u"orders/scattered-tour-plans"_s, std::move(options));
    ensureAlive(self);
    // A newer load or a reset started while this one waited, so this answer is dropped and the
    // caller gets false.
    if (sequence != sequence_)
        co_return false;
    const QJsonObject page = data.toObject();
    QList<ScatteredPlan> plans;
    for (const QJsonValue& value : json::toArray(page.value(u"data"_s)))
        plans.append(readScatteredPlan(value.toObject()));
    items_ = std::move(plans);
    // With no total in the answer, the count of rows received stands in for it.
    total_ = qint64(json::firstNumber(page, {u"total"}).value_or(items_.size()));
    // The query is remembered only once its answer has been applied, so a dropped load never
    // changes what a later load() repeats.
    lastQuery_ = asked;
    loaded_ = true;
    Q_EMIT itemsChanged();
    co_return true;
}

// Fetches pages of 500 and stops on a short page or once the total is reached. A total of 1200
// takes pages of 500, 500 and 200. A missing total reads as 0, so the loop ends after the first
// page.
QCoro::Task<QList<ScatteredPlan>> ScatteredTourStore::loadAll(PlanQuery query) {
    auto action = beginAction();
    QPointer<ScatteredTourStore> self(this);
    QList<ScatteredPlan> plans;
    query.perPage = 500;
    for (query.page = 1;; ++query.page) {
        core::RequestOptions options;
        for (const auto& item : query.queryItems())
            options.query.append(item);
        auto data = co_await api_.json(u"orders/scattered-tour-plans"_s, std::move(options));
        ensureAlive(self);
        const QJsonObject page = data.toObject();
        const QJsonArray rows = json::toArray(page.value(u"data"_s));
        for (const QJsonValue& value : rows)
            plans.append(readScatteredPlan(value.toObject()));
        const qint64 total = qint64(json::firstNumber(page, {u"total"}).value_or(0));
        if (rows.size() < query.perPage || plans.size() >= total)
            break;
    }
    co_return plans;
}

QCoro::Task<QStringList> ScatteredTourStore::loadStoreNames() {
    auto action = beginAction();
    QPointer<ScatteredTourStore> self(this);
    auto data = co_await api_.json(u"stores/current"_s);
    ensureAlive(self);
    QStringList names;
    // Accepts either a bare array or an object with a data array.
    const QJsonArray rows =
        data.isArray() ? data.toArray() : json::toArray(data.toObject().value(u"data"_s));
    for (const QJsonValue& value : rows) {
        const QString name = json::firstText(value.toObject(), {u"store_name", u"name"}).trimmed();
        // Blank names are skipped, and duplicates keep their first position.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    co_return names;
}

// Replaces the plan with the same orderId in place, or puts a new plan at the front; either way
// views are notified. total_ is not changed.
ScatteredPlan ScatteredTourStore::merge(const ScatteredPlan& plan) {
    for (ScatteredPlan& item : items_) {
        if (item.orderId == plan.orderId) {
            item = plan;
            Q_EMIT itemsChanged();
            return plan;
        }
    }
    items_.prepend(plan);
    Q_EMIT itemsChanged();
    return plan;
}

QCoro::Task<ScatteredPlan> ScatteredTourStore::loadDetail(QString orderId) {
    auto action = beginAction();
    QPointer<ScatteredTourStore> self(this);
    const QString path1 = core::apiPath({u"orders", orderId, u"scattered-tour-plan"});
    auto data = co_await api_.json(path1);
    ensureAlive(self);
    co_return merge(readScatteredPlan(data.toObject()));
}

QCoro::Task<PlanDecision> ScatteredTourStore::confirm(QString orderId, std::optional<double> days,
                                                      QString remark) {
    // The day count must be a whole number from 1 to 365. For example, 2.5, 0 or an empty value
    // give a failed decision without any request, instead of an exception.
    if (!days || !std::isfinite(*days) || std::floor(*days) != *days || *days < 1 || *days > 365)
        co_return PlanDecision{false, u"请输入 1 至 365 天的行程天数"_s, std::nullopt};
    auto action = beginAction();
    QPointer<ScatteredTourStore> self(this);
    const QJsonObject body{{u"remark"_s, remark.trimmed()}, {u"travel_days"_s, int(*days)}};
    const QString path2 = core::apiPath({u"orders", orderId, u"scattered-tour-plan", u"confirm"});
    auto data = co_await api_.json(path2, put(body));
    ensureAlive(self);
    co_return PlanDecision{true, u"散客计划已确认"_s, merge(readScatteredPlan(data.toObject()))};
}

// Unlike confirm, there is no check before the request; only the trimmed remark is sent.
QCoro::Task<PlanDecision> ScatteredTourStore::reject(QString orderId, QString remark) {
    auto action = beginAction();
    QPointer<ScatteredTourStore> self(this);
    const QJsonObject body{{u"remark"_s, remark.trimmed()}};
    const QString path3 = core::apiPath({u"orders", orderId, u"scattered-tour-plan", u"reject"});
    auto data = co_await api_.json(path3, put(body));
    ensureAlive(self);
    co_return PlanDecision{true, u"散客计划已驳回"_s, merge(readScatteredPlan(data.toObject()))};
}

}  // namespace xianyue::tours::scattered
