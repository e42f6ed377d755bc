/*
 * Turns the query parameters of a customer list request into a CustomerListFilter, and that filter
 * into a parameterised WHERE clause. readCustomerListFilter validates as it reads and throws
 * ApiError::invalid for bad money, days, months, id lists or match fields, so
 * customerListCondition can take the values as well-formed. The condition starts with the pool
 * clause and adds one AND clause per set filter. It pushes the bound values in the same order as
 * their ? marks. Request text enters only as bound values, except matchField, which is limited to
 * three column names.
 */
#include "service/customers/customer_list_filter.h"

#include "service/customers/customer_tables.h"
#include "service/http/api_error.h"
#include "service/http/api_request.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace xianyue::service::customers {
namespace {

// Upper bound on distinct ids, checked separately for customer_ids and excluded_customer_ids after
// duplicates are dropped.
constexpr int kMaxIdsInQuery = 1000;

// The value is trimmed, and "all" becomes empty, which every reader here treats as no filter.
QString filterValue(const ApiRequest& request, const QString& name) {
    const QString value = request.queryValue(name).trimmed();
    return value == u"all"_s ? QString() : value;
}

// Only "true" or "1", in any case and with surrounding whitespace, count as set; "yes" or "on"
// read as false.
bool flag(const ApiRequest& request, const QString& name) {
    const QString value = request.queryValue(name).trimmed().toLower();
    return value == u"true"_s || value == u"1"_s;
}

// Empty or "all" means no bound. Otherwise the text must parse as a number of yuan not below zero,
// and it is converted to fen by fenOf.
std::optional<qint64> money(const ApiRequest& request, const QString& name) {
    const QString value = filterValue(request, name);
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double yuan = value.toDouble(&ok);
    if (!ok || yuan < 0)
        throw ApiError::invalid(u"消费额区间必须是不小于 0 的数字"_s);
    return fenOf(yuan);
}

// Splits on commas, trims each part, and drops empty and repeated ids while keeping first-seen
// order, so " a,b,,a " gives [a, b]. The limit counts ids after duplicates are removed.
QStringList ids(const ApiRequest& request, const QString& name) {
    QStringList result;
    for (const QString& part : request.queryValue(name).split(u',')) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !result.contains(id))
            result.append(id);
    }
    if (result.size() > kMaxIdsInQuery)
        throw ApiError::invalid(u"一次最多查询 1000 位客户"_s);
    return result;
}

// A LIKE pattern matching `text` literally anywhere.
QString containsPattern(const QString& text) {
    QString escaped = text;
    // The backslash is escaped first so the backslashes added for % and _ are not doubled again:
    // 50%_off becomes %50\%\_off%, read with ESCAPE '\'.
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + escaped + u"%"_s;
}

// Returns count placeholders joined by commas, so 3 gives "?, ?, ?" and 0 gives an empty string.
QString marks(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(u"?"_s);
    return list.join(u", "_s);
}

}  // namespace

// The keyword is capped at 200 characters. inPool is not read from the request and stays false
// here.
CustomerListFilter readCustomerListFilter(const ApiRequest& request) {
    CustomerListFilter filter;
    filter.premiumOnly = flag(request, u"premium_only"_s);
    filter.keyword = filterValue(request, u"keyword"_s).left(200);
    filter.visitedDestination = filterValue(request, u"visited_destination"_s);
    filter.wantedDestination = filterValue(request, u"wanted_destination"_s);
    filter.tagId = filterValue(request, u"tag_id"_s);
    filter.ownerId = filterValue(request, u"owner_id"_s);
    filter.storeId = filterValue(request, u"store_id"_s);
    filter.customerType = filterValue(request, u"customer_type"_s);
    filter.categoryId = filterValue(request, u"category_id"_s);
    filter.minSpentFen = money(request, u"min_total_spent"_s);
    filter.maxSpentFen = money(request, u"max_total_spent"_s);
    filter.noFollowSince = filterValue(request, u"no_follow_since"_s);
    // The day must match yyyy-MM-dd exactly, so a one-digit month or day fails.
    if (!filter.noFollowSince.isEmpty() &&
        !QDate::fromString(filter.noFollowSince, u"yyyy-MM-dd"_s).isValid())
        throw ApiError::invalid(u"no_follow_since 必须是 YYYY-MM-DD 日期"_s);
    // The month must be a whole number from 1 to 12, so "0", "13" or "May" fail. When no month is
    // given, birthdayMonth stays 0, meaning no filter.
    const QString month = filterValue(request, u"birthday_month"_s);
    if (!month.isEmpty()) {
        bool ok = false;
        filter.birthdayMonth = month.toInt(&ok);
        if (!ok || filter.birthdayMonth < 1 || filter.birthdayMonth > 12)
            throw ApiError::invalid(u"birthday_month 必须是 1 到 12"_s);
    }
    filter.customerIds = ids(request, u"customer_ids"_s);
    filter.excludedCustomerIds = ids(request, u"excluded_customer_ids"_s);
    // The order forms' lookups name their fields `identity` and `name`.
    filter.matchField = filterValue(request, u"match_field"_s);
    if (filter.matchField == u"identity")
        filter.matchField = u"id_card"_s;
    else if (filter.matchField == u"name")
        filter.matchField = u"customer_name"_s;
    filter.matchValue = filterValue(request, u"match_value"_s);
    static const QStringList matchable = {u"phone"_s, u"id_card"_s, u"customer_name"_s};
    if (!filter.matchField.isEmpty() && !matchable.contains(filter.matchField))
        throw ApiError::invalid(u"match_field 只能是 phone、id_card 或 customer_name"_s);
    return filter;
}

// Each add call appends a clause and its values together, which keeps the ? marks and the bound
// values aligned.
SqlCondition customerListCondition(const CustomerListFilter& filter) {
    QStringList clauses;
    SqlCondition condition;
    const auto add = [&](const QString& clause, const QVariantList& values) {
        clauses.append(clause);
        condition.values.append(values);
    };
    // This clause is always added, so the result always begins "WHERE is_in_pool = ?" and never
    // mixes pool and register customers.
    add(u"is_in_pool = ?"_s, {filter.inPool ? 1 : 0});
    if (filter.premiumOnly)
        add(u"is_premium = 1"_s, {});
    if (!filter.keyword.isEmpty()) {
        const QString pattern = containsPattern(filter.keyword);
        // The same pattern is bound twice, once for each ? mark.
        add(u"(customer_name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\')"_s,
            {pattern, pattern});
    }
    if (!filter.visitedDestination.isEmpty())
        add(u"visited_destinations LIKE ? ESCAPE '\\'"_s,
            {containsPattern(filter.visitedDestination)});
    if (!filter.wantedDestination.isEmpty())
        add(u"wanted_destination LIKE ? ESCAPE '\\'"_s,
            {containsPattern(filter.wantedDestination)});
    // The id is searched with pipes on both sides, so tag 7 matches "|7|" but not "|17|".
    if (!filter.tagId.isEmpty())
        add(u"tag_ids LIKE ? ESCAPE '\\'"_s, {containsPattern(u"|"_s + filter.tagId + u"|"_s)});
    if (!filter.ownerId.isEmpty())
        add(u"owner_id = ?"_s, {filter.ownerId});
    if (!filter.storeId.isEmpty())
        add(u"store_id = ?"_s, {filter.storeId});
    if (!filter.customerType.isEmpty())
        add(u"customer_type = ?"_s, {filter.customerType});
    if (!filter.categoryId.isEmpty())
        add(u"category_id = ?"_s, {filter.categoryId});
    // The optional is tested for presence rather than value, so a bound of 0 fen still adds a
    // clause.
    if (filter.minSpentFen)
        add(u"total_spent_fen >= ?"_s, {*filter.minSpentFen});
    if (filter.maxSpentFen)
        add(u"total_spent_fen <= ?"_s, {*filter.maxSpentFen});
    // Days compare as strings. Customers whose last_follow_up_at is NULL never match, because a
    // comparison with NULL is not true in SQL.
    if (!filter.noFollowSince.isEmpty())
        add(u"last_follow_up_at < ?"_s, {filter.noFollowSince});
    if (filter.birthdayMonth > 0)
        add(u"birth_month = ?"_s, {filter.birthdayMonth});
    // One ? mark per id, up to the 1000-id limit enforced when reading.
    if (!filter.customerIds.isEmpty()) {
        QVariantList values;
        for (const QString& id : filter.customerIds)
            values.append(id);
        add(u"customer_id IN ("_s + marks(int(values.size())) + u")"_s, values);
    }
    if (!filter.excludedCustomerIds.isEmpty()) {
        QVariantList values;
        for (const QString& id : filter.excludedCustomerIds)
            values.append(id);
        add(u"customer_id NOT IN ("_s + marks(int(values.size())) + u")"_s, values);
    }
    if (!filter.matchField.isEmpty()) {
        // The column name is one of the three fixed names checked when reading.
        add(filter.matchField + u" = ?"_s, {filter.matchValue});
    }
    condition.sql = u"WHERE "_s + clauses.join(u" AND "_s);
    return condition;
}

}  // namespace xianyue::service::customers
