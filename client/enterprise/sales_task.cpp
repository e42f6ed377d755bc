/*
 * Converts sales tasks between the service's JSON and SalesTask, derives completion rates and the
 * texts shown for targets and progress, and checks the values of a detail query and of the task
 * form. readSalesTask turns a stored object into a task, and salesTaskBody turns a task back into
 * a request body, clearing the members its target type does not use. The two refusal functions run
 * their checks in a fixed order and return the first failing text. detailQueryRefusal writes the
 * checked query only when every check passes.
 */
#include "client/enterprise/sales_task.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

#include <QDate>
#include <QJsonValue>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace json = core::json;

namespace {

// The ten-character length together with ISO parsing admits only the full yyyy-MM-dd form. Because
// both ends then have the same shape, the plain string comparison in detailQueryRefusal orders
// them as days.
bool isDay(const QString& text) {
    return text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
}

}  // namespace

// Amount tasks need only the two dates; order-count tasks also need a product, since their figures
// are counted for that product.
bool SalesTask::isMeasurable() const {
    if (startDate.isEmpty() || endDate.isEmpty())
        return false;
    return !isOrderCount() || !productId.isEmpty();
}

SalesTask readSalesTask(const QJsonObject& o) {
    SalesTask task;
    task.id = json::firstText(o, {u"task_id", u"id"});
    task.name = json::firstText(o, {u"task_name", u"name"});
    // Only an exact `product_order_count` selects order counting; a missing, empty or other value
    // becomes `amount`.
    task.targetType = o.value(u"target_type").toString() == u"product_order_count"_s
                          ? u"product_order_count"_s
                          : u"amount"_s;
    // A missing or non-numeric target reads as 0, which taskFormRefusal later refuses as not
    // positive.
    task.targetAmount = json::toNumber(o.value(u"target_amount")).value_or(0);
    task.targetOrderCount = json::toInteger(o.value(u"target_order_count")).value_or(0);
    task.productId = json::firstText(o, {u"product_id"});
    task.productName = json::firstText(o, {u"product_name"});
    // Only the first ten characters are kept, so a value carrying a time after the day keeps its
    // yyyy-MM-dd part.
    task.startDate = json::firstText(o, {u"start_date"}).left(10);
    task.endDate = json::firstText(o, {u"end_date"}).left(10);
    task.remark = json::firstText(o, {u"remark"});
    return task;
}

QJsonObject salesTaskBody(const SalesTask& task) {
    // The body carries only the active type's target. An amount task sends an empty product and a
    // count of 0; a count task sends an amount of 0. The remark is always sent empty.
    const bool count = task.isOrderCount();
    return {{u"task_name"_s, task.name.trimmed()},
            {u"start_date"_s, task.startDate},
            {u"end_date"_s, task.endDate},
            {u"target_type"_s, task.targetType},
            {u"target_amount"_s, count ? 0.0 : task.targetAmount},
            {u"product_id"_s, count ? task.productId : QString()},
            {u"product_name"_s, count ? task.productName : QString()},
            {u"target_order_count"_s, count ? double(task.targetOrderCount) : 0.0},
            {u"remark"_s, QString()}};
}

// A zero target returns 0 instead of dividing by zero. Example: current 1, target 3 gives 0.333… ×
// 10000 = 3333.3, rounded to 3333, then ÷ 100 = 33.33. Current 15, target 12 gives 125, which is
// capped at 100.
double completionRate(double current, double target) {
    if (target == 0)
        return 0;
    return std::min(100.0, std::round(current / target * 10000) / 100);
}

// The value goes through fen first so the text has exactly two decimals; a value fenFromYuan
// rejects shows as zero.
QString moneyText(double yuan) {
    return core::formatYuan(core::fenFromYuan(yuan).value_or(0), core::Decimals::Two);
}

QString taskTargetText(const SalesTask& task) {
    if (!task.isOrderCount())
        return u"销售额 "_s + moneyText(task.targetAmount);
    const QString product = task.productName.isEmpty() ? u"指定线路"_s : task.productName;
    return u"%1 %2 单"_s.arg(product).arg(task.targetOrderCount);
}

QString taskProgressText(const SalesTask& task, const TaskProgress& progress) {
    if (!task.isOrderCount())
        return moneyText(progress.current) + u" / "_s + moneyText(progress.target);
    // The qint64 casts cut any fraction toward zero, so counts print as whole numbers.
    return u"%1 / %2 单"_s.arg(qint64(progress.current)).arg(qint64(progress.target));
}

QString rateText(double rate) {
    return core::plainNumberText(rate) + u"%"_s;
}

std::optional<QString> detailQueryRefusal(const QJsonObject& values, const DetailRights& rights,
                                          DetailQuery* query) {
    const QString kind = values.value(u"kind"_s).toString();
    // The rights check comes before the kind check. A known kind without its right gets the rights
    // refusal; any unknown kind falls through to the invalid-type text.
    if ((kind == u"sales"_s && !rights.sales) || (kind == u"followup"_s && !rights.followUp))
        return u"当前账号暂无查看此员工明细权限"_s;
    if (kind != u"sales"_s && kind != u"followup"_s)
        return u"无效的员工明细类型"_s;
    const QJsonValue page = values.value(u"page"_s);
    const QJsonValue size = values.value(u"pageSize"_s);
    // A missing member reads as -1, and the isDouble checks reject non-numbers. The page must be a
    // whole number of at least 1, and the size exactly 10, 20 or 50.
    const double pageNumber = page.toDouble(-1);
    const double sizeNumber = size.toDouble(-1);
    if (!page.isDouble() || pageNumber < 1 || pageNumber != std::floor(pageNumber) ||
        !size.isDouble() || (sizeNumber != 10 && sizeNumber != 20 && sizeNumber != 50))
        return u"无效的分页参数"_s;
    const QString start = values.value(u"startDate"_s).toString();
    const QString end = values.value(u"endDate"_s).toString();
    if (!isDay(start) || !isDay(end) || start > end)
        return u"请选择有效的日期范围"_s;
    // A null query pointer only checks; the query is written only after every check has passed.
    if (query)
        *query = {kind, int(pageNumber), int(sizeNumber), start, end};
    return std::nullopt;
}

std::optional<QString> taskFormRefusal(const SalesTask& task) {
    // `!(target > 0)` also refuses NaN, not only zero and negative targets.
    const double target = task.isOrderCount() ? double(task.targetOrderCount) : task.targetAmount;
    if (task.name.trimmed().isEmpty() || !(target > 0) || task.startDate.isEmpty() ||
        task.endDate.isEmpty())
        return u"请完整填写任务名称、目标值和考核日期"_s;
    // The product check runs only after the completeness check, so a form missing both shows the
    // completeness text first.
    if (task.isOrderCount() && task.productId.isEmpty())
        return u"请选择指定线路"_s;
    return std::nullopt;
}

}  // namespace xianyue::enterprise
