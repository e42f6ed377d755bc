/*
 * Pure functions over the settlement service's JSON. They parse a precheck answer, pick versions
 * by status, decide whether an item can be waived and whether finalizing is allowed, build the
 * finalize body's exception list, and label product base cost lines. Exceptions are keyed by item
 * code and count only for waivable items, and the base-cost freshness item is never waivable even
 * when the service marks it so. Every version lookup takes the first match in list order, so the
 * order of the incoming list decides which version counts.
 */
#include "client/orders/detail/settlement_rules.h"

#include "client/core/common/json_read.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace json = core::json;

namespace {

// Statuses are compared trimmed and lowercased, so " Settled " matches "settled". The statuses
// passed in must therefore be lowercase.
std::optional<QJsonObject> firstWithStatus(const QList<QJsonObject>& versions,
                                           const QStringList& statuses) {
    for (const QJsonObject& version : versions) {
        if (statuses.contains(version.value(u"status"_s).toString().trimmed().toLower())) {
            return version;
        }
    }
    return std::nullopt;
}

// "PASSED" counts as passed. Any other status, including an empty one, does not.
bool isPassed(const PrecheckItem& item) {
    return item.status.compare(u"passed"_s, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<PrecheckResult> readPrecheckResult(const QJsonValue& answer) {
    const QJsonObject object = json::toObject(answer);
    // Returning nothing here lets callers tell "no result" apart from a result that has no items.
    if (object.isEmpty()) {
        return std::nullopt;
    }
    PrecheckResult result;
    result.canFinalize = json::isSet(object.value(u"can_finalize"_s));
    // The amounts are copied as raw JSON. A key missing from the answer stays missing, because
    // QJsonObject drops an undefined value on insert.
    for (const QString& key : {u"gross_revenue"_s, u"coupon_cost"_s, u"direct_cost_total"_s,
                               u"refund_amount"_s, u"net_profit"_s}) {
        result.amounts.insert(key, object.value(key));
    }
    // An entry that is not an object becomes an item whose fields are all empty.
    for (const QJsonValue& entry : json::toArray(object.value(u"items"_s))) {
        const QJsonObject item = entry.toObject();
        result.items.append(PrecheckItem{
            .code = json::firstText(item, {u"code"}),
            .name = json::firstText(item, {u"name"}),
            .status = json::firstText(item, {u"status"}),
            .message = json::firstText(item, {u"message"}),
            .required = json::isSet(item.value(u"required"_s)),
            .waivable = json::isSet(item.value(u"waivable"_s)),
        });
    }
    return result;
}

std::optional<QJsonObject> settledVersion(const QList<QJsonObject>& versions) {
    return firstWithStatus(versions, {u"settled"_s});
}

std::optional<QJsonObject> currentPrecheckVersion(const QList<QJsonObject>& versions) {
    return firstWithStatus(versions, {u"prechecked"_s, u"precheck_failed"_s});
}

// A current precheck version wins over the settled one. For example, settled v3 with prechecked v4
// gives 4, settled v3 alone gives 3, and neither gives 0. A version value that is not an integer
// also gives 0.
qint64 expectedVersion(const QList<QJsonObject>& versions) {
    std::optional<QJsonObject> version = currentPrecheckVersion(versions);
    if (!version) {
        version = settledVersion(versions);
    }
    return version ? json::toInteger(version->value(u"version"_s)).value_or(0) : 0;
}

bool isBaseCostItem(const PrecheckItem& item) {
    return item.code == kBaseCostFreshItem;
}

// The base-cost freshness item is refused even when the service flags it as waivable.
bool isWaivable(const PrecheckItem& item) {
    return item.waivable && !isBaseCostItem(item);
}

// When the freshness item is absent from the result, no reallocation is reported.
bool baseCostNeedsReallocation(const PrecheckResult& result) {
    for (const PrecheckItem& item : result.items) {
        if (isBaseCostItem(item) && !isPassed(item)) {
            return true;
        }
    }
    return false;
}

// Each item passes if it is not required, has passed, or is waivable and has an exception. For
// example, a required, failed, waivable item "x" passes only with an exception for "x" present,
// and even an empty reason counts. With no precheck the answer is false, and with no items it is
// true.
bool mayFinalize(bool userMayFinalize, const std::optional<PrecheckResult>& precheck,
                 const Exceptions& exceptions) {
    if (!userMayFinalize || !precheck) {
        return false;
    }
    for (const PrecheckItem& item : precheck->items) {
        const bool settled = !item.required || isPassed(item) ||
                             (isWaivable(item) && exceptions.contains(item.code));
        if (!settled) {
            return false;
        }
    }
    return true;
}

// Exceptions whose code matches no waivable item in the current precheck, such as leftovers from
// an earlier precheck, are left out.
QJsonArray exceptionList(const std::optional<PrecheckResult>& precheck,
                         const Exceptions& exceptions) {
    QJsonArray list;
    if (!precheck) {
        return list;
    }
    for (const PrecheckItem& item : precheck->items) {
        if (isWaivable(item) && exceptions.contains(item.code)) {
            list.append(
                QJsonObject{{u"code"_s, item.code}, {u"reason"_s, exceptions.value(item.code)}});
        }
    }
    return list;
}

// Any one of the three fields is enough to mark a base cost line.
bool isBaseCostLine(const QJsonObject& line) {
    return line.value(u"line_type"_s).toString() == u"product_base_cost" ||
           line.value(u"cost_category"_s).toString() == u"product_base_cost" ||
           line.value(u"allocation_scope"_s).toString() == u"product";
}

QString baseCostLineName(const QJsonObject& line) {
    const QString name =
        json::firstText(line, {u"cost_name_snapshot", u"category_name", u"subject_name"});
    if (name.isEmpty()) {
        return u"未命名成本项"_s;
    }
    // Checking the prefix first keeps a name that already has it from getting it twice.
    return name.startsWith(u"线路基础成本"_s) ? name : u"线路基础成本 · "_s + name;
}

QString baseCostLineSource(const QJsonObject& line) {
    QStringList parts;
    const QString product = json::firstText(line, {u"product_name_snapshot", u"product_name"});
    if (!product.isEmpty()) {
        parts.append(product);
    }
    if (const QString pool = json::firstText(line, {u"pool_no"}); !pool.isEmpty()) {
        parts.append(u"成本单 "_s + pool);
    }
    if (const QString run = json::firstText(line, {u"run_no"}); !run.isEmpty()) {
        parts.append(u"分摊版本 V"_s + run);
    }
    // For example, product "A" with run "2" and no pool gives "A · 分摊版本 V2".
    return parts.isEmpty() ? u"按线路有效订单数均摊"_s : parts.join(u" · "_s);
}

}  // namespace xianyue::orders::detail
