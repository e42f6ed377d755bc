#pragma once

// The rules of the order's financial settlement that need no widgets: which version is settled,
// which version a finalize or revision expects, when an item may be waived and when finalizing is
// allowed, and how settlement lines are told apart.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace xianyue::orders::detail {

// The precheck item of the product base cost freshness; it can never be waived.
inline constexpr QStringView kBaseCostFreshItem = u"product_base_cost_fresh";

struct PrecheckItem {
    QString code;
    QString name;
    QString status;
    QString message;
    bool required = false;
    bool waivable = false;
};

struct PrecheckResult {
    bool canFinalize = false;
    QJsonObject
        amounts;  // gross_revenue, coupon_cost, direct_cost_total, refund_amount, net_profit
    QList<PrecheckItem> items;
};

// Nothing for an answer that is no object or an empty one.
std::optional<PrecheckResult> readPrecheckResult(const QJsonValue& answer);

// The first version whose status is `settled`; the first `prechecked` or `precheck_failed`.
std::optional<QJsonObject> settledVersion(const QList<QJsonObject>& versions);
std::optional<QJsonObject> currentPrecheckVersion(const QList<QJsonObject>& versions);
// The `version` of the current precheck version, else of the settled one, else 0.
qint64 expectedVersion(const QList<QJsonObject>& versions);

bool isBaseCostItem(const PrecheckItem& item);
bool isWaivable(const PrecheckItem& item);
// The base-cost freshness item is present and has not passed.
bool baseCostNeedsReallocation(const PrecheckResult& result);

// Finance exceptions by item code.
using Exceptions = QHash<QString, QString>;
// Every item is not required, passed, or waivable with an exception; and the user may finalize.
bool mayFinalize(bool userMayFinalize, const std::optional<PrecheckResult>& precheck,
                 const Exceptions& exceptions);
// The finalize body's `exceptions`, in the order of the precheck items.
QJsonArray exceptionList(const std::optional<PrecheckResult>& precheck,
                         const Exceptions& exceptions);

// A product base cost line: `line_type` or `cost_category` is product_base_cost, or the
// allocation scope is `product`.
bool isBaseCostLine(const QJsonObject& line);
// "线路基础成本 · {name}", the name when it already starts so, "未命名成本项" without one.
QString baseCostLineName(const QJsonObject& line);
// "{product} · 成本单 {pool} · 分摊版本 V{run}", else "按线路有效订单数均摊".
QString baseCostLineSource(const QJsonObject& line);

}  // namespace xianyue::orders::detail
