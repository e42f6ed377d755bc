/*
 * Shows checked-in invitations as one card per group produced by activity::groupCheckIns, each
 * card holding a heading, an export button and a read-only table. The constructor puts a state
 * label above an empty host layout and starts on the loading text; setRows deletes every earlier
 * card, regroups the input and builds the cards again. It keeps m_groups, m_tables and m_headings
 * index-aligned, so groups(), groupTable() and groupHeading() describe the same card for one
 * index. Export clicks report that group index, and order clicks report an Invitation copied into
 * the card's own handler.
 */
#include "client/marketing/views/checked_in_list_section.h"

#include "client/core/common/dates.h"
#include "client/ui/data_table.h"
#include "client/ui/table_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::marketing {

namespace {
// Pixel height allowed per table row when setRows fixes a table's height; because at most 8 rows
// are counted, a table is never taller than 40 + 44 × 8 = 392 px.
constexpr int kRowHeight = 44;
}

CheckedInListSection::CheckedInListSection(QWidget* parent) : QWidget(parent) {
    setObjectName(u"checkedInList"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_state = new QLabel(this);
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setProperty("role", u"emptyText"_s);
    layout->addWidget(m_state);
    m_groupsHost = new QWidget(this);
    m_groupsLayout = new QVBoxLayout(m_groupsHost);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(16);
    layout->addWidget(m_groupsHost);
    layout->addStretch(1);
    // Starting on the loading text means the label shows something before the first setRows
    // arrives.
    setLoading();
}

// Only changes and shows the state label; cards left by an earlier setRows stay in place until the
// next setRows replaces them.
void CheckedInListSection::setLoading() {
    m_state->setText(u"已签到客户加载中..."_s);
    m_state->show();
}

// signedIds holds the customer ids that count as signed, and mayOrder decides whether unsigned
// guests get the order action at all.
void CheckedInListSection::setRows(const QList<activity::Invitation>& checkedIn,
                                   const QSet<QString>& signedIds, bool mayOrder) {
    // The groups are built anew: their number and sizes change with every check-in.
    while (QLayoutItem* item = m_groupsLayout->takeAt(0)) {
        // deleteLater defers destruction to the event loop, so a card whose signal is still being
        // delivered is not destroyed in the middle of that call.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt hands the layout item to the caller, so the item must be deleted here; deleting a
        // QLayoutItem does not delete its widget, which deleteLater above handles.
        delete item;
    }
    // The pointer lists are emptied at once because their widgets are pending deletion and must no
    // longer be returned by groupTable or groupHeading.
    m_tables.clear();
    m_headings.clear();
    m_groups = activity::groupCheckIns(checkedIn);
    m_state->setText(u"暂无已签到客户"_s);
    // The empty text shows only when grouping yields no groups; with one group or more the label
    // is hidden.
    m_state->setVisible(m_groups.isEmpty());
    for (qsizetype index = 0; index < m_groups.size(); ++index) {
        const activity::CheckInGroup& group = m_groups.at(index);
        auto* box = new QFrame(m_groupsHost);
        box->setProperty("role", u"card"_s);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(16, 12, 16, 12);
        auto* head = new QHBoxLayout;
        auto* heading = new QLabel(group.heading, box);
        heading->setProperty("role", u"sectionTitle"_s);
        head->addWidget(heading);
        head->addStretch(1);
        auto* exportButton = new QPushButton(u"导出"_s, box);
        exportButton->setAccessibleName(u"导出 "_s + group.heading);
        // The loop index is narrowed to int because the signal carries an int; it equals the
        // card's position in groups() for this setRows call.
        const int groupIndex = int(index);
        connect(exportButton, &QPushButton::clicked, this,
                [this, groupIndex] { Q_EMIT exportRequested(groupIndex); });
        head->addWidget(exportButton);
        boxLayout->addLayout(head);

        auto* table = new ui::DataTable(box);
        table->setAccessibleName(group.heading);
        auto* model = new ui::TableRowsModel(table);
        // The last column carries no cell data and only hosts the row actions.
        model->setColumns({{u"name"_s, u"客户姓名"_s, Qt::AlignLeft, 120},
                           {u"phone"_s, u"联系电话"_s, Qt::AlignLeft, 130},
                           {u"staff"_s, u"邀请人"_s, Qt::AlignLeft, 100},
                           {u"date"_s, u"参加日期"_s, Qt::AlignLeft, 110},
                           {u"period"_s, u"参加时段"_s, Qt::AlignLeft, 90},
                           {u"checkin"_s, u"签到时间"_s, Qt::AlignLeft, 150},
                           {u"signed"_s, u"签单状态"_s, Qt::AlignLeft, 90},
                           {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 100}});
        table->setModel(model);
        ui::applyColumnLayout(*table, model->columns());
        // Both actions are registered for the whole table, but each row offers only the keys it
        // lists below, because offersAllActions is set to false.
        table->setRowActions({{orderAction(), u"下单"_s}, {u"done"_s, u"已完成"_s}});
        QList<ui::TableRow> rows;
        for (const activity::Invitation& row : group.rows) {
            // A guest counts as signed only when it has a customerId and that id appears in
            // signedIds.
            const bool signedUp = !row.customerId.isEmpty() && signedIds.contains(row.customerId);
            ui::TableRow tableRow;
            tableRow.id = row.invitationId;
            tableRow.cells = {
                {row.customerName},
                {row.customerPhone.isEmpty() ? u"—"_s : row.customerPhone},
                {row.staffName},
                {row.attendanceDate.isEmpty() ? u"—"_s : row.attendanceDate},
                {activity::periodLabel(row.attendancePeriod)},
                {core::formatShanghaiDateTime(row.checkinAt, core::TimePrecision::Minutes)},
                {signedUp ? u"已签约"_s : u"未签约"_s, {}, signedUp ? u"success"_s : QString()},
                {}};
            tableRow.offersAllActions = false;
            // A signed guest gets only the disabled "已完成" action, which shows the completed state
            // without allowing a click. An unsigned guest gets "下单" only when mayOrder is true,
            // and otherwise has no action.
            if (signedUp) {
                tableRow.actionKeys = {u"done"_s};
                tableRow.disabledActions = {u"done"_s};
            } else if (mayOrder) {
                tableRow.actionKeys = {orderAction()};
            }
            tableRow.selectable = false;
            rows.append(tableRow);
        }
        model->setRows(rows);
        // Example: 3 rows give 40 + 44 × 3 = 172 px, while 12 rows are capped at 8 and give 392
        // px.
        table->setFixedHeight(int(40 + kRowHeight * std::min<qsizetype>(rows.size(), 8)));
        // The group's rows are copied into the handler, so a row index from rowActionTriggered
        // still maps to the right Invitation after m_groups is replaced by a later setRows.
        const QList<activity::Invitation> groupRows = group.rows;
        connect(table, &ui::DataTable::rowActionTriggered, this,
                [this, groupRows](const QString& key, int row) {
                    // Indices outside the copied rows are dropped, and every key other than the
                    // order action, done included, is ignored.
                    if (key == orderAction() && row >= 0 && row < groupRows.size())
                        Q_EMIT orderRequested(groupRows.at(row));
                });
        boxLayout->addWidget(table);
        m_groupsLayout->addWidget(box);
        m_tables.append(table);
        m_headings.append(heading);
    }
}

}  // namespace xianyue::marketing
