/*
 * Builds the small widgets the order detail views share. These are plain-text labels, titled cards
 * whose body layout is handed back, label-over-value grids, and a RowsTable that fixes its own
 * height to its row count. Also here are a cached style sheet for the object names these helpers
 * set, and content hosts whose single child is swapped whenever new data arrives.
 */
#include "client/orders/detail/detail_widgets.h"

#include "client/ui/data_table.h"
#include "client/ui/style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace {

// Tallest a RowsTable grows, in rows.
constexpr int kRowsShown = 6;

}  // namespace

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Plain text format keeps service-supplied text from being read as rich text or markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// body must point to a valid pointer; it receives the card's vertical layout, so callers add
// content below the title.
QFrame* sectionCard(const QString& title, QWidget* parent, QVBoxLayout** body) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"orderDetailCard"_s);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 14, 18, 16);
    layout->setSpacing(12);
    // An empty title adds no label, leaving a bare card.
    if (!title.isEmpty()) {
        layout->addWidget(plainLabel(title, u"orderDetailCardTitle"_s, frame));
    }
    *body = layout;
    return frame;
}

QWidget* valueGrid(const QList<LabelledValue>& values, QWidget* parent, int columns) {
    auto* grid = new QWidget(parent);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(12);
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto* cell = new QWidget(grid);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(3);
        cellLayout->addWidget(plainLabel(values.at(i).first, u"orderDetailLabel"_s, cell));
        QLabel* value = plainLabel(values.at(i).second, u"orderDetailValue"_s, cell);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleDescription(values.at(i).first);
        cellLayout->addWidget(value);
        // Cells fill row by row: with 3 columns, value index 4 lands at row 1, column 1.
        layout->addWidget(cell, int(i / columns), int(i % columns), Qt::AlignTop);
    }
    for (int column = 0; column < columns; ++column) {
        // Equal stretch keeps columns the same width whatever their text length.
        layout->setColumnStretch(column, 1);
    }
    return grid;
}

RowsTable::RowsTable(const QString& accessibleName, QList<ui::TableColumn> columns,
                     const QString& emptyText, QWidget* parent)
    : QWidget(parent), m_table(new ui::DataTable(this)), m_model(new ui::TableRowsModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model->setColumns(columns);
    m_table->setPinningEnabled(false);
    m_table->setModel(m_model);
    ui::applyColumnLayout(*m_table, columns);
    m_table->setEmptyText(emptyText);
    m_table->setAccessibleName(accessibleName);
    layout->addWidget(m_table);
    // Starting from no rows gives the table its minimum two-row height at once.
    setRows({});
}

void RowsTable::setRows(QList<ui::TableRow> rows) {
    // Height tracks the row count between 2 and kRowsShown. 0 rows reserve 2 row heights, 4 rows
    // reserve 4, and 10 rows reserve 6. The clamp is taken before the rows are moved into the
    // model.
    const int shown = std::clamp(int(rows.size()), 2, kRowsShown);
    m_model->setRows(std::move(rows));
    // The header, the clamped rows, both frame edges and 2 extra pixels make up the fixed height.
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() +
                            shown * ui::theme::rowHeight + 2 * m_table->frameWidth() + 2);
}

ui::TableRow textRow(const QString& id, const QStringList& texts) {
    ui::TableRow row;
    row.id = id;
    for (const QString& text : texts) {
        row.cells.append(ui::TableCell{.text = text});
    }
    return row;
}

const QString& detailStyleSheet() {
    // Built once on first call and returned by reference for every later call.
    static const QString sheet =
        uR"(
    QFrame#orderDetailCard { background: #ffffff; border: 1px solid #e4e8ef; border-radius: 10px; }
    QLabel#orderDetailCardTitle { font-size: 14px; font-weight: 600; color: #1f2937; }
    QLabel#orderDetailLabel { color: #8a94a6; font-size: 12px; }
    QLabel#orderDetailValue { color: #1f2937; }
    QLabel#orderDetailHint { color: #6b7280; }
    QFrame#receiptCard { background: #fffdf7; border: 1px dashed #d6c9a8; border-radius: 8px; }
    QLabel#receiptTitle { font-size: 15px; font-weight: 700; color: #111827; }
    QLabel#receiptLabel { color: #6b7280; }
    QLabel#receiptValue { color: #111827; }
    QLabel#receiptAmount { color: #111827; font-weight: 600; }
    QFrame#settlementBanner { border-radius: 8px; padding: 4px; }
    QFrame#settlementBanner[tone="warning"] { background: #fff7e6; border: 1px solid #f5d9a8; }
    QFrame#settlementBanner[tone="info"] { background: #eef4ff; border: 1px solid #cfdcf7; }
    QFrame#settlementBanner[tone="danger"] { background: #fdecec; border: 1px solid #f4c2c2; }
    QLabel#settlementBannerTitle { font-weight: 600; color: #1f2937; }
)"_s;
    return sheet;
}

// Wraps an empty vertical layout with no margins; replaceContent depends on this layout existing.
QWidget* contentHost(QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    return host;
}

void replaceContent(QWidget* host, QWidget* content) {
    QLayout* layout = host->layout();
    // Empties the host's layout whatever it holds, so repeated calls never stack content.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater rather than delete, so a slot running inside the old content can return
            // first.
            old->deleteLater();
        }
        // This deletes only the layout item; the widget goes through deleteLater above.
        delete item;
    }
    // A null content leaves the host empty.
    if (content) {
        layout->addWidget(content);
    }
}

}  // namespace xianyue::orders::detail
