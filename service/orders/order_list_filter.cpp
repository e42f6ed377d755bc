#include "service/orders/order_list_filter.h"

#include "service/http/api_error.h"
#include "service/http/api_request.h"
#include "service/orders/order_indexes.h"
#include "service/orders/order_vocabulary.h"

using namespace Qt::StringLiterals;

namespace xianyue::service::orders {
namespace {

// The texts the keyword searches; instr() keeps the match case-sensitive, unlike LIKE.
const QStringList kKeywordColumns = {
    u"order_no"_s,    u"customer_name"_s, u"product_name"_s, u"store_name_snapshot"_s,
    u"destination"_s, u"handler_name"_s,  u"activity_name"_s};

// The coded columns the list shows as labels, with every code the list can show; the labels
// themselves come from the vocabulary, so the keyword matches the texts on screen.
struct LabelledColumn {
    QString column;
    QStringList codes;
    QString (*label)(const QString& code);
};

const QList<LabelledColumn>& labelledColumns() {
    static const QList<LabelledColumn> columns = {
        {u"list_tab"_s, {kTabConfirmed, kTabReserved, kTabOfflineAdjustment}, &orderTypeLabel},
        // Statuses that share a label share their filter code, so one code stands for each label.
        {u"status_filter_code"_s,
         {u"pending"_s, u"deposit_paid"_s, u"group_fee_paid"_s, u"in_progress"_s, u"completed"_s,
          u"cancelled"_s, u"refunding"_s, u"refunded"_s},
         &orderStatusLabel},
        {u"payment_status"_s,
         {u"unpaid"_s, u"partial"_s, u"paid"_s, u"pending"_s},
         &paymentStatusLabel},
    };
    return columns;
}

// "column IN (?, ...)" over the codes whose label holds the keyword (case-sensitive, like the
// text columns); empty when no label does.
QString codesNamedBy(const LabelledColumn& labelled, const QString& keyword, QVariantList& values) {
    QStringList marks;
    for (const QString& code : labelled.codes) {
        if (labelled.label(code).contains(keyword, Qt::CaseSensitive)) {
            marks.append(u"?"_s);
            values.append(code);
        }
    }
    return marks.isEmpty() ? QString()
                           : labelled.column + u" IN ("_s + marks.join(u", "_s) + u")"_s;
}

QString selectValue(const ApiRequest& request, const QString& key) {
    const QString value = request.queryValue(key).trimmed();
    return value.compare(u"all"_s, Qt::CaseInsensitive) == 0 ? QString() : value;
}

std::optional<DateRange> dateRange(const ApiRequest& request, const QString& fromKey,
                                   const QString& toKey) {
    const QString from = request.queryValue(fromKey).trimmed();
    const QString to = request.queryValue(toKey).trimmed();
    if (from.isEmpty() || to.isEmpty()) {
        return std::nullopt;
    }
    return DateRange{from.left(10), to.left(10)};
}

class ConditionBuilder {
public:
    // With a search phrase, the search index is the one way in: the columns of the other
    // conditions are written "+column", which keeps SQLite from walking a whole tab or store
    // through their indexes and testing each order against the matches.
    void setSearchFirst(bool searchFirst) { m_prefix = searchFirst ? u"+"_s : QString(); }
    QString column(const QString& name) const { return m_prefix + name; }

    void add(const QString& sql, const QVariantList& values) {
        m_parts.append(sql);
        m_values.append(values);
    }
    void addEqual(const QString& column, const QString& value) {
        if (!value.isEmpty()) {
            add(this->column(column) + u" = ?"_s, {value});
        }
    }
    void addContains(const QString& column, const QString& value) {
        if (!value.isEmpty()) {
            add(u"instr("_s + this->column(column) + u", ?) > 0"_s, {value});
        }
    }
    void addBetween(const QString& column, const std::optional<DateRange>& range) {
        if (range) {
            // The stored date is empty when the order has none, and '' is below any bound.
            add(this->column(column) + u" BETWEEN ? AND ?"_s, {range->from, range->to});
        }
    }
    qsizetype parts() const { return m_parts.size(); }
    SqlCondition build() const {
        if (m_parts.isEmpty()) {
            return {};
        }
        return {u"WHERE "_s + m_parts.join(u" AND "_s), m_values};
    }

private:
    QString m_prefix;
    QStringList m_parts;
    QVariantList m_values;
};

}  // namespace

OrderListFilter readOrderListFilter(const ApiRequest& request) {
    OrderListFilter filter;
    filter.tab = selectValue(request, u"tab"_s);
    if (!filter.tab.isEmpty() && filter.tab != kTabConfirmed && filter.tab != kTabReserved &&
        filter.tab != kTabOfflineAdjustment) {
        FieldErrors errors;
        errors.add(u"tab"_s, u"订单分类：不支持该分类"_s);
        errors.throwIfAny();
    }
    filter.keyword = request.queryValue(u"keyword"_s).trimmed();
    filter.statusFilterCode = selectValue(request, u"status_filter_code"_s);
    filter.storeId = selectValue(request, u"store_id"_s);
    filter.productName = selectValue(request, u"product_name"_s);
    filter.departureId = selectValue(request, u"departure_id"_s);
    filter.handlerName = selectValue(request, u"handler_name"_s);
    filter.activityId = selectValue(request, u"activity_id"_s);
    filter.handlerId = request.queryValue(u"handler_id"_s).trimmed();
    filter.dateFrom = request.queryValue(u"date_from"_s).trimmed().left(10);
    filter.dateTo = request.queryValue(u"date_to"_s).trimmed().left(10);
    filter.departureDates = dateRange(request, u"departure_date_start"_s, u"departure_date_end"_s);
    filter.orderDates = dateRange(request, u"order_date_start"_s, u"order_date_end"_s);
    filter.workbenchStartDate = request.queryValue(u"wb_start_date"_s).trimmed().left(10);
    filter.workbenchEndDate = request.queryValue(u"wb_end_date"_s).trimmed().left(10);
    filter.workbenchStoreId = request.queryValue(u"wb_store_id"_s).trimmed();
    filter.workbenchStoreName = request.queryValue(u"wb_store_name"_s).trimmed();
    filter.workbenchStatusCodes = statusCodesMatching(request.queryValue(u"wb_status"_s));
    filter.customerId = request.queryValue(u"customer_id"_s).trimmed();
    return filter;
}

SqlCondition orderListCondition(const OrderListFilter& filter) {
    ConditionBuilder where;
    // A keyword that names a type or status label matches rows whose texts do not hold it, so
    // the text search index may only narrow the rows when no label is named.
    QStringList labelAlternatives;
    QVariantList labelValues;
    if (!filter.keyword.isEmpty()) {
        for (const LabelledColumn& labelled : labelledColumns()) {
            const QString named = codesNamedBy(labelled, filter.keyword, labelValues);
            if (!named.isEmpty()) {
                labelAlternatives.append(named);
            }
        }
    }
    const QString phrase = filter.keyword.isEmpty() || !labelAlternatives.isEmpty()
                               ? QString()
                               : searchPhrase(filter.keyword);
    where.setSearchFirst(!phrase.isEmpty());
    where.addEqual(u"list_tab"_s, filter.tab);
    if (!filter.keyword.isEmpty()) {
        // The search index narrows the orders to its matches; the exact test below still
        // decides, so the index can only make the search faster, never different.
        if (!phrase.isEmpty()) {
            where.add(u"rowid IN (SELECT rowid FROM orders_search WHERE orders_search MATCH ?)"_s,
                      {phrase});
        }
        QStringList alternatives;
        QVariantList values;
        for (const QString& column : kKeywordColumns) {
            alternatives.append(u"instr("_s + column + u", ?) > 0"_s);
            values.append(filter.keyword);
        }
        alternatives.append(labelAlternatives);
        values.append(labelValues);
        where.add(u"("_s + alternatives.join(u" OR "_s) + u")"_s, values);
    }
    where.addEqual(u"status_filter_code"_s, filter.statusFilterCode);
    where.addEqual(u"store_id"_s, filter.storeId);
    where.addContains(u"product_name"_s, filter.productName);
    where.addEqual(u"departure_id"_s, filter.departureId);
    where.addContains(u"handler_name"_s, filter.handlerName);
    if (!filter.activityId.isEmpty()) {
        where.add(where.column(u"order_id"_s) +
                      u" IN (SELECT order_id FROM order_bodies"
                      " WHERE json_extract(body, '$.activity_id') = ?)"_s,
                  {filter.activityId});
    }
    if (!filter.handlerId.isEmpty()) {
        // Orders keep the handler's name; the employee register maps the id to it.
        where.add(where.column(u"handler_name"_s) +
                      u" = (SELECT json_extract(body, '$.name') FROM records"
                      " WHERE collection = 'employees' AND id = ?)"_s,
                  {filter.handlerId});
    }
    if (!filter.dateFrom.isEmpty()) {
        where.add(where.column(u"order_date"_s) + u" >= ?"_s, {filter.dateFrom});
    }
    if (!filter.dateTo.isEmpty()) {
        where.add(where.column(u"order_date"_s) + u" <= ?"_s, {filter.dateTo + u" 99"_s});
    }
    where.addBetween(u"departure_date"_s, filter.departureDates);
    where.addBetween(u"order_date"_s, filter.orderDates);
    if (!filter.workbenchStartDate.isEmpty()) {
        where.add(where.column(u"order_date"_s) + u" >= ?"_s, {filter.workbenchStartDate});
    }
    if (!filter.workbenchEndDate.isEmpty()) {
        const QString orderDate = where.column(u"order_date"_s);
        where.add(orderDate + u" <> '' AND "_s + orderDate + u" <= ?"_s, {filter.workbenchEndDate});
    }
    where.addEqual(u"store_id"_s, filter.workbenchStoreId);
    where.addEqual(u"store_name_snapshot"_s, filter.workbenchStoreName);
    if (!filter.workbenchStatusCodes.isEmpty()) {
        QStringList marks;
        QVariantList values;
        for (const QString& code : filter.workbenchStatusCodes) {
            marks.append(u"?"_s);
            values.append(code);
        }
        // Stored status codes are lower case, like the codes matched here.
        where.add(where.column(u"status"_s) + u" IN ("_s + marks.join(u", "_s) + u")"_s, values);
    }
    if (!filter.customerId.isEmpty()) {
        where.add(where.column(u"order_id"_s) +
                      u" IN (SELECT order_id FROM order_bodies"
                      " WHERE json_extract(body, '$.customer_id') = ?"
                      " OR json_extract(body, '$.contact_phone') ="
                      " (SELECT phone FROM customers WHERE customer_id = ?))"_s,
                  {filter.customerId, filter.customerId});
    }
    SqlCondition condition = where.build();
    if (where.parts() == (filter.tab.isEmpty() ? 0 : 1)) {
        condition.wholeTab = filter.tab;
    }
    return condition;
}

}  // namespace xianyue::service::orders
