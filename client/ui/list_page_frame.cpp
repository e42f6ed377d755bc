#include "client/ui/list_page_frame.h"

#include "client/ui/tab_order.h"

#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/pagination.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/value_tabs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace xianyue::ui {
namespace {

// Room for the table head, about six rows and the pager; lower windows scroll the page.
constexpr int kMinimumListHeight = 380;
constexpr int kSectionSpacing = 10;

QHBoxLayout* rowLayout(QWidget* row, int spacing) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* sectionLabel(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ListPageFrame::ListPageFrame(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent), m_controller(new PagedListController(this)) {
    setObjectName(QStringLiteral("listPage"));
    setAccessibleName(title);
    // The page scrolls as a whole when the window is too low for the filters and a useful
    // number of rows; otherwise the table takes the height that is left.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("modulePageScroll"));
    scroll->setAccessibleName(title);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("modulePageContent"));
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(kSectionSpacing);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_header = new DesktopPageHeader(title, description, content);
    m_content->addWidget(m_header);

    m_cardRow = new QWidget(content);
    m_cardRow->setObjectName(QStringLiteral("statisticCards"));
    rowLayout(m_cardRow, kSectionSpacing);
    m_cardRow->hide();
    m_content->addWidget(m_cardRow);

    buildTableCard();

    m_pager->bind(m_controller);
    connect(m_controller, &PagedListController::stateChanged, this,
            [this] { m_table->setLoading(m_controller->isLoading()); });
    connect(m_controller, &PagedListController::selectionChanged, this, [this] {
        syncTableSelection();
        updateSelectionBar();
    });
}

void ListPageFrame::buildTableCard() {
    // Tabs, filters, rows and pager share one card: no bands of ground between them, so the
    // rows keep most of the window's height.
    QWidget* content = m_header->parentWidget();
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("listCard"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 8, 16, 10);
    cardLayout->setSpacing(8);

    // The heading row: the list's title, its tabs, the selection with its batch actions, and
    // the page's own buttons at the right. The list's description is the title's tooltip; the
    // page header already says what the page is for.
    m_tabRow = new QWidget(card);
    m_tabRow->setObjectName(QStringLiteral("tabBarRow"));
    m_tabRowLayout = rowLayout(m_tabRow, 12);
    m_listTitle = sectionLabel(QStringLiteral("listTitle"), m_tabRow);
    m_tabRowLayout->addWidget(m_listTitle);
    m_tabSlot = new QHBoxLayout;
    m_tabSlot->setContentsMargins(0, 0, 0, 0);
    // Keeps the page's buttons at the right also when the list has no tabs.
    m_tabSlot->addStretch(1);
    m_tabRowLayout->addLayout(m_tabSlot, 1);
    m_listDescription = sectionLabel(QStringLiteral("listDescription"), m_tabRow);
    m_tabRowLayout->addWidget(m_listDescription);
    m_selectionBar = new QWidget(m_tabRow);
    QHBoxLayout* selectionLayout = rowLayout(m_selectionBar, 8);
    m_selectionLabel = sectionLabel(QStringLiteral("selectionCount"), m_selectionBar);
    selectionLayout->addWidget(m_selectionLabel);
    m_batchLayout = new QHBoxLayout;
    m_batchLayout->setSpacing(8);
    selectionLayout->addLayout(m_batchLayout);
    m_selectionBar->hide();
    m_tabRowLayout->addWidget(m_selectionBar);
    cardLayout->addWidget(m_tabRow);

    m_filterBar = new FilterBar(card);
    connect(m_filterBar, &FilterBar::controlsChanged, this, &ListPageFrame::orderTabsSoon);
    m_filterBar->hide();
    cardLayout->addWidget(m_filterBar);

    m_listStack = new QStackedWidget(card);
    m_table = new DataTable(m_listStack);
    m_model = new TableRowsModel(m_table);
    m_table->setModel(m_model);
    connect(m_table, &DataTable::selectedRowsChanged, this,
            &ListPageFrame::onTableSelectionChanged);
    // One opening per gesture: a click on a data cell opens the row (the check box and the
    // action buttons keep their own meaning); a double click is that click, not a second one.
    connect(m_table, &DataTable::rowClicked, this, &ListPageFrame::rowOpenRequested);
    connect(m_table, &DataTable::rowActivatedByKey, this, &ListPageFrame::rowOpenRequested);
    m_listStack->addWidget(m_table);

    m_empty = new QLabel(QStringLiteral("没有符合条件的记录"), m_listStack);
    m_empty->setObjectName(QStringLiteral("emptyResult"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_listStack->addWidget(m_empty);
    cardLayout->addWidget(m_listStack, 1);

    m_pager = new DesktopPagination(card);
    cardLayout->addWidget(m_pager);
    m_content->addWidget(card, 1);
    card->setMinimumHeight(kMinimumListHeight);
}

QList<StatCard*> ListPageFrame::addStatisticCards(int count) {
    QList<StatCard*> created;
    for (int i = 0; i < count; ++i) {
        auto* card = new StatCard(m_cardRow);
        m_cardRow->layout()->addWidget(card);
        static_cast<QHBoxLayout*>(m_cardRow->layout())->setStretchFactor(card, 1);
        m_cards.append(card);
        created.append(card);
    }
    m_cardRow->setVisible(!m_cards.isEmpty());
    return created;
}

ValueTabs* ListPageFrame::tabs() {
    if (!m_tabs) {
        m_tabs = new ValueTabs(m_tabRow);
        m_tabSlot->insertWidget(0, m_tabs, 1);
    }
    return m_tabs;
}

void ListPageFrame::addTabRowWidget(QWidget* widget) {
    widget->setParent(m_tabRow);
    m_tabRowLayout->addWidget(widget);
}

void ListPageFrame::setListHeading(const QString& title, const QString& description) {
    m_listTitle->setText(title);
    m_listTitle->setToolTip(description);
    m_listTitle->setAccessibleDescription(description);
    m_listTitle->setVisible(!title.isEmpty());
    setListDescription(QString());
}

void ListPageFrame::setListDescription(const QString& description) {
    m_listDescription->setText(description);
    m_listDescription->setVisible(!description.isEmpty());
}

void ListPageFrame::setEmptyText(const QString& text) {
    m_empty->setText(text);
}

void ListPageFrame::addSectionAboveList(QWidget* section) {
    // The list card is always the last item of the content column.
    m_content->insertWidget(m_content->count() - 1, section);
}

void ListPageFrame::showRows(QList<TableRow> rows, const QStringList& unselectable) {
    QStringList ids;
    ids.reserve(rows.size());
    for (TableRow& row : rows) {
        ids.append(row.id);
        row.selectable = !unselectable.contains(row.id);
    }
    const bool empty = rows.isEmpty();
    m_controller->setVisibleRows(ids, QSet<QString>(unselectable.begin(), unselectable.end()));
    m_syncingSelection = true;
    m_model->setRows(std::move(rows));
    m_syncingSelection = false;
    syncTableSelection();
    m_listStack->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_table);
    m_pager->setVisible(!empty);
    updateSelectionBar();
}

void ListPageFrame::onTableSelectionChanged() {
    if (m_syncingSelection) {
        return;
    }
    m_controller->setVisibleSelection(m_table->selectedRows());
}

void ListPageFrame::syncTableSelection() {
    const QList<int> wanted = m_controller->selectedVisibleRows();
    if (wanted == m_table->selectedRows()) {
        return;
    }
    m_syncingSelection = true;
    m_table->clearRowSelection();
    for (int row : wanted) {
        m_table->setRowSelected(row, true);
    }
    m_syncingSelection = false;
}

void ListPageFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Header actions, tab-row buttons and rebuilt filters are made after the parts around them.
    orderTabsSoon();
}

void ListPageFrame::orderTabsSoon() {
    // Tab follows what is seen, not the order things were made. Once laid out: a scrolling
    // page places its content only after it is shown, new controls only after their layout ran.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { orderTabsAsSeen(this); });
}

void ListPageFrame::updateSelectionBar() {
    const qsizetype count = m_controller->selectedIds().size();
    m_selectionLabel->setText(QStringLiteral("已选择 %1 条").arg(count));
    const bool wasShown = m_selectionBar->isVisible();
    m_selectionBar->setVisible(count > 0);
    // The batch buttons join Tab where they appear, once the row has its new layout.
    if (m_selectionBar->isVisible() != wasShown)
        orderTabsSoon();
}

}  // namespace xianyue::ui
