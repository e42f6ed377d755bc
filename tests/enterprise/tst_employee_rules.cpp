// The employee page's rules without a service: what the records derive, what an identity number
// fills, which organisation changes are confirmed, which "更多" entries an employee offers, how
// far a sales task is, and which detail queries are refused.
#include "client/enterprise/employee_record.h"
#include "client/enterprise/sales_task.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::enterprise;

// Tests the employee page's pure rule functions without a service or widgets, so it runs under
// QTEST_GUILESS_MAIN. Each slot has a _data table: a row gives a JSON record or plain values,
// readEmployee or readSalesTask (or direct field setting) builds the input, and one rule
// function's result is compared with the row's expectation. fillFromIdentity gets a fixed
// reference day, so rows that depend on "today" give the same result whenever the test runs. The
// rows cover the edge cases: missing fields, duplicates, a zero target, invalid dates and paging,
// and missing rights.
class EmployeeRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void derivedValues_data();
    void derivedValues();
    void storeMembershipText_data();
    void storeMembershipText();
    void identityFill_data();
    void identityFill();
    void organisationLines_data();
    void organisationLines();
    void primaryStoreFollowsChoice();
    void moreMenu_data();
    void moreMenu();
    void completion_data();
    void completion();
    void taskTexts();
    void detailQueryRefusal_data();
    void detailQueryRefusal();
    void taskFormRefusal_data();
    void taskFormRefusal();
};

void EmployeeRulesTest::derivedValues_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("role");
    // No user_id means account "none"; with no role name or code, the role label falls back to the
    // custom-role text.
    QTest::newRow("plain active employee without account")
        << QJsonObject{{u"status"_s, u"active"_s}, {u"gender"_s, u"male"_s}} << u"active"_s
        << u"none"_s << false << u"男"_s << u"自定义角色"_s;
    // employee_status is used in place of status, and the Chinese probation label maps to
    // "probation".
    QTest::newRow("employee_status wins over status, Chinese probation")
        << QJsonObject{{u"status"_s, u"active"_s},
                       {u"employee_status"_s, u"试用期"_s},
                       {u"gender"_s, u"女"_s}}
        << u"probation"_s << u"none"_s << false << u"女"_s << u"自定义角色"_s;
    // Status matching ignores case, so LEAVE reads as resigned; "inactive" reads as a disabled
    // account, and a missing gender shows "-".
    QTest::newRow("leave reads as resigned, account disabled")
        << QJsonObject{{u"status"_s, u"LEAVE"_s},
                       {u"user_id"_s, u"u1"_s},
                       {u"account_status"_s, u"inactive"_s},
                       {u"role_name"_s, u"导游"_s}}
        << u"resigned"_s << u"disabled"_s << false << u"-"_s << u"导游"_s;
    QTest::newRow("suspended, account 不可用")
        << QJsonObject{{u"status"_s, u"停职"_s},
                       {u"user_id"_s, u"u1"_s},
                       {u"account_status"_s, u"不可用"_s}}
        << u"suspended"_s << u"disabled"_s << false << u"-"_s << u"自定义角色"_s;
    // An unrecognised status counts as active. The role code Admin, in any case, makes the
    // employee an administrator and overrides role_name in the label.
    QTest::newRow("unknown status is active; admin role code")
        << QJsonObject{{u"status"_s, u"on duty"_s},
                       {u"user_id"_s, u"u1"_s},
                       {u"role_code"_s, u"Admin"_s},
                       {u"role_name"_s, u"随便"_s}}
        << u"active"_s << u"active"_s << true << u"-"_s << u"管理员"_s;
    // is_root alone makes the employee an administrator, while the label still comes from the role
    // code.
    QTest::newRow("root account is administrator whatever its role")
        << QJsonObject{{u"user_id"_s, u"u1"_s}, {u"is_root"_s, true}, {u"role_code"_s, u"staff"_s}}
        << u"active"_s << u"active"_s << true << u"-"_s << u"员工"_s;
}

void EmployeeRulesTest::derivedValues() {
    QFETCH(QJsonObject, record);
    QFETCH(QString, status);
    QFETCH(QString, account);
    QFETCH(bool, administrator);
    QFETCH(QString, gender);
    QFETCH(QString, role);
    // All five derivations below read the same parsed record.
    const Employee employee = readEmployee(record);
    QCOMPARE(employeeStatusCode(employee), status);
    QCOMPARE(accountStatusCode(employee), account);
    QCOMPARE(isAdministrator(employee), administrator);
    QCOMPARE(genderLabel(employee.gender), gender);
    QCOMPARE(employeeRoleLabel(employee), role);
}

void EmployeeRulesTest::storeMembershipText_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("text");
    // Empty ids and repeats are dropped, and the primary store is added when it is missing, giving
    // s1, s2, s3 in order, with their names joined by the Chinese list comma.
    QTest::newRow("stores plus primary without duplicates or empties")
        << QJsonObject{{u"store_ids"_s, QJsonArray{u"s1"_s, u""_s, u"s2"_s, u"s1"_s}},
                       {u"primary_store_id"_s, u"s3"_s}}
        << u"总店、滨江店、萧山店"_s;
    // With no store ids, the record's primary store name is used as given.
    QTest::newRow("only the primary store's name")
        << QJsonObject{{u"primary_store_name"_s, u"临时店"_s}} << u"临时店"_s;
    // A record with no stores at all shows "-".
    QTest::newRow("nothing") << QJsonObject{} << u"-"_s;
}

void EmployeeRulesTest::storeMembershipText() {
    QFETCH(QJsonObject, record);
    QFETCH(QString, text);
    const QHash<QString, QString> names = {
        {u"s1"_s, u"总店"_s}, {u"s2"_s, u"滨江店"_s}, {u"s3"_s, u"萧山店"_s}};
    QCOMPARE(xianyue::enterprise::storeMembershipText(readEmployee(record), names), text);
}

void EmployeeRulesTest::identityFill_data() {
    QTest::addColumn<QString>("idCard");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("expectedCard");
    QTest::addColumn<QString>("expectedBirthday");
    QTest::addColumn<QString>("expectedGender");
    // The card's birthday digits give the birthday, and the even 17th digit gives female.
    QTest::newRow("1949-12-31 with an even 17th digit")
        << u"110101194912310021"_s << QString() << QString() << u"110101194912310021"_s
        << u"1949-12-31"_s << u"female"_s;
    // An odd 17th digit gives male, and a trailing lower-case x is returned upper-cased.
    QTest::newRow("odd 17th digit and a lower-case x")
        << u"11010119900307001x"_s << QString() << QString() << u"11010119900307001X"_s
        << u"1990-03-07"_s << u"male"_s;
    // An impossible month fills neither field, but the card itself is still returned.
    QTest::newRow("month 13 fills nothing") << u"110101199013070011"_s << QString() << QString()
                                            << u"110101199013070011"_s << QString() << QString();
    // A birthday after the reference day counts as invalid and fills nothing.
    QTest::newRow("a date after today fills nothing")
        << u"110101203001010011"_s << QString() << QString() << u"110101203001010011"_s << QString()
        << QString();
    // A birthday and gender that are already given are kept, even when the card would say
    // otherwise.
    QTest::newRow("given values stay") << u"110101194912310021"_s << u"1950-01-01"_s << u"male"_s
                                       << u"110101194912310021"_s << u"1950-01-01"_s << u"male"_s;
    // A card one character short fills nothing.
    QTest::newRow("17 characters fill nothing") << u"11010119491231002"_s << QString() << QString()
                                                << u"11010119491231002"_s << QString() << QString();
}

void EmployeeRulesTest::identityFill() {
    QFETCH(QString, idCard);
    QFETCH(QString, birthday);
    QFETCH(QString, gender);
    QFETCH(QString, expectedCard);
    QFETCH(QString, expectedBirthday);
    QFETCH(QString, expectedGender);
    // A fixed "today" keeps the future-date row stable whatever day the test runs.
    const IdentityFill fill = fillFromIdentity(idCard, birthday, gender, QDate(2026, 12, 16));
    QCOMPARE(fill.idCard, expectedCard);
    QCOMPARE(fill.birthday, expectedBirthday);
    QCOMPARE(fill.gender, expectedGender);
}

void EmployeeRulesTest::organisationLines_data() {
    QTest::addColumn<QString>("departmentBefore");
    QTest::addColumn<QStringList>("storesBefore");
    QTest::addColumn<QString>("primaryBefore");
    QTest::addColumn<QString>("departmentAfter");
    QTest::addColumn<QStringList>("storesAfter");
    QTest::addColumn<QString>("primaryAfter");
    QTest::addColumn<QStringList>("lines");
    // No change to the organisation gives no lines, so the scope falls back to its single
    // sentence.
    QTest::newRow("only the phone changed") << u"d1"_s << QStringList{u"s1"_s} << u"s1"_s << u"d1"_s
                                            << QStringList{u"s1"_s} << u"s1"_s << QStringList{};
    // An empty department before the change is named "未设置".
    QTest::newRow("department from nothing")
        << QString() << QStringList{u"s1"_s} << u"s1"_s << u"d2"_s << QStringList{u"s1"_s}
        << u"s1"_s << QStringList{u"部门归属：未设置 -> 计调部"_s};
    // Lines appear in the order joined stores, left stores, then primary store.
    QTest::newRow("store moved and primary changed")
        << u"d1"_s << QStringList{u"s1"_s, u"s2"_s} << u"s1"_s << u"d1"_s
        << QStringList{u"s2"_s, u"s3"_s} << u"s2"_s
        << QStringList{u"加入门店：萧山店"_s, u"移出门店：总店"_s, u"主门店：总店 -> 滨江店"_s};
    // An empty department after the change is named "未选择", a different word from the before-side
    // wording.
    QTest::newRow("department cleared")
        << u"d1"_s << QStringList{u"s1"_s} << u"s1"_s << QString() << QStringList{u"s1"_s}
        << u"s1"_s << QStringList{u"部门归属：销售部 -> 未选择"_s};
}

void EmployeeRulesTest::organisationLines() {
    QFETCH(QString, departmentBefore);
    QFETCH(QStringList, storesBefore);
    QFETCH(QString, primaryBefore);
    QFETCH(QString, departmentAfter);
    QFETCH(QStringList, storesAfter);
    QFETCH(QString, primaryAfter);
    QFETCH(QStringList, lines);
    const QHash<QString, QString> departments = {{u"d1"_s, u"销售部"_s}, {u"d2"_s, u"计调部"_s}};
    const QHash<QString, QString> stores = {
        {u"s1"_s, u"总店"_s}, {u"s2"_s, u"滨江店"_s}, {u"s3"_s, u"萧山店"_s}};
    const Organisation before{departmentBefore, storesBefore, primaryBefore};
    const Organisation after{departmentAfter, storesAfter, primaryAfter};
    QCOMPARE(organisationChangeLines(before, after, departments, stores), lines);
    // The scope lines are the change lines, or, when there are none, the one sentence saying the
    // organisation stays as it is.
    const QStringList scope = saveScopeLines(before, after, departments, stores);
    QCOMPARE(
        scope,
        lines.isEmpty()
            ? QStringList{u"本次仅保存基础资料、账号或角色信息，不调整部门归属和门店成员关系。"_s}
            : lines);
    // A new employee's box names what it joins, "未选择" where nothing is chosen yet.
    QCOMPARE(saveScopeLines(std::nullopt, Organisation{u"d1"_s, {}, {}}, departments, stores),
             (QStringList{u"部门归属：销售部"_s, u"门店成员关系：未选择"_s, u"主门店：未选择"_s}));
}

void EmployeeRulesTest::primaryStoreFollowsChoice() {
    // The current primary store is kept while it is still chosen; otherwise the first chosen store
    // takes over, and nothing remains when no store is chosen.
    QCOMPARE(primaryStoreAfter({u"s2"_s, u"s3"_s}, u"s1"_s), u"s2"_s);
    QCOMPARE(primaryStoreAfter({u"s2"_s, u"s1"_s}, u"s1"_s), u"s1"_s);
    QCOMPARE(primaryStoreAfter({}, u"s1"_s), QString());
}

void EmployeeRulesTest::moreMenu_data() {
    QTest::addColumn<bool>("openAccount");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("accountUpdate");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("hasAccount");
    QTest::addColumn<bool>("root");
    // key:enabled entries in order; "|" marks the divider
    QTest::addColumn<QStringList>("entries");
    // Without an account there is no password reset or account switch, and opening an account
    // comes first.
    QTest::newRow("everything, no account")
        << true << true << true << true << false << false
        << QStringList{u"open-account:1"_s, u"set-admin:1"_s, u"|delete:1"_s};
    // A reset needs an account, so with only that right and no account the menu is empty.
    QTest::newRow("reset only, no account: no entry opens an account")
        << false << true << false << false << false << false << QStringList{};
    QTest::newRow("reset with an account")
        << false << true << false << false << true << false << QStringList{u"reset-password:1"_s};
    QTest::newRow("everything, with account")
        << true << true << true << true << true << false
        << QStringList{u"reset-password:1"_s, u"disable-account:1"_s, u"set-admin:1"_s,
                       u"|delete:1"_s};
    // The root account gets no account switch, its administrator entry becomes revoke, and revoke
    // and delete are both disabled.
    QTest::newRow("root account: no on/off, admin and delete disabled")
        << true << true << true << true << true << true
        << QStringList{u"reset-password:1"_s, u"revoke-admin:0"_s, u"|delete:0"_s};
    // Delete keeps its divider marker even when it is the only entry.
    QTest::newRow("delete only") << false << false << false << true << true << false
                                 << QStringList{u"|delete:1"_s};
}

void EmployeeRulesTest::moreMenu() {
    QFETCH(bool, openAccount);
    QFETCH(bool, reset);
    QFETCH(bool, accountUpdate);
    QFETCH(bool, remove);
    QFETCH(bool, hasAccount);
    QFETCH(bool, root);
    QFETCH(QStringList, entries);
    EmployeeRights rights;
    rights.openAccount = openAccount;
    rights.resetPassword = reset;
    rights.accountUpdate = accountUpdate;
    rights.remove = remove;
    Employee employee;
    employee.userId = hasAccount ? u"u1"_s : QString();
    employee.isRoot = root;
    QStringList shown;
    for (const MoreMenuEntry& entry : moreMenuEntries(rights, employee))
        shown.append((entry.dividerBefore ? u"|"_s : QString()) + entry.key + u":"_s +
                     (entry.enabled ? u"1"_s : u"0"_s));
    QCOMPARE(shown, entries);
}

void EmployeeRulesTest::completion_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("rate");
    // 2500.5 / 10000 is 25.005 percent, which rounds to 25.01.
    QTest::newRow("2,500.5 of 10,000") << 2500.5 << 10000.0 << 25.01;
    // 120 percent is capped at 100.
    QTest::newRow("exceeded is capped") << 12000.0 << 10000.0 << 100.0;
    // A zero target gives 0 rather than a division by zero.
    QTest::newRow("target 0") << 5.0 << 0.0 << 0.0;
    QTest::newRow("one order of three") << 1.0 << 3.0 << 33.33;
}

void EmployeeRulesTest::completion() {
    QFETCH(double, current);
    QFETCH(double, target);
    QFETCH(double, rate);
    // QCOMPARE compares doubles fuzzily, so the rate must already be rounded to two decimals to
    // match (1 of 3 gives 33.33).
    QCOMPARE(completionRate(current, target), rate);
}

void EmployeeRulesTest::taskTexts() {
    const SalesTask amount = readSalesTask(
        {{u"task_id"_s, u"t1"_s}, {u"target_type"_s, u"quota"_s}, {u"target_amount"_s, 10000}});
    QVERIFY(!amount.isOrderCount());
    // Amounts carry the currency sign, thousands separators and two decimals.
    QCOMPARE(taskTargetText(amount), u"销售额 ¥10,000.00"_s);
    const TaskProgress progress{2500.5, 10000, completionRate(2500.5, 10000), std::nullopt};
    QCOMPARE(taskProgressText(amount, progress), u"¥2,500.50 / ¥10,000.00"_s);
    // The rate is shown with two decimals and a percent sign.
    QCOMPARE(rateText(progress.rate), u"25.01%"_s);
    const SalesTask count = readSalesTask({{u"target_type"_s, u"product_order_count"_s},
                                           {u"target_order_count"_s, 12},
                                           {u"start_date"_s, u"2026-12-01"_s},
                                           {u"end_date"_s, u"2026-12-31"_s}});
    QCOMPARE(taskTargetText(count), u"指定线路 12 单"_s);
    // An order-count task without product cannot be measured, nor a task without dates.
    QVERIFY(!count.isMeasurable());
    QVERIFY(!amount.isMeasurable());
}

void EmployeeRulesTest::detailQueryRefusal_data() {
    QTest::addColumn<QJsonObject>("values");
    QTest::addColumn<bool>("sales");
    QTest::addColumn<QString>("refusal");
    const QJsonObject good{{u"kind"_s, u"sales"_s},
                           {u"page"_s, 1},
                           {u"pageSize"_s, 20},
                           {u"startDate"_s, u"2026-12-01"_s},
                           {u"endDate"_s, u"2026-12-16"_s}};
    // Copies the valid values and overrides a single key, so each row differs from "valid" in one
    // field only.
    const auto with = [&good](const QString& key, const QJsonValue& value) {
        QJsonObject values = good;
        values.insert(key, value);
        return values;
    };
    QTest::newRow("valid") << good << true << QString();
    // The page size here is also invalid, yet the refusal is about rights, so rights are checked
    // before the values.
    QTest::newRow("no right before anything else")
        << with(u"pageSize"_s, 30) << false << u"当前账号暂无查看此员工明细权限"_s;
    QTest::newRow("unknown kind") << with(u"kind"_s, u"orders"_s) << true
                                  << u"无效的员工明细类型"_s;
    // A page size of 20 is accepted and 30 is refused.
    QTest::newRow("page size 30") << with(u"pageSize"_s, 30) << true << u"无效的分页参数"_s;
    // The page must be a JSON integer of at least 1: a fraction, zero and text are all refused.
    QTest::newRow("page 1.5") << with(u"page"_s, 1.5) << true << u"无效的分页参数"_s;
    QTest::newRow("page 0") << with(u"page"_s, 0) << true << u"无效的分页参数"_s;
    QTest::newRow("page as text") << with(u"page"_s, u"1"_s) << true << u"无效的分页参数"_s;
    // A month of 13 makes the date invalid.
    QTest::newRow("bad date") << with(u"startDate"_s, u"2026-13-01"_s) << true
                              << u"请选择有效的日期范围"_s;
    // A start after the end is refused with the same message as a bad date.
    QTest::newRow("start after end")
        << with(u"startDate"_s, u"2026-12-17"_s) << true << u"请选择有效的日期范围"_s;
}

void EmployeeRulesTest::detailQueryRefusal() {
    QFETCH(QJsonObject, values);
    QFETCH(bool, sales);
    QFETCH(QString, refusal);
    DetailQuery query;
    const auto answer = xianyue::enterprise::detailQueryRefusal(values, {sales, true}, &query);
    // No refusal becomes an empty string, matching the empty expectation of the valid row.
    QCOMPARE(answer.value_or(QString()), refusal);
    if (refusal.isEmpty()) {
        // Only an accepted query fills the out-parameter, with the page size and dates taken from
        // the values.
        QCOMPARE(query.pageSize, 20);
        QCOMPARE(query.endDate, u"2026-12-16"_s);
    }
}

void EmployeeRulesTest::taskFormRefusal_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("target");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("amount task") << u"amount"_s << 5000.0 << QString() << QString();
    // A zero target is refused even for an amount task.
    QTest::newRow("target 0") << u"amount"_s << 0.0 << QString()
                              << u"请完整填写任务名称、目标值和考核日期"_s;
    // An order-count task needs a product, and a product id is enough for it to pass.
    QTest::newRow("order count without product")
        << u"product_order_count"_s << 3.0 << QString() << u"请选择指定线路"_s;
    QTest::newRow("order count with product")
        << u"product_order_count"_s << 3.0 << u"p1"_s << QString();
}

void EmployeeRulesTest::taskFormRefusal() {
    QFETCH(QString, type);
    QFETCH(double, target);
    QFETCH(QString, product);
    QFETCH(QString, refusal);
    SalesTask task;
    task.name = u"冲刺"_s;
    task.targetType = type;
    task.targetAmount = target;
    // The same target goes into both the amount and the order count, so each row works for either
    // target type; the cast drops any fraction.
    task.targetOrderCount = qint64(target);
    task.productId = product;
    task.startDate = u"2026-12-01"_s;
    task.endDate = u"2026-12-31"_s;
    QCOMPARE(xianyue::enterprise::taskFormRefusal(task).value_or(QString()), refusal);
}

QTEST_GUILESS_MAIN(EmployeeRulesTest)
#include "tst_employee_rules.moc"
