/*
 * Builds a heading, a stack holding either the table or the empty text, and a pager bound to this
 * list's own PagedListController. The owner loads a page when the controller asks and then calls
 * showRows, which switches the stack and hides the pager when nothing is shown.
 */
#include "client/goods/views/goods_sub_list.h"

#include "client/goods/views/goods_widgets.h"
#include "client/ui/data_table.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/table_model.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {

// The controller exists before the pager. The page sizes and initial size are set on the
// controller first, so the pager's bind at the end attaches to a configured controller.
GoodsSubList::GoodsSubList(const QList<ui::TableColumn>& columns, const QString& emptyText,
                           const QList<int>& pageSizes, int pageSize, QWidget* parent)
    : QWidget(parent), m_controller(new ui::PagedListController(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_heading = sectionTitle(QString(), this);
    layout->addWidget(m_heading);
    m_stack = new QStackedWidget(this);
    m_table = new ui::DataTable(m_stack);
    m_model = new ui::TableRowsModel(m_table);
    m_model->setColumns(columns);
    m_table->setModel(m_model);
    m_table->setSelectable(false);
    ui::applyColumnLayout(*m_table, columns);
    m_empty = plainLabel(emptyText, m_stack);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(80);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);
    m_pager = new ui::DesktopPagination(this);
    m_controller->setPageSizes(pageSizes);
    m_controller->setInitialPageSize(pageSize);
    m_pager->bind(m_controller);
    layout->addWidget(m_pager);
}

void GoodsSubList::setEmptyText(const QString& text) {
    m_empty->setText(text);
}

void GoodsSubList::showRows(QList<ui::TableRow> rows) {
    // Emptiness is read before the rows are moved into the model. Worked heights: 3 rows give
    // min(360, 44 + 3·40) = 164; 7 rows give 324; 8 or more hit the 360 cap; an empty list drops
    // the minimum to 0.
    const bool empty = rows.isEmpty();
    m_model->setRows(std::move(rows));
    m_stack->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_table);
    m_pager->setVisible(!empty);
    // A short list needs no tall table.
    m_table->setMinimumHeight(empty ? 0 : std::min(360, 44 + 40 * m_model->rowCount()));
}

}  // namespace xianyue::goods
