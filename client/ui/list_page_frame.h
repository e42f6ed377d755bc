#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace xianyue::ui {

class DataTable;
class DesktopPageHeader;
class DesktopPagination;
class FilterBar;
class PagedListController;
class StatCard;
class TableRowsModel;
class ValueTabs;
struct TableRow;

// The frame of every server-paged list page, top to bottom: the header with the toolbar, the
// statistic cards, then one card with the heading row (the list's title, its tabs, the
// selection with the batch actions and the page's own buttons), the filter bar, the table
// (replaced by the empty text when nothing passes) and the pager.
//
// It wires the parts a page would otherwise wire again: the pager follows the controller, the
// table's check boxes follow the controller's selection by id (kept across pages), and a row is
// opened once per gesture (a click on a data cell, or Enter / keypad Enter on the current row).
// The page builds its parts' content and loads its rows when the controller asks.
class ListPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit ListPageFrame(const QString& title, const QString& description,
                           QWidget* parent = nullptr);

    DesktopPageHeader* header() const { return m_header; }
    // Creates `count` statistic cards in one row (hidden until they get content).
    QList<StatCard*> addStatisticCards(int count);
    const QList<StatCard*>& statisticCards() const { return m_cards; }
    // The tab bar, created on first use.
    ValueTabs* tabs();
    // Puts a page's own section (a note, a second row of tabs) between the cards and the list.
    void addSectionAboveList(QWidget* section);
    // Adds a widget (a button) at the end of the tab row.
    void addTabRowWidget(QWidget* widget);
    FilterBar* filterBar() const { return m_filterBar; }
    PagedListController* controller() const { return m_controller; }
    DataTable* table() const { return m_table; }
    TableRowsModel* model() const { return m_model; }
    DesktopPagination* pager() const { return m_pager; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* listTitle() const { return m_listTitle; }
    QLabel* listDescription() const { return m_listDescription; }
    QLabel* selectionLabel() const { return m_selectionLabel; }
    // Where the page puts its batch buttons (shown while rows are selected).
    QHBoxLayout* batchLayout() const { return m_batchLayout; }

    void setListHeading(const QString& title, const QString& description);
    // A count or state line beside the title ("当前共 {n} 条记录").
    void setListDescription(const QString& description);
    void setEmptyText(const QString& text);

    // Puts a page of rows on screen: the table (or the empty text, without pager), the rows'
    // selection from the controller. Ids in `unselectable` get no check box.
    void showRows(QList<TableRow> rows, const QStringList& unselectable = {});

Q_SIGNALS:
    // Open the detail of this row of the page on screen.
    void rowOpenRequested(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTableCard();
    void onTableSelectionChanged();
    void syncTableSelection();
    void updateSelectionBar();
    void orderTabsSoon();

    QVBoxLayout* m_content = nullptr;
    DesktopPageHeader* m_header = nullptr;
    QWidget* m_cardRow = nullptr;
    QList<StatCard*> m_cards;
    QWidget* m_tabRow = nullptr;
    QHBoxLayout* m_tabRowLayout = nullptr;
    QHBoxLayout* m_tabSlot = nullptr;
    ValueTabs* m_tabs = nullptr;
    FilterBar* m_filterBar = nullptr;
    QLabel* m_listTitle = nullptr;
    QLabel* m_listDescription = nullptr;
    QWidget* m_selectionBar = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QHBoxLayout* m_batchLayout = nullptr;
    QStackedWidget* m_listStack = nullptr;
    DataTable* m_table = nullptr;
    TableRowsModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    DesktopPagination* m_pager = nullptr;
    PagedListController* m_controller = nullptr;
    bool m_syncingSelection = false;
};

}  // namespace xianyue::ui
