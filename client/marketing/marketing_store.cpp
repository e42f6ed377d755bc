/*
 * Keeps the window's customer benefit records and makes the coupon page's service calls. The held
 * list starts as the sample records. Only loadCustomerCouponRecords rewrites it from the service,
 * and redeemGiftRecord calls it after a successful redeem so the list shows the redeemed state.
 * Writes and page loads hold a beginAction() guard while their request runs, while loadSummary and
 * loadRecord do not. After construction, each method that changes the held list emits
 * customerCouponsChanged.
 */
#include "client/marketing/marketing_store.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/session/request_verbs.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/marketing/benefit_record.h"

#include <QJsonArray>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Page size for both record endpoints. customerQuery always asks for page 1, so each kind of
// record is fetched as a single page of this size.
constexpr int kRecordsPerCustomer = 500;

// Percent-encodes an id so it stays one path segment: a '/' inside it becomes %2F and adds no
// level to the path.
QString escaped(const QString& segment) {
    return QString::fromUtf8(QUrl::toPercentEncoding(segment));
}

// The query sent to both the issue and the usage endpoint: the trimmed customer id, page 1 and
// kRecordsPerCustomer per page.
core::RequestOptions customerQuery(const QString& customerId) {
    core::RequestOptions options;
    options.query = {
        {u"customer_id"_s, customerId}, {u"page"_s, 1}, {u"per_page"_s, kRecordsPerCustomer}};
    return options;
}

// Accepts both answer shapes, a bare array or an object holding a data array, and drops entries
// that are not objects. For example {"data":[{...},3]} gives one row.
QList<QJsonObject> rowsOf(const QJsonValue& answer) {
    QList<QJsonObject> rows;
    const QJsonValue data = answer.isArray() ? answer : answer.toObject().value(u"data");
    for (const QJsonValue& row : json::toArray(data))
        if (row.isObject())
            rows.append(row.toObject());
    return rows;
}

}  // namespace

// Seeds the held list with the sample records. reset restores exactly this state and, unlike the
// constructor, emits the change signal.
MarketingStore::MarketingStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"marketing"_s), m_context(context) {
    m_customerCoupons = sampleBenefitRecords();
}

void MarketingStore::reset() {
    m_customerCoupons = sampleBenefitRecords();
    Q_EMIT customerCouponsChanged();
}

QCoro::Task<QList<QJsonObject>> MarketingStore::loadCustomerCouponRecords(QString customerId) {
    // The id is trimmed, so " 42 " and "42" load and replace the same customer. An empty id
    // returns an empty list without a request and leaves the held list as it is.
    const QString id = customerId.trimmed();
    if (id.isEmpty())
        co_return QList<QJsonObject>();
    // If the store is destroyed during the awaits, the fetched records still go back to the caller
    // but the held list is not touched.
    const QPointer<MarketingStore> self(this);
    // The guard lives until the coroutine ends, so the store counts as busy through both requests.
    auto pending = beginAction();
    auto issueTask = m_context.api().json(u"coupon-records/issue"_s, customerQuery(id));
    auto usageTask = m_context.api().json(u"coupon-records/usage"_s, customerQuery(id));
    // Both reads run at once; each is awaited to its end before a failure is raised.
    std::exception_ptr failure;
    QJsonValue issue;
    QJsonValue usage;
    // The first failure wins. If both requests fail, the issue request's exception is rethrown and
    // the usage error is dropped, and nothing is stored.
    try {
        auto awaited = co_await std::move(issueTask);
        issue = std::move(awaited);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto awaited = co_await std::move(usageTask);
        usage = std::move(awaited);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Issue records come before usage records. Each record is normalized with its list kind and
    // the trimmed id.
    QList<QJsonObject> records;
    for (const QJsonObject& raw : rowsOf(issue))
        records.append(normalizeBenefitRecord(raw, kIssueRecordsList, id));
    for (const QJsonObject& raw : rowsOf(usage))
        records.append(normalizeBenefitRecord(raw, kUsageRecordsList, id));
    if (!self)
        co_return records;
    // Replaces instead of merging: every held record with this customer_id is dropped, samples
    // included, and the fresh records go in front. For example, held [A(c1), B(c2)] and fetched
    // [X(c1)] give [X, B].
    QList<QJsonObject> kept;
    for (const QJsonObject& record : std::as_const(m_customerCoupons)) {
        // Only the customer's id decides: two customers may share a name.
        if (record.value(u"customer_id").toString() != id)
            kept.append(record);
    }
    m_customerCoupons = records + kept;
    Q_EMIT customerCouponsChanged();
    co_return records;
}

QCoro::Task<RedeemOutcome> MarketingStore::redeemGiftRecord(QString recordId) {
    RedeemOutcome outcome;
    const QString id = recordId.trimmed();
    std::optional<QJsonObject> record;
    // The gift is looked up by exact id among the held records only, so it must have been loaded
    // or saved first. An empty trimmed id never matches.
    for (const QJsonObject& candidate : std::as_const(m_customerCoupons)) {
        if (!id.isEmpty() && candidate.value(u"id").toString() == id) {
            record = candidate;
            break;
        }
    }
    // Only issue records of the gift type qualify. A usage record, or an issue of any other type,
    // is reported as not found.
    if (!record || record->value(u"list").toString() != kIssueRecordsList ||
        record->value(u"type").toString() != u"礼品") {
        outcome.message = u"未找到礼品发放记录"_s;
        co_return outcome;
    }
    if (!isRedeemableGift(*record)) {
        // A revoked or lapsed issue was never handed over: say so instead of "already taken".
        const QString status = record->value(u"status").toString();
        outcome.message = status == u"已撤销"   ? u"该礼品发放已撤销，不能核销"_s
                          : status == u"已过期" ? u"该礼品已过期，不能核销"_s
                                                : u"该礼品已领取，不能重复兑换"_s;
        co_return outcome;
    }
    // The permission check comes after the record checks, so an unknown or unredeemable record is
    // reported as such even to users who may not redeem.
    if (!core::hasPermission(m_context.store<core::SessionStore>().user(), u"coupon.redeem"_s)) {
        outcome.message = redeemForbiddenText();
        co_return outcome;
    }
    const QPointer<MarketingStore> self(this);
    QString path = u"coupon-records/"_s + escaped(id) + u"/redeem"_s;
    core::RequestOptions options = core::postRequest();
    // A service failure is thrown out of this call to the caller, and the held list stays
    // unchanged.
    co_await m_context.api().json(std::move(path), std::move(options));
    if (!self)
        co_return outcome;
    // Reloads that customer's records so both the held list and outcome.records show the state
    // after the redeem. A failure of this reload is also thrown.
    QString customer = record->value(u"customer_id").toString();
    auto reloaded = co_await loadCustomerCouponRecords(std::move(customer));
    outcome.success = true;
    outcome.message = u"礼品已领取"_s;
    outcome.records = std::move(reloaded);
    co_return outcome;
}

// Ids are compared exactly, without trimming. A record without an id has an empty id, which
// matches the first held record that also has none.
void MarketingStore::saveCustomerCoupon(const QJsonObject& record) {
    const QString id = record.value(u"id").toString();
    for (QJsonObject& existing : m_customerCoupons) {
        if (existing.value(u"id").toString() == id) {
            existing = record;
            Q_EMIT customerCouponsChanged();
            return;
        }
    }
    m_customerCoupons.prepend(record);
    Q_EMIT customerCouponsChanged();
}

// When the answer has no usable integer total, the total falls back to the number of rows
// received. For example, a bare array of 7 rows gives a total of 7.
QCoro::Task<ServicePage> MarketingStore::loadPage(QString path, core::QueryItems query) {
    auto pending = beginAction();
    core::RequestOptions options;
    options.query = std::move(query);
    const QJsonValue answer = co_await m_context.api().json(path, std::move(options));
    ServicePage page;
    page.data = rowsOf(answer);
    page.total = json::toInteger(answer.toObject().value(u"total")).value_or(page.data.size());
    co_return page;
}

// A read-only lookup without the busy guard. An answer that is not an object gives an empty
// object.
QCoro::Task<QJsonObject> MarketingStore::loadSummary() {
    QString path = u"coupon-records/summary"_s;
    const QJsonValue answer = co_await m_context.api().json(std::move(path));
    co_return answer.toObject();
}

QCoro::Task<QJsonObject> MarketingStore::loadRecord(QString path) {
    const QJsonValue answer = co_await m_context.api().json(path);
    co_return answer.toObject();
}

// An empty id means create: POST to path. Otherwise the call is a PUT to path/escaped id. For
// example, path "p" with id "a/b" targets "p/a%2Fb".
QCoro::Task<void> MarketingStore::save(QString path, QString id, QJsonObject body) {
    auto pending = beginAction();
    const bool creating = id.isEmpty();
    QString target = creating ? path : path + u"/"_s + escaped(id);
    core::RequestOptions options =
        creating ? core::postRequest(core::jsonBody(body)) : core::putRequest(core::jsonBody(body));
    co_await m_context.api().json(std::move(target), std::move(options));
}

// Sends DELETE without a body. The path is used as given and is not escaped.
QCoro::Task<void> MarketingStore::remove(QString path) {
    auto pending = beginAction();
    core::RequestOptions options;
    options.method = QByteArrayLiteral("DELETE");
    co_await m_context.api().json(path, std::move(options));
}

QCoro::Task<void> MarketingStore::post(QString path, QJsonObject body) {
    auto pending = beginAction();
    core::RequestOptions options = core::postRequest(core::jsonBody(body));
    co_await m_context.api().json(std::move(path), std::move(options));
}

}  // namespace xianyue::marketing
