/*
 * Gives assistive technology a grid view of DataTable, and installDataTableAccessible registers
 * the factory that does it once. The grid has an extra header row (row -1) and an extra selection
 * column (column -1). DataTableAccessible creates a TableCellAccessible for each (row, column)
 * only when it is first asked for and registers it with QAccessible. It drops every cached cell
 * when the model's row or column count changes or a model-change event arrives. Cells keep only a
 * guarded table pointer and their coordinates and read text, selection, focus and pinned-overlay
 * geometry live on each query. Their actions call back into DataTable (setRowSelected,
 * showActionMenu) or emit its signals as the mouse would.
 */
#include "client/ui/data_table_accessible.h"

#include "client/ui/data_table.h"
#include "client/ui/table_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QPointer>

namespace xianyue::ui {
namespace {

// Cells are addressed as (row, column) with row -1 for the header row and column -1 for the
// selection column (the vertical header), as Qt's item views number their accessible children.
using CellKey = std::pair<int, int>;

// Joins the row's offered action labels in their given order with "、", marking disabled ones. For
// actions labelled A and B with B disabled, the result is "A、B（不可用）". A row with no actions yields
// an empty string.
QString rowActionsText(const DataTable& table, int row) {
    QStringList labels;
    for (const auto& offered : table.rowActionsOf(row)) {
        labels.append(offered.enabled ? offered.action.label
                                      : offered.action.label + QStringLiteral("（不可用）"));
    }
    return labels.join(QStringLiteral("、"));
}

// What a cell shows, as one text: the model's own accessible text, else the display text and
// its muted second line.
QString cellText(const QModelIndex& index) {
    // The model's own accessible text replaces everything, so the secondary line is not added to
    // it.
    const QString own = index.data(Qt::AccessibleTextRole).toString();
    if (!own.isEmpty())
        return own;
    QString text = index.data(Qt::DisplayRole).toString();
    const QString second = index.data(SecondaryTextRole).toString();
    if (!second.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + second;
    return text;
}

// One cell of the accessible grid, header row and selection column included; it has no QObject and
// no children. Validity is rechecked against the live model on each query, because the model can
// change shape before the owner next looks and forgets its cells.
class TableCellAccessible : public QAccessibleInterface,
                            public QAccessibleTableCellInterface,
                            public QAccessibleActionInterface {
public:
    TableCellAccessible(DataTable* table, int row, int column)
        : m_table(table), m_row(row), m_column(column) {}

    bool isValid() const override {
        // m_table is a QPointer, so once the table is destroyed every cell reports itself invalid
        // and answers with empty values.
        if (!m_table || !m_table->model())
            return false;
        const QAbstractItemModel* model = m_table->model();
        return m_row >= -1 && m_row < model->rowCount() && m_column >= -1 &&
               m_column < model->columnCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* owner = parent();
        return owner ? owner->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return m_table ? QAccessible::queryAccessibleInterface(m_table.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::Role role() const override {
        // The corner (-1, -1) is reported as a plain cell; it is reached only when the table is
        // not selectable, since otherwise the owner hands out the select-all box instead.
        if (m_row < 0)
            return m_column < 0 ? QAccessible::Cell : QAccessible::ColumnHeader;
        if (m_column < 0)
            return m_table->isSelectable() ? QAccessible::CheckBox : QAccessible::RowHeader;
        return QAccessible::Cell;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        const QAbstractItemModel* model = m_table->model();
        if (m_row < 0) {
            if (t != QAccessible::Name || m_column < 0)
                return QString();
            return model->headerData(m_column, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        if (m_column < 0) {
            if (t != QAccessible::Name)
                return QString();
            // The row's check box is named after the row, by its first data cell.
            const QString first = model->columnCount() > 0
                                      ? model->index(m_row, 0).data(Qt::DisplayRole).toString()
                                      : QString();
            return QStringLiteral("选择") +
                   (first.isEmpty() ? QString::number(m_row + 1) : QStringLiteral(" ") + first);
        }
        // In "操作" columns the name lists the row's actions instead of the model's cell data.
        if (m_table->isActionColumn(m_column)) {
            if (t == QAccessible::Name)
                return rowActionsText(*m_table, m_row);
            if (t == QAccessible::Description)
                return QStringLiteral("行操作");
            return QString();
        }
        if (t == QAccessible::Name)
            return cellText(model->index(m_row, m_column));
        if (t == QAccessible::Description)
            return model->index(m_row, m_column).data(Qt::AccessibleDescriptionRole).toString();
        return QString();
    }

    QRect rect() const override {
        if (!isValid())
            return QRect();
        // Header cells take the header section's viewport position and map it to global
        // coordinates. The corner (section -1) and hidden headers give an empty rectangle.
        if (m_column < 0 || m_row < 0) {
            QHeaderView* header =
                m_column < 0 ? m_table->verticalHeader() : m_table->horizontalHeader();
            const int section = m_column < 0 ? m_row : m_column;
            if (section < 0 || !header->isVisible())
                return QRect();
            const int at = header->sectionViewportPosition(section);
            const QRect local = header->orientation() == Qt::Vertical
                                    ? QRect(0, at, header->width(), header->sectionSize(section))
                                    : QRect(at, 0, header->sectionSize(section), header->height());
            return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
        }
        // Data cells are measured in the view that paints them, so a pinned column reports the
        // overlay's rectangle rather than the table's column underneath it.
        const QTableView* view = viewShowing(m_column);
        const QRect local = view->visualRect(m_table->model()->index(m_row, m_column));
        return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QRect shown = rect();
        const QRect area(m_table->mapToGlobal(QPoint(0, 0)), m_table->size());
        // Rows scrolled out of the table, or cells with no rectangle, are marked invisible.
        if (shown.isEmpty() || !area.intersects(shown))
            state.invisible = true;
        if (m_row < 0)
            return state;
        const bool rowSelected = isSelected();
        // Selection-column cells are checkable only for rows the table lets be selected. Checked
        // mirrors the row's selection, and they take no focus.
        if (m_column < 0) {
            if (m_table->isSelectable() && m_table->isRowSelectable(m_row)) {
                state.checkable = true;
                state.checked = rowSelected;
                state.focusable = false;
            }
            return state;
        }
        state.focusable = true;
        state.selectable = m_table->isSelectable();
        state.selected = rowSelected;
        state.focused = m_table->hasFocus() &&
                        m_table->currentIndex() == m_table->model()->index(m_row, m_column);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // --- table cell
    bool isSelected() const override {
        // Selection is whole-row selection in the view's selection model; the header row is never
        // selected.
        return m_row >= 0 && m_table && m_table->selectionModel() &&
               m_table->selectionModel()->isRowSelected(m_row, QModelIndex());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    // The column is shifted by one so the selection column is 0, matching DataTableAccessible's
    // cellAt and indexOfChild. The row stays the model row, so header cells report -1.
    int columnIndex() const override { return m_column + 1; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // --- actions: each does what the mouse does on the cell
    QStringList actionNames() const override {
        QStringList names;
        // Header cells, invalid cells and cells of a disabled table offer no actions.
        if (!isValid() || m_row < 0 || !m_table->isEnabled())
            return names;
        if (m_column < 0) {
            if (m_table->isSelectable() && m_table->isRowSelectable(m_row))
                names << toggleAction() << pressAction();
            return names;
        }
        if (m_table->isActionColumn(m_column)) {
            // Only enabled actions are listed, each by its label; the show-menu entry is added
            // only when at least one is listed.
            for (const auto& offered : m_table->rowActionsOf(m_row)) {
                if (offered.enabled)
                    names << offered.action.label;
            }
            if (!names.isEmpty())
                names << showMenuAction();
            return names;
        }
        return {pressAction()};
    }
    QString localizedActionName(const QString& name) const override {
        const QString known = QAccessibleActionInterface::localizedActionName(name);
        return known.isEmpty() ? name : known;
    }
    QString localizedActionDescription(const QString& name) const override {
        // Only data cells get this description; the selection column keeps the standard one for
        // press.
        if (name == pressAction() && m_column >= 0)
            return QStringLiteral("打开该行");
        return QAccessibleActionInterface::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        if (name == pressAction() && m_column >= 0)
            return {QStringLiteral("Return")};
        if (name == showMenuAction())
            return {QStringLiteral("Menu")};
        return {};
    }
    void doAction(const QString& name) override {
        // The name is checked against the actions offered now, so a name a client kept from
        // earlier does nothing once it is no longer offered.
        if (!actionNames().contains(name))
            return;
        if (m_column < 0) {
            // Flips the row's selection, as a click on its check box does.
            m_table->setRowSelected(m_row, !isSelected());
            return;
        }
        if (m_table->isActionColumn(m_column)) {
            if (name == showMenuAction()) {
                // The menu opens at the cell's bottom-left corner, in global coordinates, offering
                // all of the row's actions.
                m_table->showActionMenu(m_row, {}, rect().bottomLeft());
                return;
            }
            for (const auto& offered : m_table->rowActionsOf(m_row)) {
                // Actions are matched by label, so when two enabled actions share a label the
                // first one listed is triggered.
                if (offered.enabled && offered.action.label == name) {
                    Q_EMIT m_table->rowActionTriggered(offered.action.key, m_row);
                    return;
                }
            }
            return;
        }
        // As a click on the row.
        Q_EMIT m_table->rowClicked(m_row);
    }

private:
    // The view that paints the column: a pinned overlay while it shows, else the table.
    const QTableView* viewShowing(int column) const {
        // The left overlay is checked first, then the right one; a column counts as pinned only
        // while its overlay is visible.
        const QTableView* left = m_table->leftPinnedView();
        const QTableView* right = m_table->rightPinnedView();
        if (left && left->isVisible() && m_table->leftPinnedColumn() == column)
            return left;
        if (right && right->isVisible() && m_table->rightPinnedColumns().contains(column))
            return right;
        return m_table;
    }

    QPointer<DataTable> m_table;
    int m_row;
    int m_column;
};

// The accessible face of a DataTable widget, exposing it both as a widget and through the table
// interface.
class DataTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit DataTableAccessible(DataTable* table) : QAccessibleWidget(table, QAccessible::Table) {}
    // Registered cell interfaces are deleted with their table interface, so none outlive it.
    ~DataTableAccessible() override { forgetCells(); }

    DataTable* dataTable() const { return static_cast<DataTable*>(object()); }

    int modelRows() const { return dataTable()->model() ? dataTable()->model()->rowCount() : 0; }
    int modelColumns() const {
        return dataTable()->model() ? dataTable()->model()->columnCount() : 0;
    }

    // One interface per cell for as long as the table's shape stays; cells read the model live.
    QAccessibleInterface* cell(int row, int column) const {
        // The range admits -1 for the header row and for the selection column.
        if (row < -1 || row >= modelRows() || column < -1 || column >= modelColumns())
            return nullptr;
        // With selection on, the corner is the real "全选" check box's own interface; it is not
        // cached here.
        if (row < 0 && column < 0 && dataTable()->isSelectable())
            return QAccessible::queryAccessibleInterface(dataTable()->selectAllBox());
        // A change in row or column count discards every cached cell, even those still in range.
        // For example, a model going from 10 to 9 rows rebuilds all cells on demand.
        if (m_shape != CellKey{modelRows(), modelColumns()}) {
            forgetCells();
            m_shape = {modelRows(), modelColumns()};
        }
        const CellKey key{row, column};
        if (const auto it = m_cells.constFind(key); it != m_cells.constEnd())
            return QAccessible::accessibleInterface(it.value());
        auto* made = new TableCellAccessible(dataTable(), row, column);
        // The cache keeps the QAccessible id rather than the pointer and looks the interface up by
        // that id on later calls.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Const, with mutable members, because cells are created and forgotten lazily inside const
    // queries.
    void forgetCells() const {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    // --- children: the header row first, then the rows; the selection column first in each
    int childCount() const override { return (modelRows() + 1) * (modelColumns() + 1); }
    QAccessibleInterface* child(int index) const override {
        const int width = modelColumns() + 1;
        if (index < 0 || index >= childCount())
            return nullptr;
        // With 3 columns the width is 4, so index 5 maps to row 0, column 0, and index 0 maps to
        // the corner.
        return cell(index / width - 1, index % width - 1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        // The select-all box stands in for the corner, child 0.
        if (child->object() && child->object() == dataTable()->selectAllBox())
            return 0;
        if (QAccessibleTableCellInterface* c =
                const_cast<QAccessibleInterface*>(child)->tableCellInterface()) {
            const int width = modelColumns() + 1;
            // columnIndex already carries the +1 shift, so cell (0, 0) with 3 columns gives 1 × 4
            // + 1 = 5, the inverse of child(5).
            return (c->rowIndex() + 1) * width + c->columnIndex();
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        DataTable* table = dataTable();
        const QPoint global(x, y);
        // The overlays are tried before the table because they sit over it and cover the same
        // points.
        for (const QTableView* view : {static_cast<const QTableView*>(table->leftPinnedView()),
                                       static_cast<const QTableView*>(table->rightPinnedView()),
                                       static_cast<const QTableView*>(table)}) {
            if (!view || !view->isVisible())
                continue;
            const QPoint local = view->viewport()->mapFromGlobal(global);
            if (!view->viewport()->rect().contains(local))
                continue;
            const QModelIndex index = view->indexAt(local);
            // Points on headers or outside any row yield no cell.
            if (index.isValid())
                return cell(index.row(), index.column());
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = dataTable()->currentIndex();
        return current.isValid() ? cell(current.row(), current.column()) : nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // --- table; its columns count the selection column first, its rows leave out the header
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Columns here count the selection column as 0, so column 1 is model column 0. Negative
        // rows give nothing, so the header row is not reachable through this interface.
        return row < 0 ? nullptr : cell(row, column - 1);
    }
    // Selected rows count whole, selection column included: 2 selected rows over 3 columns give 2
    // × 4 = 8 cells.
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows()) {
            for (int column = 0; column < columnCount(); ++column)
                cells.append(cellAt(row, column));
        }
        return cells;
    }
    int columnCount() const override { return modelColumns() + 1; }
    // Column 0 is the selection column; the others take the model's header of column - 1.
    QString columnDescription(int column) const override {
        if (column == 0)
            return QStringLiteral("选择");
        return dataTable()->model()
                   ? dataTable()->model()->headerData(column - 1, Qt::Horizontal).toString()
                   : QString();
    }
    int rowCount() const override { return modelRows(); }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(dataTable()->selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return dataTable()->selectedRows(); }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool selectRow(int row) override { return setRow(row, true); }
    bool unselectRow(int row) override { return setRow(row, false); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Any model change drops all cached cells; new ones are made when next asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

private:
    // Refuses rows the table cannot select; otherwise it reports success once the selection is
    // set.
    bool setRow(int row, bool selected) {
        DataTable* table = dataTable();
        if (!table->isSelectable() || !table->isRowSelectable(row))
            return false;
        table->setRowSelected(row, selected);
        return true;
    }

    mutable QHash<CellKey, QAccessible::Id> m_cells;
    mutable CellKey m_shape{-1, -1};
};

QList<QAccessibleInterface*> TableCellAccessible::columnHeaderCells() const {
    // The table's interface is taken to be a DataTableAccessible, as the installed factory makes
    // it.
    auto* owner = m_table ? static_cast<DataTableAccessible*>(parent()) : nullptr;
    if (!owner || m_row < 0)
        return {};
    // For the selection column this asks for the corner, which is the select-all box when the
    // table is selectable.
    QAccessibleInterface* head = owner->cell(-1, m_column);
    return head ? QList<QAccessibleInterface*>{head} : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> TableCellAccessible::rowHeaderCells() const {
    auto* owner = m_table ? static_cast<DataTableAccessible*>(parent()) : nullptr;
    // Header cells and selection-column cells have no row header.
    if (!owner || m_row < 0 || m_column < 0)
        return {};
    QAccessibleInterface* head = owner->cell(m_row, -1);
    return head ? QList<QAccessibleInterface*>{head} : QList<QAccessibleInterface*>{};
}

// Answers only for widgets whose reported class name equals DataTable's; any other object gets no
// interface from this factory.
QAccessibleInterface* dataTableFactory(const QString& className, QObject* object) {
    if (object && object->isWidgetType() &&
        className == QLatin1String(DataTable::staticMetaObject.className()))
        return new DataTableAccessible(static_cast<DataTable*>(object));
    return nullptr;
}

}  // namespace

void installDataTableAccessible() {
    // A function-local static is initialised once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(&dataTableFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace xianyue::ui
