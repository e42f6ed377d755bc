/*
 * Turns a customer JSON record and the service's profile JSON into the portrait figures. For each
 * figure the profile value is used when its key is present and not null. Otherwise the figure is
 * estimated from the customer record with the public rule functions and marked derived. Estimates
 * build on each other: order count feeds the score, average, frequency, shares and trend, and the
 * score feeds the level. The caller supplies the used and unused coupon row counts and the day
 * that anchors the estimated trend months.
 */
#include "client/customers/detail/customer_portrait.h"

#include "client/core/common/json_read.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

// Coarse tiers: zero or negative spend gives 0 orders. Any positive spend below 30,000 gives 1, so
// no spend yields 2; for example 45,000 gives 3.
int estimatedOrderCount(double totalSpent) {
    if (totalSpent <= 0)
        return 0;
    if (totalSpent >= 100'000)
        return 5;
    if (totalSpent >= 60'000)
        return 4;
    if (totalSpent >= 30'000)
        return 3;
    return 1;
}

// Spending earns one point per 2,500, rounded and capped at 55. Orders earn 5 each, capped at 25.
// Status earns 12, 8 or 3. Example: 45,000 spent, 3 orders, active gives 18 + 15 + 12 = 45. The
// clamp keeps a negative spend from producing a score below zero.
int estimatedScore(double totalSpent, int orderCount, const QString& status) {
    const int spending = std::min(55, int(std::lround(totalSpent / 2'500)));
    const int orders = std::min(25, orderCount * 5);
    const int activity = status == u"active" ? 12 : status == u"pending" ? 8 : 3;
    return std::clamp(spending + orders + activity, 0, 100);
}

// Score bands are 85 and up, 65–84, 40–64, and below 40; the example score of 45 falls in the
// third band.
QString levelForScore(int score) {
    if (score >= 85)
        return u"高价值客户"_s;
    if (score >= 65)
        return u"潜力客户"_s;
    if (score >= 40)
        return u"待培育客户"_s;
    return u"普通客户"_s;
}

// Frequency bands are zero or fewer orders, exactly one, two to three, and four or more.
QString frequencyTextFor(int orderCount) {
    if (orderCount <= 0)
        return u"暂无消费"_s;
    if (orderCount == 1)
        return u"低频消费"_s;
    if (orderCount <= 3)
        return u"稳定复购"_s;
    return u"高频复购"_s;
}

// The average is banded at 50,000, 20,000 and 10,000. Any positive value below 10,000 gets the
// lowest band, and zero or negative means no spending.
QString amountBracket(double average) {
    if (average >= 50'000)
        return u"5 万以上"_s;
    if (average >= 20'000)
        return u"2 万-5 万"_s;
    if (average >= 10'000)
        return u"1 万-2 万"_s;
    if (average > 0)
        return u"1 万以下"_s;
    return u"暂无消费"_s;
}

// Months 6–8, 9–10 and 1–2 have their own seasons. Months 3–5, 11–12 and out-of-range values all
// fall to the last label.
QString seasonOfMonth(int month) {
    if (month >= 6 && month <= 8)
        return u"暑期"_s;
    if (month == 9 || month == 10)
        return u"秋季"_s;
    if (month == 1 || month == 2)
        return u"寒假"_s;
    return u"平季"_s;
}

// Tags and the latest destination are joined into one text and the keywords are tried in list
// order, so the first match wins. For example, tags holding both the parent-child and the
// photography keywords give the parent-child label. With no match, enterprise customers get the
// team-building label and everyone else the regular tour label.
QString productTypeLabel(const QStringList& tags, const QString& latestDestination,
                         const QString& customerType) {
    const QString haystack = tags.join(u' ') + u' ' + latestDestination;
    const QList<std::pair<QString, QString>> keywords{{u"包车"_s, u"定制包车"_s},
                                                      {u"研学"_s, u"研学游"_s},
                                                      {u"亲子"_s, u"亲子游"_s},
                                                      {u"摄影"_s, u"摄影团"_s}};
    for (const auto& [keyword, label] : keywords) {
        if (haystack.contains(keyword))
            return label;
    }
    return customerType == u"enterprise" ? u"企业团建"_s : u"常规跟团"_s;
}

namespace {

// Rounds to two decimal places, for example 33.3333 to 33.33.
double round2(double value) {
    return std::round(value * 100) / 100;
}

// Entries of a distribution with their percentages: given ones kept, missing ones count ÷ total.
QList<PortraitShare> readShares(const QJsonArray& list) {
    QList<PortraitShare> shares;
    // The total counts every item, including ones skipped below for lacking a label, so computed
    // percentages share that denominator. Example: counts 3 and 1 with no given percent give 75
    // and 25.
    double totalCount = 0;
    for (const QJsonValue& value : list)
        totalCount += json::firstNumber(value.toObject(), {u"count", u"value"}).value_or(0);
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        PortraitShare share;
        share.label = json::firstText(item, {u"label", u"name", u"type", u"range"});
        if (share.label.isEmpty())
            continue;
        share.count = json::firstNumber(item, {u"count", u"value"}).value_or(0);
        const std::optional<double> percent = json::firstNumber(item, {u"percent", u"percentage"});
        share.percent = percent          ? *percent
                        : totalCount > 0 ? round2(share.count / totalCount * 100)
                                         : 0;
        shares.append(share);
    }
    return shares;
}

// A key holding JSON null counts as absent and triggers an estimate, while a given zero counts as
// present.
bool has(const QJsonObject& profile, const QString& key) {
    const QJsonValue value = profile.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Top-level tag names and those under custom_fields are concatenated without removing duplicates.
QStringList tagsOf(const QJsonObject& customer) {
    QStringList tags = json::toTextList(customer.value(u"tag_names"_s));
    tags +=
        json::toTextList(json::toObject(customer.value(u"custom_fields"_s)).value(u"tag_names"_s));
    return tags;
}

// Candidate names come from the latest destination, both wanted destinations and the visited list.
// Each is trimmed, empties are dropped and repeats are counted. The stable sort keeps first-seen
// order among equal counts, and only the top four are kept.
QList<PortraitDestination> estimatedDestinations(const QJsonObject& customer) {
    const QJsonObject custom = json::toObject(customer.value(u"custom_fields"_s));
    QStringList names;
    names << json::firstText(customer, {u"latest_destination"})
          << json::firstText(customer, {u"wanted_destination"})
          << json::firstText(custom, {u"wanted_destination"})
          << json::toTextList(customer.value(u"visited_destinations"_s));
    QList<PortraitDestination> destinations;
    for (const QString& raw : std::as_const(names)) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        auto found = std::find_if(destinations.begin(), destinations.end(),
                                  [&](const PortraitDestination& d) { return d.name == name; });
        if (found != destinations.end())
            ++found->count;
        else
            destinations.append({name, 1});
    }
    std::stable_sort(destinations.begin(), destinations.end(),
                     [](const auto& a, const auto& b) { return a.count > b.count; });
    if (destinations.size() > 4)
        destinations.resize(4);
    return destinations;
}

// Builds six months ending with today's month (i = 1 is five months back). Score, spending and
// orders ramp linearly up to their full value; a score of 45 gives 7.5, 15, … 45. With no positive
// spending the months are still listed, but every value stays zero.
QList<PortraitTrendPoint> estimatedTrend(int score, double spent, int orders, QDate today) {
    QList<PortraitTrendPoint> points;
    for (int i = 1; i <= 6; ++i) {
        PortraitTrendPoint point;
        point.month = today.addMonths(i - 6).toString(u"yyyy-MM"_s);
        if (spent > 0) {
            point.score = round2(score * i / 6.0);
            point.spending = round2(spent * i / 6.0);
            point.orders = round2(orders * i / 6.0);
        }
        points.append(point);
    }
    return points;
}

// Every item becomes a point, even one without a month, and missing numbers read as 0.
QList<PortraitTrendPoint> readTrend(const QJsonArray& list) {
    QList<PortraitTrendPoint> points;
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        points.append({json::firstText(item, {u"month", u"label", u"date"}),
                       json::firstNumber(item, {u"score", u"value"}).value_or(0),
                       json::firstNumber(item, {u"spending", u"amount"}).value_or(0),
                       json::firstNumber(item, {u"orders", u"order_count"}).value_or(0)});
    }
    return points;
}

}  // namespace

CustomerPortrait deriveCustomerPortrait(const PortraitInput& input) {
    const QJsonObject& customer = input.customer;
    const QJsonObject& profile = input.profile;
    CustomerPortrait portrait;
    // The status code prefers `status_code`. The shown text prefers `status_text`, falling back to
    // the mapped label, or to the raw code when it has no mapping.
    const QString status = json::firstText(customer, {u"status_code", u"status"});
    static const QMap<QString, QString> statusTexts{{u"active"_s, u"活跃客户"_s},
                                                    {u"pending"_s, u"待跟进客户"_s},
                                                    {u"inactive"_s, u"无效客户"_s},
                                                    {u"sleeping"_s, u"沉睡客户"_s}};
    portrait.statusText =
        json::firstText(customer, {u"status_text"}, statusTexts.value(status, status));
    portrait.totalSpent = json::firstNumber(customer, {u"total_spent"}).value_or(0);

    // The order count must be settled first, because `orders` below drives every later estimate
    // whether it was given or estimated.
    if (has(profile, u"order_count"_s)) {
        portrait.orderCount.value = int(json::firstNumber(profile, {u"order_count"}).value_or(0));
    } else {
        portrait.orderCount = {estimatedOrderCount(portrait.totalSpent), true};
    }
    const int orders = portrait.orderCount.value;
    if (has(profile, u"rfm_score"_s)) {
        portrait.score.value = int(json::firstNumber(profile, {u"rfm_score"}).value_or(0));
    } else {
        portrait.score = {estimatedScore(portrait.totalSpent, orders, status), true};
    }
    // The estimated level uses whichever score was settled above, so a given score with no given
    // level still yields a level.
    if (has(profile, u"customer_level"_s))
        portrait.level.value = json::firstText(profile, {u"customer_level"});
    else
        portrait.level = {levelForScore(portrait.score.value), true};
    if (has(profile, u"avg_order_amount"_s)) {
        portrait.averageOrderAmount.value =
            json::firstNumber(profile, {u"avg_order_amount"}).value_or(0);
    } else {
        // The average is total spent over orders, and 0 when there are no orders to avoid dividing
        // by zero.
        portrait.averageOrderAmount = {orders > 0 ? portrait.totalSpent / orders : 0, true};
    }
    if (has(profile, u"purchase_frequency_text"_s))
        portrait.frequencyText.value = json::firstText(profile, {u"purchase_frequency_text"});
    else
        portrait.frequencyText = {frequencyTextFor(orders), true};
    portrait.lastPurchaseDate =
        json::firstText(customer, {u"last_purchase_date", u"last_travel_date"});
    portrait.lastInteractionDate =
        json::firstText(customer, {u"last_interaction_date", u"last_follow_up_at"});

    // Without a given distribution, a single share at 100% is made only when there are orders.
    // With zero orders the list stays empty and the figure is not marked derived.
    if (has(profile, u"product_type_distribution"_s)) {
        portrait.productTypes.value =
            readShares(json::toArray(profile.value(u"product_type_distribution"_s)));
    } else if (orders > 0) {
        const QString label =
            productTypeLabel(tagsOf(customer), json::firstText(customer, {u"latest_destination"}),
                             json::firstText(customer, {u"customer_type"}));
        portrait.productTypes = {{{label, double(orders), 100}}, true};
    }
    if (has(profile, u"amount_distribution"_s)) {
        portrait.amountBrackets.value =
            readShares(json::toArray(profile.value(u"amount_distribution"_s)));
    } else {
        // A single bracket share from the average. With zero orders it is the no-spending band at
        // 0%.
        const QString bracket = amountBracket(portrait.averageOrderAmount.value);
        portrait.amountBrackets = {{{bracket, double(orders), orders > 0 ? 100.0 : 0.0}}, true};
    }

    const QJsonObject preference = json::toObject(profile.value(u"travel_preference"_s));
    const QJsonArray givenDestinations = json::toArray(preference.value(u"destinations"_s));
    // Unlike the other figures, a present but empty list also falls back to the estimate. Entries
    // may be plain strings or objects; a string entry reads from an empty object, so its count
    // defaults to 1.
    if (!givenDestinations.isEmpty()) {
        for (const QJsonValue& value : givenDestinations) {
            const QJsonObject item = value.toObject();
            const QString name =
                value.isString() ? value.toString() : json::firstText(item, {u"name", u"label"});
            if (!name.isEmpty())
                portrait.destinations.value.append(
                    {name, int(json::firstNumber(item, {u"count"}).value_or(1))});
        }
    } else {
        portrait.destinations = {estimatedDestinations(customer), true};
    }
    const QString givenSeason = json::firstText(preference, {u"season", u"preferred_season"});
    if (!givenSeason.isEmpty()) {
        portrait.season.value = givenSeason;
    } else {
        // The last travel date is preferred, with the birthday as the fallback. Its first ten
        // characters must parse as yyyy-MM-dd; otherwise the season is an empty string that is
        // still marked derived.
        const QString day = json::firstText(customer, {u"last_travel_date"},
                                            json::firstText(customer, {u"birthday"}));
        const QDate date = QDate::fromString(day.left(10), u"yyyy-MM-dd"_s);
        portrait.season = {date.isValid() ? seasonOfMonth(date.month()) : QString(), true};
    }

    if (has(profile, u"value_trend"_s)) {
        portrait.valueTrend.value = readTrend(json::toArray(profile.value(u"value_trend"_s)));
    } else {
        portrait.valueTrend = {
            estimatedTrend(portrait.score.value, portrait.totalSpent, orders, input.today), true};
    }

    // Purchase history and coupon records are passed through as given and never estimated.
    portrait.purchaseHistory = json::toArray(customer.value(u"purchase_history"_s));
    portrait.couponRecords = json::toArray(customer.value(u"coupon_acquisition_records"_s));

    CustomerPortrait::Coupons coupons;
    // Coupons count as given when any one of the three count keys is present, and missing keys
    // read as 0. The total is at least used plus unused: coupon_count 2 with 3 used and 1 unused
    // gives 4.
    const bool givenCoupons = has(profile, u"coupon_count"_s) ||
                              has(profile, u"used_coupon_count"_s) ||
                              has(profile, u"unused_coupon_count"_s);
    if (givenCoupons) {
        const auto number = [&](const QString& key) {
            return int(json::toNumber(profile.value(key)).value_or(0));
        };
        coupons.used = number(u"used_coupon_count"_s);
        coupons.unused = number(u"unused_coupon_count"_s);
        coupons.total = std::max(number(u"coupon_count"_s), coupons.used + coupons.unused);
        coupons.expired = number(u"expired_coupon_count"_s);
        coupons.discount = json::toNumber(profile.value(u"total_discount_amount"_s)).value_or(0);
        portrait.coupons.value = coupons;
    } else {
        // The estimate takes the caller's row counts, with the total at least the number of coupon
        // records. The discount is 3% of total spent rounded to a whole number, for example 45,000
        // gives 1,350. The expired count stays 0.
        coupons.used = input.usedCouponRows;
        coupons.unused = input.unusedCouponRows;
        coupons.total =
            std::max<int>(coupons.used + coupons.unused, int(portrait.couponRecords.size()));
        coupons.discount = std::round(portrait.totalSpent * 0.03);
        portrait.coupons = {coupons, true};
    }

    if (has(profile, u"interaction_channels"_s)) {
        for (const QJsonValue& value : json::toArray(profile.value(u"interaction_channels"_s))) {
            const QJsonObject item = value.toObject();
            portrait.interactions.value.append(
                {json::firstText(item, {u"channel", u"label", u"name"}),
                 int(json::firstNumber(item, {u"count", u"value"}).value_or(0))});
        }
    } else {
        // Only follow-up evidence yields an estimated channel: one phone follow-up entry counting
        // the follow-ups, or 1 when only a last follow-up time exists. With neither, the list
        // stays empty and not derived.
        const int followUps = int(json::toArray(customer.value(u"follow_ups"_s)).size());
        const bool lastFollowUp = !json::firstText(customer, {u"last_follow_up_at"}).isEmpty();
        if (followUps > 0 || lastFollowUp)
            portrait.interactions = {{{u"电话跟进"_s, followUps > 0 ? followUps : 1}}, true};
    }
    // The activity summary and its records are passed through, and are empty when the profile
    // lacks them.
    portrait.activitySummary = json::toObject(profile.value(u"activity_summary"_s));
    portrait.activityRecords = json::toArray(portrait.activitySummary.value(u"records"_s));
    return portrait;
}

}  // namespace xianyue::customers
