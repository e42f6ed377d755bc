/*
 * Derives how module tables are presented: the order statistic cards, the permission an order
 * action needs, column widths and emphasis, and what kind of action an action is. Most decisions
 * match substrings of column keys or action labels and are checked in a fixed order. The first
 * matching rule wins, so the order of the checks is part of the result.
 */
#include "client/modules/page/module_list_presentation.h"

#include "client/core/common/json_read.h"
#include "client/core/common/money.h"

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {
namespace json = core::json;
namespace {

bool containsAny(QStringView text, std::initializer_list<QStringView> parts) {
    for (const QStringView part : parts) {
        if (text.contains(part)) {
            return true;
        }
    }
    return false;
}

// A missing or non-numeric value shows as zero. Yuan are converted to fen before formatting.
QString moneyText(const QJsonObject& statistics, QStringView key) {
    const double yuan = json::toNumber(statistics.value(key)).value_or(0);
    return core::formatFullWidthYuan(core::fenFromYuan(yuan).value_or(0));
}

// The cast truncates any fraction, so 12.7 is shown as "12".
QString countText(const QJsonObject& statistics, QStringView key) {
    const double count = json::toNumber(statistics.value(key)).value_or(0);
    return core::groupedInteger(static_cast<qint64>(count));
}

bool isNumericColumn(QStringView key) {
    return containsAny(
        key, {u"count", u"amount", u"price", u"salary", u"stock", u"total", u"days", u"quantity"});
}

bool isNameColumn(QStringView key) {
    return containsAny(
        key, {u"customer", u"employee", u"supplier", u"handler_name", u"owner", u"sales_name"});
}

}  // namespace

QList<StatCard> orderStatisticCards(const QJsonObject& statistics) {
    // unpaid is read separately so that it can pick the last card's tone: Danger above 0,
    // otherwise Success.
    const double unpaid = json::toNumber(statistics.value(u"unpaid_amount"_s)).value_or(0);
    return {
        StatCard{u"订单总数"_s, countText(statistics, u"total_count"), u"订单总额"_s,
                 moneyText(statistics, u"total_amount"), Tone::Info},
        StatCard{u"待确认订单"_s, countText(statistics, u"pending_count"), u"已确认及处理中"_s,
                 countText(statistics, u"confirmed_count") + u" 单"_s, Tone::Warn},
        StatCard{u"已完成订单"_s, countText(statistics, u"completed_count"), u"已取消"_s,
                 countText(statistics, u"cancelled_count") + u" 单"_s, Tone::Success},
        StatCard{u"待收金额"_s, moneyText(statistics, u"unpaid_amount"), u"已收金额"_s,
                 moneyText(statistics, u"paid_amount"), unpaid > 0 ? Tone::Danger : Tone::Success},
    };
}

QString orderActionPermission(const ModuleAction& action) {
    const QString& label = action.label;
    // The order matters. "新增退款" contains 新增 too, but the refund check comes first. "最终结算" has kind
    // Detail, but it is tested before the kind check.
    if (label.contains(u"退款")) {
        return u"order.refund.create"_s;
    }
    if (label.contains(u"最终结算")) {
        return u"finance.order_settlement.view"_s;
    }
    // Any Detail action reaches here, such as "导出订单". A label that matches no rule at all, such as
    // "编辑", ends at order.update.
    if (action.kind == ActionKind::Detail ||
        containsAny(label, {u"详情", u"查看", u"导出", u"统计"})) {
        return u"order.view"_s;
    }
    if (containsAny(label, {u"删除", u"作废", u"撤销"})) {
        return u"order.delete"_s;
    }
    if (containsAny(label, {u"新增", u"新建", u"创建", u"发起", u"批量下单", u"导入"})) {
        return u"order.create"_s;
    }
    return u"order.update"_s;
}

bool isPrimaryToolbarAction(const ModuleAction& action) {
    // "新增订单" counts as primary, while "批量下单" does not.
    return action.key == u"primary" || action.label.contains(u"新增") ||
           action.label.contains(u"新建");
}

QString mainColumnKey(const QList<Column>& columns) {
    static const QStringList preferred{u"order_no"_s,      u"title"_s,         u"product_name"_s,
                                       u"name"_s,          u"customer_name"_s, u"activity_name"_s,
                                       u"transaction_no"_s};
    // The preferred order beats the column order. Among the orders columns, order_no wins even
    // though customer_name is also present.
    for (const QString& key : preferred) {
        for (const Column& column : columns) {
            if (column.key == key) {
                return key;
            }
        }
    }
    // With no preferred key, the first column other than row_no is chosen. The result is empty
    // when there is no such column.
    for (const Column& column : columns) {
        if (column.key != kRowNumberColumn) {
            return column.key;
        }
    }
    return {};
}

bool isStrongColumn(QStringView key, QStringView mainKey) {
    return key == mainKey || key.endsWith(u"_id");
}

bool isStatusColumn(QStringView key) {
    return key == u"status" || key.endsWith(u"_status");
}

Tone orderTypeTone(const QString& codeOrText) {
    // Reservation words are checked first, so a text matching both lists gets Warn.
    if (containsAny(codeOrText, {u"reserved", u"reservation", u"reserve", u"预留"})) {
        return Tone::Warn;
    }
    if (containsAny(codeOrText, {u"offline_adjustment", u"offline", u"custom_tour",
                                 u"individual_service", u"线下补录"})) {
        return Tone::Success;
    }
    return Tone::Info;
}

int columnWidth(QStringView pageKey, QStringView key, QStringView mainKey) {
    // The checks run in order. order_no gets 138 even when it is the main key, total_amount gets
    // 100 as a numeric column, customer_id gets 118 before the name check, and departure_date
    // falls through to the date rule at 108.
    if (key == kRowNumberColumn) {
        return 54;
    }
    if (isStatusColumn(key)) {
        return 96;
    }
    if (key == u"order_no" || key == u"transaction_no") {
        return 138;
    }
    if (key.endsWith(u"_id")) {
        return 118;
    }
    if (isNumericColumn(key)) {
        return 100;
    }
    if (key == mainKey) {
        return 180;
    }
    if (key == u"product_name" && pageKey == u"orders") {
        return 176;
    }
    if (key == u"activity_name") {
        return 150;
    }
    if (isNameColumn(key)) {
        return 120;
    }
    if (key == u"destination" || key == u"departure_city") {
        return 108;
    }
    if (key == u"created_at") {
        return 138;
    }
    if (containsAny(key, {u"date", u"time", u"_at"})) {
        return 108;
    }
    return 120;
}

int actionColumnWidth(qsizetype rowActionCount) {
    // More row actions than kVisibleRowActions get the wider column.
    return rowActionCount > kVisibleRowActions ? 184 : 132;
}

bool isDeleteAction(const ModuleAction& action) {
    // An action counts as deleting when it is flagged danger or its label contains 删除.
    return action.danger || action.label.contains(u"删除");
}

bool isExportAction(const ModuleAction& action) {
    return action.label.contains(u"导出") || action.label.contains(u"下载");
}

bool isDetailAction(const ModuleAction& action) {
    return action.kind == ActionKind::Detail || action.kind == ActionKind::List ||
           action.kind == ActionKind::Share;
}

}  // namespace xianyue::modules
