#pragma once

// Salary records of the payroll panel: reading them, the net pay rule and the amount checks.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace xianyue::finance {

struct SalaryComponent {
    QString key;
    QString label;
    int sign;  // +1 or -1 in the net pay
};
const std::array<SalaryComponent, 6>& salaryComponents();

struct SalaryRecord {
    QString id;
    QString employeeId;
    QString employeeName;
    QString departmentId;
    QString departmentName;
    QString month;
    std::array<double, 6> components{};
    double netPay = 0;
    QString status;  // paid / pending
    QString payrollRunId;
    QString remark;
    QString createdAt;
    QString updatedAt;

    bool isPaid() const { return status == QStringLiteral("paid"); }
    bool fromRun() const { return !payrollRunId.isEmpty(); }
    // Changed, deleted or paid only while neither from a run nor paid.
    bool isOpen() const { return !fromRun() && !isPaid(); }
};

SalaryRecord salaryFromJson(const QJsonObject& object);

// Each component in whole cents with its sign; the sum floored at 0, back in yuan.
double computedNetPay(const std::array<double, 6>& components);
// Manual when the stored net pay differs from the computed one by more than 0.001.
bool hasManualNetPay(const SalaryRecord& record);
// A finite amount ≥ 0 with at most two decimals.
bool isSalaryAmount(double value);
// The first refused component's message, else the manual net pay's, else nothing.
std::optional<QString> salaryAmountRefusal(const std::array<double, 6>& components,
                                           std::optional<double> manualNetPay);
bool isSalaryMonth(const QString& month);

using SalaryChoices = QList<std::pair<QString, QString>>;  // (value, label)

struct SalaryRequest {
    std::optional<QString> refusal;
    QJsonObject body;
};

// The create (no `existing`) or update body of the salary form's values: the six components and
// the net pay they make (or the manual amount when `mode` is "manual"), department with its name,
// remark; a new record also names employee, month, registered amount and status. Refuses bad
// amounts, a missing employee and a month not in YYYY-MM form.
SalaryRequest salaryRequest(const QJsonObject& values, const std::optional<SalaryRecord>& existing,
                            const SalaryChoices& employees, const SalaryChoices& departments);

}  // namespace xianyue::finance
