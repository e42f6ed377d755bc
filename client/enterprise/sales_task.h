#pragma once

// Sales tasks of an employee, their progress, and the checks of the detail window's queries.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace xianyue::enterprise {

struct SalesTask {
    QString id;
    QString name;
    QString targetType;  // `amount` or `product_order_count`
    double targetAmount = 0;
    qint64 targetOrderCount = 0;
    QString productId;
    QString productName;
    QString startDate;
    QString endDate;
    QString remark;

    bool isOrderCount() const { return targetType == QStringLiteral("product_order_count"); }
    // A task without both dates, or counting orders without a product, cannot be measured.
    bool isMeasurable() const;
};

// Any target type other than `product_order_count` reads as `amount`.
SalesTask readSalesTask(const QJsonObject& object);
QJsonObject salesTaskBody(const SalesTask& task);

// min(100, round(current / target * 10000) / 100); 0 when the target is 0.
double completionRate(double current, double target);

struct TaskProgress {
    double current = 0;
    double target = 0;
    double rate = 0;
    std::optional<QString> failure;  // the task's statistics could not be loaded
};

// "销售额 ¥10,000.00", or "{product, else 指定线路} 12 单".
QString taskTargetText(const SalesTask& task);
// "¥2,500.50 / ¥10,000.00" or "3 / 12 单".
QString taskProgressText(const SalesTask& task, const TaskProgress& progress);
// "25.01%".
QString rateText(double rate);
// "¥" with thousands separators and two decimals.
QString moneyText(double yuan);

inline constexpr QStringView kTaskRepairText =
    u"销售任务缺少完整日期范围或指定线路，请编辑任务后重试";

// The values of a "查询员工明细" request, checked.
struct DetailQuery {
    QString kind;  // `sales` or `followup`
    int page = 1;
    int pageSize = 20;
    QString startDate;
    QString endDate;
};
struct DetailRights {
    bool sales = false;
    bool followUp = false;
};
// The refusal text in the order the checks run, or the query.
std::optional<QString> detailQueryRefusal(const QJsonObject& values, const DetailRights& rights,
                                          DetailQuery* query);

// The task form's checks in the window path: the refusal text or nothing.
std::optional<QString> taskFormRefusal(const SalesTask& task);

}  // namespace xianyue::enterprise
