/*
 * Reads salary records from service JSON, works out net pay from six signed components in whole
 * cents, checks amounts and months, and builds the create or update body from the salary form's
 * values. The table in salaryComponents fixes one index order, and every components array, the net
 * pay sum and the form keys use it, so index i always means the same component. salaryRequest
 * checks the amounts first, then fills the fields shared by create and update, and only for a new
 * record checks employee and month before adding the fields sent on create.
 */
#include "client/finance/payroll.h"

#include "client/core/common/money.h"

#include "client/core/common/json_read.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance {

// The table is built once; its order is the index order of every components array, and each sign
// adds (+1) or subtracts (-1) the component in the net pay.
const std::array<SalaryComponent, 6>& salaryComponents() {
    static const std::array<SalaryComponent, 6> components = {{
        {u"base_salary"_s, u"基本工资"_s, 1},
        {u"performance_salary"_s, u"绩效奖金"_s, 1},
        {u"group_tour_allowance"_s, u"带团补助"_s, 1},
        {u"operation_fee"_s, u"计调操作费"_s, 1},
        {u"social_security"_s, u"社保缴纳"_s, -1},
        {u"deduction"_s, u"扣除"_s, -1},
    }};
    return components;
}

SalaryRecord salaryFromJson(const QJsonObject& object) {
    using core::json::firstNumber;
    using core::json::firstText;
    SalaryRecord record;
    record.id = firstText(object, {u"salary_id", u"id"});
    record.employeeId = firstText(object, {u"employee_id"});
    record.employeeName = firstText(object, {u"employee_name"});
    record.departmentId = firstText(object, {u"department_id"});
    record.departmentName = firstText(object, {u"department_name"});
    record.month = firstText(object, {u"salary_month"});
    // A missing or non-numeric component reads as 0 through value_or, and a non-finite one is also
    // forced to 0, so the net pay sum stays finite.
    for (std::size_t i = 0; i < record.components.size(); ++i) {
        const double value =
            core::json::toNumber(object.value(salaryComponents()[i].key)).value_or(0.0);
        record.components[i] = std::isfinite(value) ? value : 0.0;
    }
    // Falls back to 0 when neither key gives a number.
    record.netPay = firstNumber(object, {u"actual_amount", u"net_salary"}).value_or(0.0);
    // Any other status, empty included, becomes "pending", so a record only ever holds one of the
    // two values isPaid expects.
    record.status = firstText(object, {u"status"}) == u"paid"_s ? u"paid"_s : u"pending"_s;
    // Trimmed so that a whitespace-only run id counts as empty and fromRun stays false.
    record.payrollRunId = firstText(object, {u"payroll_run_id"}).trimmed();
    record.remark = firstText(object, {u"remark"});
    record.createdAt = firstText(object, {u"created_at"});
    record.updatedAt = firstText(object, {u"updated_at"});
    return record;
}

double computedNetPay(const std::array<double, 6>& components) {
    // Summing whole cents in qint64 keeps float drift out: base 5000.10, performance 1000, social
    // security 500.05 and the rest 0 give 500010 + 100000 − 50005 = 550005 cents, which is
    // 5500.05.
    qint64 cents = 0;
    for (std::size_t i = 0; i < components.size(); ++i)
        cents += salaryComponents()[i].sign * qint64(std::llround(components[i] * 100.0));
    // A negative total, where deductions exceed income, is clamped to 0.
    return double(std::max<qint64>(cents, 0)) / 100.0;
}

bool hasManualNetPay(const SalaryRecord& record) {
    // The tolerance sits below one cent, so rounding noise is not taken for a manual entry, but
    // any one-cent difference is.
    return std::abs(record.netPay - computedNetPay(record.components)) > 0.001;
}

bool isSalaryAmount(double value) {
    // The value times 100 must be within 1e-7 of an integer: 12.34 passes, and 12.345 fails
    // because 1234.5 is 0.5 away. NaN and infinities are refused before this test.
    return std::isfinite(value) && value >= 0 &&
           std::abs(value * 100.0 - std::round(value * 100.0)) <= 0.0000001;
}

std::optional<QString> salaryAmountRefusal(const std::array<double, 6>& components,
                                           std::optional<double> manualNetPay) {
    // Components are checked in table order, so the message names the first bad one. The manual
    // amount is checked only after all six pass.
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (!isSalaryAmount(components[i]))
            return salaryComponents()[i].label + u"必须是非负且最多两位小数的金额"_s;
    }
    if (manualNetPay && !isSalaryAmount(*manualNetPay))
        return u"手工实发金额必须是非负且最多两位小数的金额"_s;
    return std::nullopt;
}

bool isSalaryMonth(const QString& month) {
    // The year has four digits and the month runs from 01 to 12; a one-digit month or 13 fails.
    static const QRegularExpression pattern(u"^\\d{4}-(0[1-9]|1[0-2])$"_s);
    return pattern.match(month).hasMatch();
}

namespace {

// A linear search over (value, label) pairs. It returns an empty string when the value is absent.
QString labelOf(const SalaryChoices& choices, const QString& value) {
    for (const auto& [key, label] : choices) {
        if (key == value)
            return label;
    }
    return {};
}

}  // namespace

SalaryRequest salaryRequest(const QJsonObject& values, const std::optional<SalaryRecord>& existing,
                            const SalaryChoices& employees, const SalaryChoices& departments) {
    SalaryRequest request;
    std::array<double, 6> amounts{};
    for (std::size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = values.value(salaryComponents()[i].key).toDouble();
    const bool manual = values.value(u"mode"_s).toString() == u"manual"_s;
    const double manualAmount = values.value(u"manual_amount"_s).toDouble();
    if (const auto refusal =
            salaryAmountRefusal(amounts, manual ? std::optional(manualAmount) : std::nullopt)) {
        request.refusal = refusal;
        return request;
    }
    const double net = manual ? manualAmount : computedNetPay(amounts);
    const QString departmentId = values.value(u"department_id"_s).toString();
    // When the chosen department is no longer among the choices, an update that keeps the same
    // department keeps its stored name rather than sending an empty one.
    QString departmentName = labelOf(departments, departmentId);
    if (departmentName.isEmpty() && existing && departmentId == existing->departmentId)
        departmentName = existing->departmentName;
    QJsonObject& body = request.body;
    for (std::size_t i = 0; i < amounts.size(); ++i)
        body.insert(salaryComponents()[i].key, core::roundYuan(amounts[i]));
    body.insert(u"actual_amount"_s, core::roundYuan(net));
    body.insert(u"department_id"_s, departmentId);
    body.insert(u"department_name"_s, departmentName);
    body.insert(u"remark"_s, values.value(u"remark"_s).toString().trimmed());
    // An update stops here. Employee, month, registered amount and status are sent only on create,
    // so their checks never refuse an update.
    if (existing)
        return request;
    const QString employeeId = values.value(u"employee_id"_s).toString();
    const QString month = values.value(u"salary_month"_s).toString().trimmed();
    if (employeeId.isEmpty()) {
        request.refusal = u"请选择员工"_s;
        return request;
    }
    if (!isSalaryMonth(month)) {
        request.refusal = u"薪资月份格式应为 YYYY-MM"_s;
        return request;
    }
    body.insert(u"employee_id"_s, employeeId);
    body.insert(u"employee_name"_s, labelOf(employees, employeeId));
    body.insert(u"salary_month"_s, month);
    // At creation, registered_amount receives the same rounded net pay as actual_amount.
    body.insert(u"registered_amount"_s, core::roundYuan(net));
    body.insert(u"status"_s, u"pending"_s);
    return request;
}

}  // namespace xianyue::finance
