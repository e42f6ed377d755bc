/*
 * Reads departures from the service's snake_case JSON into DepartureRecord, with its roster
 * tourists, capacity orders and ground arrangements, accepting several alternate key names for
 * most fields. Each type also has a camelCase toJson/fromJson pair that carries it whole, and
 * RosterTourist::payload and departurePayload build the snake_case bodies sent back when saving.
 * While reading, service codes are normalised: the departure status is derived from capacity and
 * bookings, capacity states are folded to three codes, and arrangement states become display
 * labels. Seat counts, bookability, trip length, default values for a new departure and the roster
 * export name are worked out from the same record.
 */
#include "client/tours/departure_record.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"

#include <QJsonArray>

#include <algorithm>

namespace xianyue::tours {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

QString text(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return json::firstText(object, keys);
}

// A missing or unreadable number counts as 0.
double number(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return json::firstNumber(object, keys).value_or(0);
}

// The int conversion drops any fraction, so 3.7 becomes 3.
int whole(const QJsonObject& object, std::initializer_list<QStringView> keys) {
    return int(number(object, keys));
}

// Reads a single key and keeps a missing value apart from 0, so putOptional can leave the key out
// again when writing.
std::optional<double> optionalNumber(const QJsonObject& object, QStringView key) {
    return json::toNumber(object.value(key));
}

QString dayOf(const QString& value) {
    return value.left(10);
}

// Drops entries that are not objects, so each list reader sees only objects.
QJsonArray objectsOf(const QJsonValue& value) {
    QJsonArray list;
    for (const QJsonValue entry : json::toArray(value)) {
        if (entry.isObject())
            list.append(entry);
    }
    return list;
}

void putOptional(QJsonObject& object, const QString& key, const std::optional<double>& value) {
    if (value)
        object.insert(key, *value);
}

// A fully paid order always reads "已确认全款". Otherwise both payment status texts are joined and
// lowercased and searched for "pending" or "confirm"; since "confirmed" contains "confirm", a
// confirmed status also gives "待财务确认". For example, "PENDING" with an empty second status gives
// "pending ", which matches.
QString collectionStatusOf(const QJsonObject& raw, bool fullyPaid) {
    if (fullyPaid)
        return u"已确认全款"_s;
    const QString combined =
        (text(raw, {u"finance_payment_status"}) + u' ' + text(raw, {u"payment_status"})).toLower();
    if (combined.contains(u"pending") || combined.contains(u"confirm"))
        return u"待财务确认"_s;
    return u"已登记定金"_s;
}

// Folds every code but "confirmed" and "rejected", including an empty one, into "pending".
QString capacityCode(const QString& value) {
    if (value == u"confirmed" || value == u"rejected")
        return value;
    return u"pending"_s;
}

}  // namespace

// --- vocabularies

QStringList departureStatusCodes() {
    // The same five codes deriveDepartureStatus can return.
    return {u"recruiting"_s, u"full"_s, u"in_progress"_s, u"completed"_s, u"cancelled"_s};
}

QString departureStatusLabel(const QString& code) {
    static const QHash<QString, QString> labels{{u"recruiting"_s, u"招募中"_s},
                                                {u"full"_s, u"已满员"_s},
                                                {u"in_progress"_s, u"出团中"_s},
                                                {u"completed"_s, u"已结束"_s},
                                                {u"cancelled"_s, u"已取消"_s}};
    return labels.value(code, u"未知状态"_s);
}

QString departureStatusTone(const QString& code) {
    if (code == u"recruiting")
        return u"warn"_s;
    if (code == u"full" || code == u"completed")
        return u"success"_s;
    if (code == u"in_progress")
        return u"info"_s;
    if (code == u"cancelled")
        return u"danger"_s;
    // An unknown code gets an empty tone.
    return {};
}

QString accountingStatusLabel(const QString& code) {
    // Only "accounted" reads as done here; unlike ledgerAccountingLabel, "settled" also reads
    // "待报账".
    return code == u"accounted" ? u"已报账"_s : u"待报账"_s;
}

// --- roster

QJsonObject RosterTourist::toJson() const {
    // The camelCase form keeps id and age, which payload leaves out.
    return {{u"id"_s, id},           {u"name"_s, name},
            {u"gender"_s, gender},   {u"idCard"_s, idCard},
            {u"age"_s, age},         {u"phone"_s, phone},
            {u"touristType"_s, touristType}, {u"orderNo"_s, orderNo},
            {u"customerName"_s, customerName}, {u"handlerName"_s, handlerName},
            {u"remark"_s, remark}};
}

// A gender other than "女" becomes "男"; age defaults to 18 and tourist type to "成人" when they are
// missing or of the wrong JSON type.
RosterTourist RosterTourist::fromJson(const QJsonObject& j) {
    RosterTourist t;
    t.id = j.value(u"id"_s).toString();
    t.name = j.value(u"name"_s).toString();
    t.gender = j.value(u"gender"_s).toString() == u"女" ? u"女"_s : u"男"_s;
    t.idCard = j.value(u"idCard"_s).toString();
    t.age = j.value(u"age"_s).toInt(18);
    t.phone = j.value(u"phone"_s).toString();
    t.touristType = j.value(u"touristType"_s).toString(u"成人"_s);
    t.orderNo = j.value(u"orderNo"_s).toString();
    t.customerName = j.value(u"customerName"_s).toString();
    t.handlerName = j.value(u"handlerName"_s).toString();
    t.remark = j.value(u"remark"_s).toString();
    return t;
}

// The snake_case body sent when a tourist is saved; it carries neither the id nor the age.
QJsonObject RosterTourist::payload() const {
    return {{u"name"_s, name},
            {u"gender"_s, gender},
            {u"id_card"_s, idCard},
            {u"phone"_s, phone},
            {u"tourist_type"_s, touristType},
            {u"order_no"_s, orderNo},
            {u"customer_name"_s, customerName},
            {u"handler_name"_s, handlerName},
            {u"remark"_s, remark}};
}

// The id is taken from "roster_id", then "order_tourist_id", then "id", and the type prefers the
// service's display label over its code. A missing age gives 0 here, not the 18 that fromJson
// uses.
RosterTourist readRosterTourist(const QJsonObject& raw) {
    RosterTourist t;
    t.id = text(raw, {u"roster_id", u"order_tourist_id", u"id"});
    t.name = text(raw, {u"name"});
    t.gender = text(raw, {u"gender"}) == u"女" ? u"女"_s : u"男"_s;
    t.idCard = text(raw, {u"id_card", u"idCard"});
    t.age = whole(raw, {u"age"});
    t.phone = text(raw, {u"phone"});
    t.touristType = text(raw, {u"tourist_type_label", u"tourist_type", u"touristType"});
    t.orderNo = text(raw, {u"order_no", u"orderNo"});
    t.customerName = text(raw, {u"customer_name", u"customerName"});
    t.handlerName = text(raw, {u"handler_name", u"handlerName"});
    t.remark = text(raw, {u"remark"});
    return t;
}

// --- capacity orders

QString capacityStatusLabel(const QString& code) {
    if (code == u"confirmed")
        return u"已确认"_s;
    if (code == u"rejected")
        return u"已驳回"_s;
    return u"待确认"_s;
}

// Comparing labels makes every code except "confirmed" and "rejected" count as pending. The
// collection status must be exactly "已确认全款", which collectionStatusOf gives only for fully paid
// orders.
bool isConfirmable(const CapacityOrder& order) {
    return order.collectionStatus == u"已确认全款" && capacityStatusLabel(order.capacityStatus) ==
                                                          u"待确认";
}

QStringList confirmableOrderIds(const QList<CapacityOrder>& orders) {
    QStringList ids;
    for (const CapacityOrder& order : orders) {
        if (isConfirmable(order))
            ids.append(order.id);
    }
    return ids;
}

// Adds the tourist counts of the orders whose ids are selected; ids with no order add nothing. For
// example, orders A with 3 seats and B with 2, both selected, give 5.
int selectedSeats(const QList<CapacityOrder>& orders, const QStringList& selectedIds) {
    int seats = 0;
    for (const CapacityOrder& order : orders) {
        if (selectedIds.contains(order.id))
            seats += order.touristCount;
    }
    return seats;
}

QJsonObject CapacityOrder::toJson() const {
    QJsonArray people;
    for (const CapacityTourist& t : tourists) {
        people.append(QJsonObject{{u"name"_s, t.name},
                                  {u"type"_s, t.type},
                                  {u"phone"_s, t.phone},
                                  {u"idCard"_s, t.idCard},
                                  {u"remark"_s, t.remark}});
    }
    return {{u"id"_s, id},
            {u"orderNo"_s, orderNo},
            {u"orderDate"_s, orderDate},
            {u"productName"_s, productName},
            {u"orderRemark"_s, orderRemark},
            {u"customerName"_s, customerName},
            {u"contactPerson"_s, contactPerson},
            {u"contactPhone"_s, contactPhone},
            {u"handlerName"_s, handlerName},
            {u"touristCount"_s, touristCount},
            {u"amount"_s, amount},
            {u"confirmedPaymentAmount"_s, confirmedPaymentAmount},
            {u"isFullyPaid"_s, isFullyPaid},
            {u"collectionStatus"_s, collectionStatus},
            {u"capacityStatus"_s, capacityStatus},
            {u"tourists"_s, people}};
}

// The capacity status is normalised again through capacityCode; the collection status is kept as
// the label text it already holds.
CapacityOrder CapacityOrder::fromJson(const QJsonObject& j) {
    CapacityOrder o;
    o.id = j.value(u"id"_s).toString();
    o.orderNo = j.value(u"orderNo"_s).toString();
    o.orderDate = j.value(u"orderDate"_s).toString();
    o.productName = j.value(u"productName"_s).toString();
    o.orderRemark = j.value(u"orderRemark"_s).toString();
    o.customerName = j.value(u"customerName"_s).toString();
    o.contactPerson = j.value(u"contactPerson"_s).toString();
    o.contactPhone = j.value(u"contactPhone"_s).toString();
    o.handlerName = j.value(u"handlerName"_s).toString();
    o.touristCount = j.value(u"touristCount"_s).toInt();
    o.amount = j.value(u"amount"_s).toDouble();
    o.confirmedPaymentAmount = j.value(u"confirmedPaymentAmount"_s).toDouble();
    o.isFullyPaid = j.value(u"isFullyPaid"_s).toBool();
    o.collectionStatus = j.value(u"collectionStatus"_s).toString();
    o.capacityStatus = capacityCode(j.value(u"capacityStatus"_s).toString());
    for (const QJsonValue entry : j.value(u"tourists"_s).toArray()) {
        const QJsonObject t = entry.toObject();
        o.tourists.append({t.value(u"name"_s).toString(), t.value(u"type"_s).toString(),
                           t.value(u"phone"_s).toString(), t.value(u"idCard"_s).toString(),
                           t.value(u"remark"_s).toString()});
    }
    return o;
}

// The customer name falls back to the contact person, and the tourist count is taken from
// "capacity_seats", not from the number of tourists listed.
CapacityOrder readCapacityOrder(const QJsonObject& raw) {
    CapacityOrder o;
    o.id = text(raw, {u"order_id", u"id"});
    o.orderNo = text(raw, {u"order_no"});
    o.orderDate = dayOf(text(raw, {u"order_date", u"created_at"}));
    o.productName = text(raw, {u"product_name"});
    o.orderRemark = text(raw, {u"order_remark"});
    o.customerName = text(raw, {u"customer_name", u"contact_person"});
    o.contactPerson = text(raw, {u"contact_person"});
    o.contactPhone = text(raw, {u"contact_phone"});
    o.handlerName = text(raw, {u"handler_name"});
    o.touristCount = whole(raw, {u"capacity_seats"});
    o.amount = number(raw, {u"total_amount"});
    o.confirmedPaymentAmount = number(raw, {u"confirmed_payment_amount"});
    // Only a JSON true counts as fully paid; a text "true" or the number 1 does not.
    o.isFullyPaid = raw.value(u"is_fully_paid"_s) == QJsonValue(true);
    o.collectionStatus = collectionStatusOf(raw, o.isFullyPaid);
    o.capacityStatus = capacityCode(text(raw, {u"capacity_status"}));
    for (const QJsonValue entry : objectsOf(raw.value(u"tourists"_s))) {
        const QJsonObject t = entry.toObject();
        o.tourists.append({text(t, {u"name"}),
                           text(t, {u"display_tourist_type", u"tourist_type", u"type"}),
                           text(t, {u"phone"}), text(t, {u"id_card", u"idCard"}),
                           text(t, {u"remark"})});
    }
    return o;
}

// --- arrangements

QString GroundArrangement::kindLabel() const {
    // An arrangement with no agent id is an other expense rather than a ground agency.
    return agentId.isEmpty() ? u"其他费用"_s : u"地接社"_s;
}

QJsonObject GroundArrangement::toJson() const {
    return {{u"id"_s, id},
            {u"agentId"_s, agentId},
            {u"name"_s, name},
            {u"contactPerson"_s, contactPerson},
            {u"contactPhone"_s, contactPhone},
            {u"address"_s, address},
            {u"totalCost"_s, totalCost},
            {u"payableAmount"_s, payableAmount},
            {u"confirmationStatus"_s, confirmationStatus},
            {u"payableStatus"_s, payableStatus},
            {u"remark"_s, remark}};
}

GroundArrangement GroundArrangement::fromJson(const QJsonObject& j) {
    GroundArrangement a;
    a.id = j.value(u"id"_s).toString();
    a.agentId = j.value(u"agentId"_s).toString();
    a.name = j.value(u"name"_s).toString();
    a.contactPerson = j.value(u"contactPerson"_s).toString();
    a.contactPhone = j.value(u"contactPhone"_s).toString();
    a.address = j.value(u"address"_s).toString();
    a.totalCost = j.value(u"totalCost"_s).toDouble();
    a.payableAmount = j.value(u"payableAmount"_s).toDouble();
    a.confirmationStatus = j.value(u"confirmationStatus"_s).toString();
    a.payableStatus = j.value(u"payableStatus"_s).toString();
    a.remark = j.value(u"remark"_s).toString();
    return a;
}

// The name is taken from "agent_name", then from agentNames looked up by agent id, then from the
// nested "items" object. The confirmation and payable states are stored as display labels, not
// codes.
GroundArrangement readGroundArrangement(const QJsonObject& raw,
                                        const QHash<QString, QString>& agentNames) {
    const QJsonObject items = json::toObject(raw.value(u"items"_s));
    GroundArrangement a;
    a.id = text(raw, {u"arrangement_id", u"id"});
    a.agentId = text(raw, {u"agent_id"});
    a.name = text(raw, {u"agent_name"});
    if (a.name.isEmpty())
        a.name = agentNames.value(a.agentId);
    if (a.name.isEmpty())
        a.name = text(items, {u"agent_name", u"ground_agency_name", u"name"});
    a.contactPerson = text(raw, {u"contact_person"});
    a.contactPhone = text(raw, {u"contact_phone"});
    a.address = text(raw, {u"address"});
    if (a.address.isEmpty())
        a.address = text(items, {u"address", u"region"});
    a.totalCost = number(raw, {u"total_cost", u"cost"});
    // The payable amount falls back to the total cost only when "payable_amount" is absent.
    a.payableAmount = json::firstNumber(raw, {u"payable_amount"}).value_or(a.totalCost);
    a.confirmationStatus =
        text(raw, {u"confirmation_status"}) == u"confirmed" ? u"已确认"_s : u"待确认"_s;
    const QString payable = text(raw, {u"payable_status"});
    a.payableStatus = payable == u"paid"                                        ? u"已支付"_s
                      : payable == u"partial" || payable == u"partially_paid" ? u"部分支付"_s
                                                                                : u"待支付"_s;
    a.remark = text(raw, {u"remark"});
    if (a.remark.isEmpty())
        a.remark = text(items, {u"remark"});
    if (a.remark.isEmpty())
        a.remark = text(raw, {u"service_item"});
    return a;
}

// --- the record

QList<FinanceItem> DepartureRecord::financeItems() const {
    // One cost item per arrangement; an arrangement with no name shows "临时地接安排".
    QList<FinanceItem> items;
    for (const GroundArrangement& a : agencies) {
        items.append({u"地接成本"_s, a.name.isEmpty() ? u"临时地接安排"_s : a.name, a.totalCost,
                      a.confirmationStatus, a.remark});
    }
    return items;
}

// Running, finished and cancelled states come from the service; any other status is worked out
// from the seats. For example, 20 confirmed out of 20 gives "full", and a capacity of 0 never
// reads as full, so a departure with no capacity set stays "recruiting".
QString deriveDepartureStatus(const QString& serviceStatus, int maxCapacity, int confirmedCount) {
    if (serviceStatus == u"in_progress" || serviceStatus == u"departed")
        return u"in_progress"_s;
    if (serviceStatus == u"completed" || serviceStatus == u"cancelled")
        return serviceStatus;
    return maxCapacity > 0 && confirmedCount >= maxCapacity ? u"full"_s : u"recruiting"_s;
}

DepartureRecord readDeparture(const QJsonObject& raw, const QHash<QString, QString>& agentNames) {
    DepartureRecord d;
    d.id = text(raw, {u"departure_id", u"id"});
    d.productId = text(raw, {u"product_id"});
    d.productName = text(raw, {u"product_name"});
    d.tourCode = text(raw, {u"tour_code"});
    d.departureDate = dayOf(text(raw, {u"departure_date"}));
    d.returnDate = dayOf(text(raw, {u"return_date"}));
    d.departureCity = text(raw, {u"departure_city"});
    d.adultPrice = number(raw, {u"adult_price", u"price_adult"});
    d.maxCapacity = whole(raw, {u"max_capacity", u"total_seats"});
    d.confirmedCount = whole(raw, {u"booked_seats", u"current_count"});
    d.pendingCount = whole(raw, {u"pending_seats"});
    // The seat counts must be read before this line, because the derived status depends on them.
    d.status = deriveDepartureStatus(text(raw, {u"status"}), d.maxCapacity, d.confirmedCount);
    d.accountingStatus = json::firstText(raw, {u"accounting_status"}, u"pending"_s);
    const QJsonObject leader = json::toObject(raw.value(u"leader"_s));
    // The leader's name prefers the nested "leader" object, while the leader id below prefers the
    // top-level field; the two lookups fall back in opposite orders.
    d.leaderName = text(leader, {u"name"});
    if (d.leaderName.isEmpty())
        d.leaderName = text(raw, {u"leader_name"});
    d.leaderId = text(raw, {u"leader_id"});
    if (d.leaderId.isEmpty())
        d.leaderId = text(leader, {u"leader_id", u"employee_id"});
    // The operator name is always a copy of the leader name.
    d.operatorName = d.leaderName;
    d.internalRemark = text(raw, {u"internal_remark"});
    for (const QJsonValue entry : objectsOf(raw.value(u"tourists"_s)))
        d.tourists.append(readRosterTourist(entry.toObject()));
    // Arrangements are read from "agencies" or, failing that, "ground_arrangements".
    for (const QJsonValue entry :
         objectsOf(json::firstPresent(raw, {u"agencies", u"ground_arrangements"})
                       .value_or(QJsonValue())))
        d.agencies.append(readGroundArrangement(entry.toObject(), agentNames));
    for (const QJsonValue entry : objectsOf(raw.value(u"capacity_orders"_s)))
        d.capacityOrders.append(readCapacityOrder(entry.toObject()));
    d.settledIncome = optionalNumber(raw, u"settled_income");
    d.settledCost = optionalNumber(raw, u"settled_cost");
    d.settledProfit = optionalNumber(raw, u"settled_profit");
    return d;
}

// The settled amounts and the finance object are written only when present, so fromJson gives them
// back empty rather than 0.
QJsonObject DepartureRecord::toJson() const {
    QJsonArray roster;
    for (const RosterTourist& t : tourists)
        roster.append(t.toJson());
    QJsonArray arrangements;
    for (const GroundArrangement& a : agencies)
        arrangements.append(a.toJson());
    QJsonArray orders;
    for (const CapacityOrder& o : capacityOrders)
        orders.append(o.toJson());
    QJsonObject j{{u"id"_s, id},
                  {u"productId"_s, productId},
                  {u"productName"_s, productName},
                  {u"tourCode"_s, tourCode},
                  {u"departureDate"_s, departureDate},
                  {u"returnDate"_s, returnDate},
                  {u"departureCity"_s, departureCity},
                  {u"adultPrice"_s, adultPrice},
                  {u"maxCapacity"_s, maxCapacity},
                  {u"confirmedCount"_s, confirmedCount},
                  {u"pendingCount"_s, pendingCount},
                  {u"status"_s, status},
                  {u"accountingStatus"_s, accountingStatus},
                  {u"leaderName"_s, leaderName},
                  {u"leaderId"_s, leaderId},
                  {u"operatorName"_s, operatorName},
                  {u"internalRemark"_s, internalRemark},
                  {u"tourists"_s, roster},
                  {u"agencies"_s, arrangements},
                  {u"capacityOrders"_s, orders}};
    putOptional(j, u"settledIncome"_s, settledIncome);
    putOptional(j, u"settledCost"_s, settledCost);
    putOptional(j, u"settledProfit"_s, settledProfit);
    if (finance)
        j.insert(u"finance"_s, *finance);
    return j;
}

// Status defaults to "recruiting" and accounting status to "pending"; dates are taken as they
// stand, without cutting them to the day.
DepartureRecord DepartureRecord::fromJson(const QJsonObject& j) {
    DepartureRecord d;
    d.id = j.value(u"id"_s).toString();
    d.productId = j.value(u"productId"_s).toString();
    d.productName = j.value(u"productName"_s).toString();
    d.tourCode = j.value(u"tourCode"_s).toString();
    d.departureDate = j.value(u"departureDate"_s).toString();
    d.returnDate = j.value(u"returnDate"_s).toString();
    d.departureCity = j.value(u"departureCity"_s).toString();
    d.adultPrice = j.value(u"adultPrice"_s).toDouble();
    d.maxCapacity = j.value(u"maxCapacity"_s).toInt();
    d.confirmedCount = j.value(u"confirmedCount"_s).toInt();
    d.pendingCount = j.value(u"pendingCount"_s).toInt();
    d.status = j.value(u"status"_s).toString(u"recruiting"_s);
    d.accountingStatus = j.value(u"accountingStatus"_s).toString(u"pending"_s);
    d.leaderName = j.value(u"leaderName"_s).toString();
    d.leaderId = j.value(u"leaderId"_s).toString();
    d.operatorName = j.value(u"operatorName"_s).toString();
    d.internalRemark = j.value(u"internalRemark"_s).toString();
    for (const QJsonValue entry : j.value(u"tourists"_s).toArray())
        d.tourists.append(RosterTourist::fromJson(entry.toObject()));
    for (const QJsonValue entry : j.value(u"agencies"_s).toArray())
        d.agencies.append(GroundArrangement::fromJson(entry.toObject()));
    for (const QJsonValue entry : j.value(u"capacityOrders"_s).toArray())
        d.capacityOrders.append(CapacityOrder::fromJson(entry.toObject()));
    d.settledIncome = optionalNumber(j, u"settledIncome");
    d.settledCost = optionalNumber(j, u"settledCost");
    d.settledProfit = optionalNumber(j, u"settledProfit");
    if (j.value(u"finance"_s).isObject())
        d.finance = j.value(u"finance"_s).toObject();
    return d;
}

// Pending seats count as taken. For example, 20 seats with 15 confirmed and 3 pending leave 2;
// overbooking gives 0, never a negative number.
int remainingSeats(const DepartureRecord& departure) {
    return std::max(0, departure.maxCapacity - departure.confirmedCount - departure.pendingCount);
}

// A departure is bookable only when its status is open, it has seats left and its day text does
// not sort before today's; a departure on the current day is still bookable.
bool isBookable(const DepartureRecord& departure, const QDate& today) {
    static const QStringList closed{u"in_progress"_s, u"completed"_s, u"cancelled"_s, u"full"_s};
    if (closed.contains(departure.status) || remainingSeats(departure) <= 0)
        return false;
    return departure.departureDate.left(10) >= core::dayText(today);
}

// Counts both ends of the trip, so a return two days after departure gives "3 天". A date that
// cannot be parsed, or a return before the departure, gives "-".
QString tripLengthText(const QString& departureDate, const QString& returnDate) {
    const std::optional<QDate> from = core::parseDayText(departureDate.left(10));
    const std::optional<QDate> to = core::parseDayText(returnDate.left(10));
    if (!from || !to || *to < *from)
        return u"-"_s;
    return QString::number(from->daysTo(*to) + 1) + u" 天"_s;
}

// Text fields are trimmed and sent only when not blank. Price and capacity are always sent, 0
// included, and each is written under both of its key names.
QJsonObject departurePayload(const DepartureRecord& d, const QList<EmployeeOption>& employees) {
    QJsonObject payload;
    const auto put = [&payload](const QString& key, const QString& value) {
        if (!value.trimmed().isEmpty())
            payload.insert(key, value.trimmed());
    };
    put(u"product_id"_s, d.productId);
    put(u"departure_date"_s, d.departureDate);
    put(u"return_date"_s, d.returnDate);
    put(u"departure_city"_s, d.departureCity);
    put(u"tour_code"_s, d.tourCode);
    payload.insert(u"adult_price"_s, d.adultPrice);
    payload.insert(u"price_adult"_s, d.adultPrice);
    payload.insert(u"total_seats"_s, d.maxCapacity);
    payload.insert(u"max_capacity"_s, d.maxCapacity);
    QString leaderId = d.leaderId;
    // Without an id, the leader is matched by exact name among the employees, and the first match
    // wins; with no match, no leader id is sent.
    if (leaderId.isEmpty() && !d.leaderName.isEmpty()) {
        for (const EmployeeOption& employee : employees) {
            if (employee.name == d.leaderName) {
                leaderId = employee.id;
                break;
            }
        }
    }
    put(u"leader_id"_s, leaderId);
    // "full" is derived from the seat counts when reading, so it is sent back as "recruiting".
    put(u"status"_s, d.status == u"full" ? u"recruiting"_s : d.status);
    put(u"internal_remark"_s, d.internalRemark);
    return payload;
}

// A new departure starts today with 20 seats, recruiting and not yet accounted.
DepartureRecord newDeparture(const QDate& today) {
    DepartureRecord d;
    d.departureDate = core::dayText(today);
    d.maxCapacity = 20;
    d.status = u"recruiting"_s;
    d.accountingStatus = u"pending"_s;
    return d;
}

// The day count includes the departure day, so 3 days from a departure gives the departure day
// plus 2. An unparseable date or fewer than one day gives an empty text.
QString returnDateFor(const QString& departureDate, int days) {
    const std::optional<QDate> from = core::parseDayText(departureDate.left(10));
    if (!from || days < 1)
        return {};
    return core::dayText(from->addDays(days - 1));
}

QString rosterExportFileName(const DepartureRecord& departure) {
    // The tour code is used as it stands when it is not blank; otherwise the id is used. Path and
    // wildcard characters then become underscores, so "A/B" becomes "A_B".
    QString code = departure.tourCode.trimmed().isEmpty() ? departure.id : departure.tourCode;
    for (const QChar c : QStringView(u"\\/:*?\"<>|")) {
        code.replace(c, u'_');
    }
    return u"团期游客信息_"_s + code + u".xlsx"_s;
}

}  // namespace xianyue::tours
