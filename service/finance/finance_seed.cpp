/*
 * Fills the finance collections with demo data: receiving accounts and ground agents, ledger
 * records built from the newest orders, payables from the stored tour departures, invoice
 * applications and two months of salaries. demoOrders reads the orders table straight through the
 * database and turns fen into yuan, and orderRecord shapes one order into a ledger entry. The
 * other seeders read collections already in the record store: tour_departures and employees. When
 * those are empty, the loops insert nothing. addFinanceSeeders registers the five seeders under
 * names with the ranks 70 to 74.
 */
#include "service/finance/finance_seed.h"

#include "service/finance/finance_data.h"
#include "service/orders/business_day.h"
#include "service/seed/seed_registry.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDate>
#include <QJsonArray>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

using namespace finance;

// Order fields as the seeders need them: dates cut to their first ten characters, amounts in yuan.
struct DemoOrder {
    QString id, number, customer, product, store, handler, orderDate, departureDate;
    double total = 0, paid = 0;
};

// Returns at most limit orders, newest order_date first and order_no breaking ties. Fen become
// yuan by dividing by 100, so 1234500 fen gives 12345.0.
QList<DemoOrder> demoOrders(const Database& database, int limit) {
    QSqlQuery rows = database.run(
        u"SELECT order_id, order_no, customer_name, product_name, store_name_snapshot, "
        "handler_name, order_date, departure_date, total_fen, paid_fen FROM orders "
        "ORDER BY order_date DESC, order_no DESC LIMIT ?"_s,
        {limit});
    QList<DemoOrder> orders;
    while (rows.next()) {
        orders.append({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                       rows.value(3).toString(), rows.value(4).toString(), rows.value(5).toString(),
                       rows.value(6).toString().left(10), rows.value(7).toString().left(10),
                       rows.value(8).toLongLong() / 100.0, rows.value(9).toLongLong() / 100.0});
    }
    return orders;
}

// Any type other than income gets the refund category and description. settlement_amount is 72% of
// the amount, so 1000 gives 720. A coupon of 50 goes only to order numbers ending in 3. Only
// confirmed entries get a ticket number: HD plus the last eight characters of the order number.
QJsonObject orderRecord(const DemoOrder& order, const QString& type, double amount,
                        const QString& status, const QString& day) {
    const bool income = type == u"income"_s;
    return {
        {u"type"_s, type},
        {u"status"_s, status},
        {u"order_id"_s, order.id},
        {u"order_no"_s, order.number},
        {u"customer_name"_s, order.customer},
        {u"product_name"_s, order.product},
        {u"departure_name"_s, order.product},
        {u"departure_date"_s, order.departureDate},
        {u"store_name_snapshot"_s, order.store},
        {u"employee_name"_s, order.handler},
        {u"operator_name"_s, order.handler},
        {u"amount"_s, money(amount)},
        {u"record_date"_s, day},
        {u"category_name"_s, income ? u"订单收款"_s : u"订单退款"_s},
        {u"description"_s,
         income ? u"订单收款："_s + order.number : u"订单退款："_s + order.number},
        {u"source_service"_s, u"order-service"_s},
        {u"payment_method"_s, u"bank_transfer"_s},
        {u"settlement_amount"_s, money(amount * 0.72)},
        {u"coupon_discount"_s, order.number.endsWith(u'3') ? 50.0 : 0.0},
        {u"ticket_no"_s, status == u"confirmed"_s ? u"HD"_s + order.number.right(8) : QString()}};
}

void seedLedger(SeedContext& seed) {
    const QDate today = orders::businessToday();
    const QList<DemoOrder> orders = demoOrders(seed.database, 48);
    for (int i = 0; i < orders.size(); ++i) {
        const DemoOrder& order = orders.at(i);
        // An order with no payment books 30% of its total as the deposit, so a total of 5000 with
        // nothing paid gives 1500.
        const double deposit = order.paid > 0 ? order.paid : money(order.total * 0.3);
        // Orders at indices 0, 3, 6 and so on are left pending, so the ledger mixes pending and
        // confirmed income.
        const QString status = i % 3 == 0 ? u"pending"_s : u"confirmed"_s;
        seed.records.insert(recordsCollection(),
                            orderRecord(order, u"income"_s, deposit, status, order.orderDate));
        // The balance falls due a week before departure: a plan node of its own.
        const double balance = money(order.total - deposit);
        // Only even-indexed orders that still owe something get a second, pending income node for
        // the balance.
        if (balance > 0 && i % 2 == 0) {
            const QDate due = QDate::fromString(order.departureDate, Qt::ISODate).addDays(-7);
            // Every fourth node is already past due, so the demo shows overdue plans.
            const QDate when = i % 4 == 0 || !due.isValid() ? today.addDays(-3 - i) : due;
            const QString day = when.toString(Qt::ISODate);
            seed.records.insert(recordsCollection(),
                                orderRecord(order, u"income"_s, balance, u"pending"_s, day));
        }
        // A pending expense of 20% of the deposit goes only to i = 4, 13, 22, 31 and 40. (-i) % 5
        // is negative or zero in C++, so those land 4, 3, 2, 1 and 0 days before today.
        if (i % 9 == 4) {
            seed.records.insert(recordsCollection(),
                                orderRecord(order, u"expense"_s, money(deposit * 0.2), u"pending"_s,
                                            today.addDays(-i % 5).toString(Qt::ISODate)));
        }
    }
    // Falls back to a fixed store name when there are no orders, so the manual entries always
    // carry one.
    const QString store = orders.isEmpty() ? u"杭州总店"_s : orders.first().store;
    // Four hand-written entries of type, description, amount and status. Each takes its category
    // from the text before the full-width colon in its description.
    const QList<std::tuple<QString, QString, double, QString>> manual = {
        {u"expense"_s, u"办公费用：门店打印耗材"_s, 860.0, u"confirmed"_s},
        {u"expense"_s, u"房租：三月门店租金"_s, 18000.0, u"confirmed"_s},
        {u"income"_s, u"其他收入：旅游保险返佣"_s, 1250.5, u"pending"_s},
        {u"expense"_s, u"宣传费用：春季线路海报"_s, 2300.0, u"rejected"_s},
    };
    for (int i = 0; i < manual.size(); ++i) {
        const auto& [type, description, amount, status] = manual.at(i);
        seed.records.insert(recordsCollection(),
                            {{u"type"_s, type},
                             {u"status"_s, status},
                             {u"description"_s, description},
                             {u"category_name"_s, description.section(u'：', 0, 0)},
                             {u"amount"_s, amount},
                             {u"record_date"_s, today.addDays(-3 * i - 1).toString(Qt::ISODate)},
                             {u"store_name_snapshot"_s, store},
                             {u"operator_name"_s, u"沈若溪"_s},
                             {u"employee_name"_s, u"沈若溪"_s},
                             {u"source_service"_s, u"enterprise-desktop-2.0"_s}});
    }
}

// Both collections use ids from SeedContext::stableId, built on keys that hold the index. id and
// account_id carry the same value, as do id and supplier_id.
void seedAccountsAndAgents(SeedContext& seed) {
    const QList<std::tuple<QString, QString, QString>> accounts = {
        {u"基本户"_s, u"招商银行杭州分行"_s, u"6214 **** **** 3021"_s},
        {u"收款专户"_s, u"中国工商银行西湖支行"_s, u"6222 **** **** 8816"_s},
        {u"备用金账户"_s, u"杭州银行文三支行"_s, u"6229 **** **** 0457"_s},
    };
    for (int i = 0; i < accounts.size(); ++i) {
        const auto& [alias, bank, masked] = accounts.at(i);
        const QString id = SeedContext::stableId(u"receiving-account:"_s + QString::number(i));
        seed.records.insert(receivingAccountsCollection(), {{u"id"_s, id},
                                                            {u"account_id"_s, id},
                                                            {u"account_alias"_s, alias},
                                                            {u"bank_name"_s, bank},
                                                            {u"masked_account_no"_s, masked},
                                                            {u"status"_s, u"active"_s}});
    }
    const QStringList agents = {u"云南彩云地接社"_s, u"桂林山水旅行社"_s, u"海南椰风地接"_s};
    for (int i = 0; i < agents.size(); ++i) {
        const QString id = SeedContext::stableId(u"ground-agent:"_s + QString::number(i));
        QJsonArray banks;
        // Each agent gets two bank accounts, and the first is the default. The masked suffix is
        // 4100 + 37 * i + b, so agent 1's second account ends in 4138.
        for (int b = 0; b < 2; ++b) {
            banks.append(QJsonObject{
                {u"account_id"_s, SeedContext::stableId(u"agent-bank:%1:%2"_s.arg(i).arg(b))},
                {u"bank_name"_s, b == 0 ? u"中国银行"_s : u"农业银行"_s},
                {u"account_holder"_s, agents.at(i)},
                {u"masked_account_no"_s, u"6217 **** **** %1"_s.arg(4100 + 37 * i + b)},
                {u"is_default"_s, b == 0}});
        }
        // The bank accounts are stored as a JSON array inside the agent record.
        seed.records.insert(groundAgentsCollection(), {{u"id"_s, id},
                                                       {u"supplier_id"_s, id},
                                                       {u"name"_s, agents.at(i)},
                                                       {u"status"_s, u"active"_s},
                                                       {u"bank_accounts"_s, banks}});
    }
}

// Uses at most the first ten departures, in the order all() returns them. Even indices become
// ground fees of 6800 + 450 * i and odd ones vehicle fees of 2200 + 120 * i. So i = 2 gives 7700,
// and i = 3 gives 2560 with status paid and nothing outstanding.
void seedPayables(SeedContext& seed) {
    const QList<QJsonObject> departures = seed.records.all(u"tour_departures"_s);
    // Only the names repeat the agents seeded above. The payables hold no agent id.
    const QStringList agents = {u"云南彩云地接社"_s, u"桂林山水旅行社"_s, u"海南椰风地接"_s};
    const QStringList statuses = {u"confirmed"_s, u"confirmed"_s, u"pending_review"_s, u"paid"_s};
    for (int i = 0; i < 10 && i < departures.size(); ++i) {
        const QJsonObject& departure = departures.at(i);
        const bool ground = i % 2 == 0;
        // Statuses cycle confirmed, confirmed, pending_review, paid by index.
        const QString status = statuses.at(i % statuses.size());
        const double planned = ground ? 6800.0 + 450 * i : 2200.0 + 120 * i;
        seed.records.insert(
            payablesCollection(),
            {{u"source_type"_s, ground ? u"departure_ground"_s : u"departure_vehicle"_s},
             {u"source_id"_s, text(departure, u"id"_s)},
             {u"departure_id"_s, text(departure, u"id"_s)},
             {u"counterparty_type"_s, u"ground_agent"_s},
             {u"counterparty_name"_s, agents.at(i % agents.size())},
             {u"departure_product_name"_s, text(departure, u"product_name"_s)},
             {u"departure_date"_s, text(departure, u"departure_date"_s)},
             {u"cost_category"_s, ground ? u"tour_fee"_s : u"vehicle"_s},
             {u"planned_amount"_s, planned},
             {u"confirmed_amount"_s, planned},
             {u"outstanding_amount"_s, status == u"paid"_s ? 0.0 : planned},
             {u"status"_s, status},
             {u"remark"_s, ground ? u"地接团费结算"_s : u"旅游大巴包车费用"_s},
             {u"created_by"_s, u"沈若溪"_s},
             {u"due_date"_s, text(departure, u"departure_date"_s)}});
    }
}

// Up to six applications from the eight newest orders. Every third one is a VAT invoice with a tax
// number, and only issued ones carry an invoice number.
void seedInvoices(SeedContext& seed) {
    const QList<DemoOrder> orders = demoOrders(seed.database, 8);
    const QStringList statuses = {u"pending"_s, u"approved"_s, u"issued"_s,
                                  u"pending"_s, u"voided"_s,   u"issued"_s};
    for (int i = 0; i < statuses.size() && i < orders.size(); ++i) {
        const DemoOrder& order = orders.at(i);
        const bool issued = statuses.at(i) == u"issued"_s;
        seed.records.insert(
            invoicesCollection(),
            {{u"application_no"_s, u"KP2026%1"_s.arg(1001 + i)},
             {u"type"_s, i % 3 == 0 ? u"vat"_s : u"ordinary"_s},
             {u"invoice_type"_s, i % 3 == 0 ? u"vat"_s : u"ordinary"_s},
             {u"title"_s, order.customer},
             {u"header_name"_s, order.customer},
             {u"applicant_name"_s, order.customer},
             {u"tax_no"_s, i % 3 == 0 ? u"91330106MA2H%1"_s.arg(3000 + i) : QString()},
             {u"invoice_no"_s, issued ? u"2433%1"_s.arg(900100 + i) : QString()},
             {u"order_no"_s, order.number},
             {u"amount"_s, money(order.total)},
             {u"status"_s, statuses.at(i)},
             {u"remark"_s, u"旅游服务费"_s}});
    }
}

// The previous and current month, each for at most the first eight employees. Components vary by
// index: for e = 3, 6500 + 900 + 200 + 0 - 420.5 - 100 gives a net of 7079.5.
void seedSalaries(SeedContext& seed) {
    const QList<QJsonObject> employees = seed.records.all(u"employees"_s);
    const QDate today = orders::businessToday();
    const QStringList months = {today.addMonths(-1).toString(u"yyyy-MM"_s),
                                today.toString(u"yyyy-MM"_s)};
    const QStringList departments = {u"销售部"_s, u"计调部"_s, u"财务部"_s};
    const QStringList departmentIds = {u"dept-sales"_s, u"dept-planning"_s, u"dept-finance"_s};
    for (int m = 0; m < months.size(); ++m) {
        for (int e = 0; e < employees.size() && e < 8; ++e) {
            const QJsonObject& employee = employees.at(e);
            const double base = 5000 + 500 * (e % 4);
            const double performance = 300.0 * (e % 5);
            const double allowance = e % 2 ? 200.0 : 0.0;
            const double operation = e % 3 == 1 ? 150.0 : 0.0;
            const double social = 420.5;
            const double deduction = e == 3 ? 100.0 : 0.0;
            const double net = base + performance + allowance + operation - social - deduction;
            QJsonObject record{{u"employee_id"_s, text(employee, u"id"_s)},
                               {u"employee_name"_s, text(employee, u"name"_s)},
                               {u"department_id"_s, departmentIds.at(e % 3)},
                               {u"department_name"_s, departments.at(e % 3)},
                               {u"salary_month"_s, months.at(m)},
                               {u"base_salary"_s, base},
                               {u"performance_salary"_s, performance},
                               {u"group_tour_allowance"_s, allowance},
                               {u"operation_fee"_s, operation},
                               {u"social_security"_s, social},
                               {u"deduction"_s, deduction},
                               {u"actual_amount"_s, money(net)},
                               {u"status"_s, m == 0 ? u"paid"_s : u"pending"_s},
                               {u"remark"_s, QString()}};
            // Even-indexed employees in the previous month get a payroll run id, which the salary
            // routes treat as read-only history.
            if (m == 0 && e % 2 == 0)
                record.insert(u"payroll_run_id"_s, u"run-"_s + months.at(m));
            seed.records.insert(salariesCollection(), record);
        }
    }
}

}  // namespace

// Each seeder is registered under a name with its rank.
void addFinanceSeeders(SeedRegistry& seeds) {
    seeds.add(u"finance-accounts"_s, 70, seedAccountsAndAgents);
    seeds.add(u"finance-ledger"_s, 71, seedLedger);
    seeds.add(u"finance-payables"_s, 72, seedPayables);
    seeds.add(u"finance-invoices"_s, 73, seedInvoices);
    seeds.add(u"finance-salaries"_s, 74, seedSalaries);
}

}  // namespace xianyue::service
