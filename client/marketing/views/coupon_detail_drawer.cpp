/*
 * Builds a side drawer that shows one coupon, gift or package record as label and value pairs in a
 * grid, followed by a contents table when the record belongs to the package list.
 * openCouponDetailDrawer creates the drawer on the anchor, fills a body widget through addCell and
 * valueLabel, hands the body to the drawer and opens it. The helpers in the anonymous namespace
 * only build widgets and keep no state. Name, status, type and time texts come from the same
 * coupon_rows helpers that the list view uses for its cells.
 */
#include "client/marketing/views/coupon_detail_drawer.h"

#include "client/core/common/json_read.h"
#include "client/marketing/coupon_rows.h"
#include "client/ui/drawer.h"
#include "client/ui/stat_card.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Maps a tone string from statusTone onto ui::Tone; any other string, the empty one included,
// falls back to Neutral.
ui::Tone toneOf(const QString& tone) {
    if (tone == u"success")
        return ui::Tone::Success;
    if (tone == u"warn")
        return ui::Tone::Warn;
    if (tone == u"info")
        return ui::Tone::Info;
    return ui::Tone::Neutral;
}

// Each logical column takes two grid columns, with the label at 2 × column and the value at 2 ×
// column + 1; column 1, for example, puts the label in grid column 2 and the value in grid column
// 3. span widens only the value, so the description with span 3 covers grid columns 1 to 3, the
// full width of the two-column layout.
void addCell(QGridLayout* grid, int row, int column, const QString& label, QWidget* value,
             int span = 1) {
    auto* name = new QLabel(label);
    name->setProperty("role", u"descriptions-label"_s);
    grid->addWidget(name, row, column * 2);
    grid->addWidget(value, row, column * 2 + 1, 1, span);
}

QLabel* valueLabel(const QString& text) {
    // Empty text is shown as "-", so a missing field still fills its cell and the grid keeps its
    // shape.
    auto* label = new QLabel(text.isEmpty() ? u"-"_s : text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setProperty("role", u"descriptions-value"_s);
    return label;
}

QWidget* itemsTable(const QJsonArray& items) {
    QList<QJsonObject> shown;
    // Only items with a non-empty item_id are listed; entries without one are skipped rather than
    // shown as blank rows.
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        if (!json::firstText(item, {u"item_id"}).isEmpty())
            shown.append(item);
    }
    // When no item qualifies, a muted note takes the table's place, which is why the function
    // returns a plain QWidget.
    if (shown.isEmpty()) {
        auto* empty = new QLabel(u"该历史券包尚未配置明细，可编辑后补齐"_s);
        empty->setProperty("role", u"muted"_s);
        return empty;
    }
    auto* table = new QTableWidget(int(shown.size()), 3);
    table->setAccessibleName(u"券包内容"_s);
    table->setHorizontalHeaderLabels({u"内容"_s, u"类型"_s, u"数量"_s});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->setColumnWidth(1, 100);
    table->setColumnWidth(2, 90);
    for (int row = 0; row < shown.size(); ++row) {
        const QJsonObject& item = shown.at(row);
        table->setItem(row, 0, new QTableWidgetItem(json::firstText(item, {u"item_name"}, u"-"_s)));
        table->setItem(
            row, 1,
            new QTableWidgetItem(json::firstText(item, {u"item_type"}) == u"gift" ? u"礼品"_s
                                                                                  : u"优惠券"_s));
        table->setItem(
            row, 2,
            new QTableWidgetItem(countText(json::firstNumber(item, {u"quantity"}).value_or(1))));
    }
    // Gives 36 px to each row plus one for the header, with 4 px of slack; 3 items give 36 × 4 + 4
    // = 148 px.
    table->setMinimumHeight(36 * int(shown.size() + 1) + 4);
    return table;
}

}  // namespace

// customerText is supplied by the caller because the customer label depends on lookups the caller
// holds, not on the record alone.
QWidget* openCouponDetailDrawer(QWidget* anchor, const QJsonObject& record,
                                const QString& customerText) {
    auto* drawer = new ui::Drawer(anchor, u"详情"_s);
    drawer->setCardWidth(720);
    auto* body = new QWidget;
    body->setObjectName(u"couponDetailBody"_s);
    auto* layout = new QVBoxLayout(body);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const QString status = statusLabel(record);
    auto* tag = new ui::StatusTag(status, toneOf(statusTone(status)));
    // The time comes from the listed keys in order, validity_period before created_at, and is then
    // formatted by dateTimeText.
    const QString time = dateTimeText(json::firstText(record, {u"validity_period", u"created_at"}));
    // quantity, available_quantity and stock are tried in that order. If none is present the cell
    // shows "-"; a present value that is not numeric shows as the count of 0.
    const std::optional<QJsonValue> amount =
        json::firstPresent(record, {u"quantity", u"available_quantity", u"stock"});
    addCell(grid, 0, 0, u"名称"_s, valueLabel(rowName(record)));
    addCell(grid, 0, 1, u"状态"_s, tag);
    addCell(grid, 1, 0, u"类型"_s, valueLabel(rowTypeLabel(record)));
    addCell(grid, 1, 1, u"有效期/时间"_s, valueLabel(time));
    addCell(grid, 2, 0, u"客户/范围"_s, valueLabel(customerText));
    addCell(grid, 2, 1, u"数量/库存"_s,
            valueLabel(amount ? countText(json::toNumber(*amount).value_or(0)) : u"-"_s));
    addCell(grid, 3, 0, u"说明"_s, valueLabel(rowDescription(record)), 3);
    layout->addLayout(grid);
    // Only records tagged with the package list get the contents section.
    if (record.value(u"list").toString() == lists::kPackages) {
        auto* divider = new QLabel(u"券包内容"_s);
        divider->setProperty("role", u"section-title"_s);
        layout->addWidget(divider);
        layout->addWidget(itemsTable(json::toArray(record.value(u"items"))));
    }
    layout->addStretch();
    drawer->setBody(body);
    // The drawer has nothing to submit, so its footer is hidden.
    drawer->setFooterVisible(false);
    drawer->open();
    return drawer;
}

}  // namespace xianyue::marketing
