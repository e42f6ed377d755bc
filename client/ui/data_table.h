#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTableView>

#include "client/ui/table_delegates.h"
#include "client/ui/table_roles.h"

class QCheckBox;
class QLabel;

class QMenu;

namespace xianyue::ui {

class LoadingOverlay;
class PinnedColumnsView;
class EdgeShadow;
class SelectionHeader;

// The table of every list page, over any Qt table model.
//
// - Selection: when selectable, a check-box column on the left edge with a "全选" box in its
//   head; clicking a check box (or Space on the current row) toggles that row. Selected rows
//   are the view's row selection, so they follow sorting and are dropped on a model reset.
// - Pinned columns: the first data column stays at the left edge while scrolling sideways (with
//   a closing shadow once content scrolls under it) and every column headed "操作" stays at the
//   right edge. Both are overlays sharing the model and selection (the frozen-column technique),
//   re-applied whenever the model, its columns or its headers change. The right pin can be
//   switched off per table; further right pins can be declared by header text.
// - Row actions: the "操作" columns paint the buttons given to setRowActions(); a click emits
//   rowActionTriggered(). Right-click or the menu key offers the same actions as a menu.
// - Sorting: clicking a sortable header cycles ascending, descending, none and asks the owner
//   to sort (sortRequested); the table never sorts the model itself.
// - Empty text, a loading overlay, and header state (column widths by header text, the sort)
//   kept per page key for the life of the program.
// - Fast: fixed row height, no content measuring; a page scroll paints only visible rows.
class DataTable : public QTableView {
    Q_OBJECT
public:
    explicit DataTable(QWidget* parent = nullptr);
    ~DataTable() override;

    void setModel(QAbstractItemModel* model) override;

    // The header text of action columns.
    static QString actionColumnTitle() { return QStringLiteral("操作"); }

    // --- selection column
    void setSelectable(bool selectable);
    bool isSelectable() const { return m_selectable; }
    QList<int> selectedRows() const;  // ascending
    void setRowSelected(int row, bool selected);
    // Selects every selectable row of the page (rows whose RowSelectableRole is false stay out).
    void selectAllRows();
    bool isRowSelectable(int row) const;
    void clearRowSelection();
    // The "全选" box in the head of the selection column.
    QCheckBox* selectAllBox() const { return m_selectAll; }

    // --- pinned columns
    void setPinningEnabled(bool enabled);
    // Whether columns headed "操作" are pinned right (true unless the table is exempt).
    void setActionColumnsPinned(bool pinned);
    // Headers of further columns the table itself pins to the right edge.
    void setDeclaredRightPins(const QStringList& headerTexts);
    // The logical column pinned left, or -1; the logical columns pinned right.
    int leftPinnedColumn() const { return m_leftPinned; }
    QList<int> rightPinnedColumns() const { return m_rightPinned; }
    // The overlays, for tests and for owners that need to style them.
    QTableView* leftPinnedView() const;
    QTableView* rightPinnedView() const;

    // --- row actions
    void setRowActions(QList<RowAction> actions);
    // The actions row offers (row's RowActionKeysRole, else all) as currently enabled or not.
    QList<RowActionDelegate::Offered> rowActionsOf(int row) const;
    // Where a row's action button is drawn, in the table's coordinates (empty when the row shows
    // no such button, e.g. because it is out of view or collapsed behind "更多").
    QRect rowActionRect(int row, const QString& key) const;
    // Whether a column is an "操作" column (its cells show the row actions).
    bool isActionColumn(int column) const;
    // Offers the row's actions as a menu at globalPos (the overflow and the context menu);
    // keys limits the entries (empty: all).
    void showActionMenu(int row, const QStringList& keys, const QPoint& globalPos);

    // --- appearance
    void setEmptyText(const QString& text);
    QString emptyText() const;
    void setLoading(bool loading);
    bool isLoading() const;
    // Columns fill the visible width when they are narrower in total (extra width is shared
    // among the non-pinned columns); on by default.
    void setFillWidth(bool fill);
    // The width a column gets before any fill; remembered per page key. Owners set widths here
    // (QTableView::setColumnWidth would be undone by the fill); widths the user drags are kept
    // as dragged.
    void setBaseColumnWidth(int column, int width);
    int baseColumnWidth(int column) const;

    // --- sorting
    void setColumnSortable(int column, bool sortable);
    // Shows a sort without asking the owner to sort (e.g. the sort the last load used).
    void setSortIndicator(int column, Qt::SortOrder order);
    // The current column's sorting as a menu (what the menu key and Shift+F10 open): ascending,
    // descending, and clearing the sort. Only for sortable columns; the menu closes itself.
    QMenu* openSortMenu(int column);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // --- state per page
    // Column widths (by header text) and the sort are kept under this key while the program
    // runs, so a page that is opened again looks as the user left it. Restores at once.
    void setStateKey(const QString& key);

Q_SIGNALS:
    void selectedRowsChanged();
    void rowActionTriggered(const QString& key, int row);
    // column -1: the user cleared the sort.
    void sortRequested(int column, Qt::SortOrder order);
    // Double click or Enter on a row.
    void rowActivated(int row);
    // A click on a data cell (not the check box, not an action column); once per gesture,
    // so a double click reports one click.
    void rowClicked(int row);
    // Return or keypad Enter on the current row.
    void rowActivatedByKey(int row);

protected:
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    void connectModel();
    void applyPinRule();
    void updatePinnedGeometry();
    void updateOpacities();
    void followScroll(PinnedColumnsView* pinned, int value);
    void applyColumnWidths();
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    void showSortOnHeaders();
    void onSelectionChanged();
    void updateSelectAll();
    int selectableRowCount() const;
    void onSelectAllClicked();
    void toggleRow(int row);
    void setHoverRow(int row);
    void updateHoverAction(QAbstractItemView* view, const QPoint& pos);
    void triggerAction(const QModelIndex& index, const QString& key);
    void rememberState();
    void restoreState();
    QString headerText(int column) const;
    QString columnKey(int column) const;
    void updateEmptyLabel();

    bool m_selectable = false;
    bool m_pinning = true;
    bool m_actionColumnsPinned = true;
    bool m_fillWidth = true;
    bool m_applyingWidths = false;
    bool m_userResizing = false;
    bool m_syncingScroll = false;
    bool m_syncingSort = false;
    QStringList m_declaredRightPins;
    int m_leftPinned = -1;
    QList<int> m_rightPinned;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QSet<int> m_sortable;
    // Widths before fill, by column key (header text); user-sized columns take no fill.
    QHash<QString, int> m_baseWidths;
    QSet<QString> m_userSized;
    QString m_stateKey;
    QList<QMetaObject::Connection> m_modelConnections;
    QMetaObject::Connection m_selectionConnection;

    TablePaintState m_paintState;
    CellDelegate* m_cellDelegate;
    RowActionDelegate* m_actionDelegate;
    SelectionHeader* m_selectionHeader;
    PinnedColumnsView* m_left;
    PinnedColumnsView* m_right;
    EdgeShadow* m_leftShadow;
    EdgeShadow* m_rightShadow;
    QWidget* m_corner;
    QCheckBox* m_selectAll;
    QLabel* m_emptyLabel;
    LoadingOverlay* m_loading;
};

}  // namespace xianyue::ui
