/*
 * Implements DataTable, a QTableView with a check-box selection column, pinned left and right
 * overlay columns, width filling, guarded sorting, row actions and per-page header memory. The
 * table owns two PinnedColumnsView overlays that share its model, its selection model and its cell
 * delegate. applyPinRule chooses the overlays' columns, applyColumnWidths sizes every column, and
 * updatePinnedGeometry places and shows the overlays as the table scrolls or resizes. Event
 * filters on the viewports and header viewports feed hover, context menus and the flag that tells
 * user drags from Qt's own resizing. Widths and the sort choice are kept per state key in a map
 * that lasts the whole run.
 */
#include "client/ui/data_table.h"

#include "client/ui/activation.h"
#include "client/ui/data_table_accessible.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <functional>

#include "client/ui/loading_overlay.h"
#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

// Width of the selection header, returned as the width of its size hint.
constexpr int selectionColumnWidth = 44;
// Base width of a column with none set. It is also the header's default section size.
constexpr int defaultColumnWidth = 120;
// Width in pixels of the shadow strip beside a shown overlay.
constexpr int shadowWidth = 10;

// What a table remembers per page key while the program runs.
struct HeaderMemory {
    // Keyed by column key, so widths follow a column's title across reordering. Two columns with
    // the same title share one entry.
    QHash<QString, int> widths;
    // Keys of columns whose width the user set. These columns take no share of the fill slack.
    QSet<QString> userSized;
    // The sort column, kept by its key rather than its index. Empty means unsorted.
    QString sortTitle;
    Qt::SortOrder order = Qt::AscendingOrder;
};

// A function-local static that lives for the whole run and is shared by every table with the same
// state key.
QHash<QString, HeaderMemory>& headerMemory() {
    static QHash<QString, HeaderMemory> memory;
    return memory;
}

// Draws a 15×15 box centred in area. Unchecked is a white outlined box, Checked is a filled box
// with a tick, and any other state is a filled box with a dash.
void paintCheckBox(QPainter* p, const QRect& area, Qt::CheckState state) {
    const QRectF box(area.center().x() - 7.5, area.center().y() - 7.5, 15, 15);
    p->setRenderHint(QPainter::Antialiasing);
    if (state == Qt::Unchecked) {
        p->setPen(QPen(QColor(0xc3cad6), 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(box, 3.5, 3.5);
        return;
    }
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(theme::primary));
    p->drawRoundedRect(box, 3.5, 3.5);
    p->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    if (state == Qt::Checked) {
        QPainterPath tick;
        tick.moveTo(box.left() + 3.6, box.center().y() + 0.2);
        tick.lineTo(box.left() + 6.4, box.bottom() - 3.8);
        tick.lineTo(box.right() - 3.2, box.top() + 4.2);
        p->drawPath(tick);
    } else {
        p->drawLine(QPointF(box.left() + 4, box.center().y()),
                    QPointF(box.right() - 4, box.center().y()));
    }
}

// Paints the cells of `view` inside `region` (viewport coordinates) straight through its
// delegates. The kit's delegates paint whole cells (ground, text, focus), so QTableView's
// per-cell style panel, which is slow under a style sheet, is left out. Where no cell is, the
// view's base is filled when the viewport paints opaquely.
// `focused`: whether the table owning the cells has the keyboard (a pinned overlay never takes
// focus itself, but shows the table's current cell like the table does).
void paintCells(const QTableView& view, const QStyleOptionViewItem& base, QPainter& painter,
                const QRegion& region, bool focused) {
    const QAbstractItemModel* model = view.model();
    const QHeaderView* rows = view.verticalHeader();
    const QHeaderView* columns = view.horizontalHeader();
    // Without a model, rows or columns nothing is painted, and the bare-area fill below is skipped
    // as well.
    if (!model || rows->count() == 0 || columns->count() == 0)
        return;
    const QItemSelectionModel* selection = view.selectionModel();
    const QModelIndex root = view.rootIndex();
    const QModelIndex current = view.currentIndex();
    QStyleOptionViewItem option = base;

    for (const QRect& area : region) {
        // visualIndexAt takes viewport coordinates and returns -1 past the last section. A rect
        // that starts past the last section is skipped.
        const int firstRow = rows->visualIndexAt(area.top());
        const int firstColumn = columns->visualIndexAt(area.left());
        if (firstRow < 0 || firstColumn < 0)
            continue;  // beyond the last row or column
        int lastRow = rows->visualIndexAt(area.bottom());
        int lastColumn = columns->visualIndexAt(area.right());
        // A rect that ends past the last row or column is clipped to that last section.
        if (lastRow < 0)
            lastRow = rows->count() - 1;
        if (lastColumn < 0)
            lastColumn = columns->count() - 1;
        for (int visualRow = firstRow; visualRow <= lastRow; ++visualRow) {
            const int row = rows->logicalIndex(visualRow);
            // Hidden sections have no area. The overlays rely on this to paint only their pinned
            // columns.
            if (rows->isSectionHidden(row))
                continue;
            const int y = rows->sectionViewportPosition(row);
            const int height = rows->sectionSize(row);
            for (int visualColumn = firstColumn; visualColumn <= lastColumn; ++visualColumn) {
                const int column = columns->logicalIndex(visualColumn);
                if (columns->isSectionHidden(column))
                    continue;
                const QModelIndex index = model->index(row, column, root);
                option.rect = QRect(columns->sectionViewportPosition(column), y,
                                    columns->sectionSize(column), height);
                // State is reset from base for each cell, so the selected and focus flags never
                // carry over to the next cell.
                option.state = base.state;
                if (selection && selection->isSelected(index))
                    option.state |= QStyle::State_Selected;
                if (focused && index == current)
                    option.state |= QStyle::State_HasFocus;
                // Disabled items drop State_Enabled, so the delegate paints them greyed.
                if (!(model->flags(index) & Qt::ItemIsEnabled))
                    option.state &= ~QStyle::State_Enabled;
                // The per-index delegate is the action delegate in action columns, as set by
                // applyPinRule, and the view's delegate elsewhere.
                view.itemDelegateForIndex(index)->paint(&painter, option, index);
            }
        }
    }

    // The bare area is filled only while the viewport paints opaquely. Otherwise the frame beneath
    // shows through.
    if (view.viewport()->testAttribute(Qt::WA_OpaquePaintEvent)) {
        // The cell block starts at the first visual column's edge, spans all columns, and is as
        // tall as the rows left below the scroll offset. For example, 10 rows of 40 scrolled by
        // 100 give height 300.
        const QRect cells(columns->sectionViewportPosition(columns->logicalIndex(0)), 0,
                          columns->length(), rows->length() - rows->offset());
        const QRegion bare = region.subtracted(cells);
        if (!bare.isEmpty()) {
            const QBrush ground =
                view.viewport()->palette().brush(view.viewport()->backgroundRole());
            for (const QRect& area : bare)
                painter.fillRect(area, ground);
        }
    }
}

// A view's viewport paints opaquely while its cells cover it at every scroll position, so the
// frame beneath (a rounded, style-sheet background) is not painted under it for nothing. With
// fewer rows the frame's background shows through as before.
void updateViewportOpacity(QTableView& view) {
    QWidget* viewport = view.viewport();
    // Covered means all rows together are at least as tall as the viewport, and all columns
    // together at least as wide. For example, 5 rows of 40 in a 300-high viewport are not covered,
    // so the viewport stays transparent.
    const bool covered = view.model() && view.verticalHeader()->length() >= viewport->height() &&
                         view.horizontalHeader()->length() >= viewport->width();
    // The attribute is set only when it changes.
    if (viewport->testAttribute(Qt::WA_OpaquePaintEvent) != covered)
        viewport->setAttribute(Qt::WA_OpaquePaintEvent, covered);
}

// Whether a view can paint its cells itself; right-to-left layouts keep Qt's own painting.
bool paintsCellsItself(const QTableView& view) {
    // With the grid on, Qt's own painting is kept, because paintCells draws no grid lines.
    return view.isLeftToRight() && !view.showGrid();
}

}  // namespace

// The check-box column: the table's vertical header, so it never scrolls sideways and costs
// nothing per row beyond painting the visible ones.
class SelectionHeader : public QHeaderView {
public:
    SelectionHeader(const TablePaintState* state, QWidget* parent)
        : QHeaderView(Qt::Vertical, parent), m_state(state) {
        // Fixed sections at the theme's row height keep the header's sections level with the
        // table's rows.
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultSectionSize(theme::rowHeight);
        setMinimumSectionSize(theme::rowHeight);
        setHighlightSections(false);
        // Not clickable, so Qt's section selection stays out of the way and clicks go through
        // mousePressEvent below.
        setSectionsClickable(false);
        setAccessibleName(QStringLiteral("选择行"));
    }

    // DataTable sets this to toggleRow.
    std::function<void(int)> onToggle;
    // Rows for which this returns false get no check box painted. DataTable replaces it with
    // isRowSelectable.
    std::function<bool(int)> m_isSelectable = [](int) { return true; };

    QSize sizeHint() const override {
        return QSize(selectionColumnWidth, QHeaderView::sizeHint().height());
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid())
            return;
        painter->save();
        // The ground follows the row as the cells draw it: selected wins over hover, and the card
        // colour is used otherwise.
        const bool selected =
            selectionModel() && selectionModel()->isRowSelected(logicalIndex, QModelIndex());
        QColor ground(theme::card);
        if (selected)
            ground = QColor(theme::rowSelected);
        else if (m_state->hoverRow == logicalIndex)
            ground = QColor(theme::rowHover);
        painter->fillRect(rect, ground);
        // A one-pixel divider along the bottom of each section.
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), QColor(0xeef1f5));
        if (m_isSelectable(logicalIndex))
            paintCheckBox(painter, rect, selected ? Qt::Checked : Qt::Unchecked);
        painter->restore();
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // Clicks below the last row give -1 and toggle nothing.
        const int row = logicalIndexAt(event->position().toPoint());
        if (row >= 0 && onToggle)
            onToggle(row);
    }
    // Release and move are swallowed, so the base header never starts its own selection or drag.
    void mouseReleaseEvent(QMouseEvent*) override {}
    // A double click toggles again, so two quick clicks flip the row twice, like two single clicks
    // would.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
    void mouseMoveEvent(QMouseEvent*) override {}

private:
    const TablePaintState* m_state;
};

// An overlay showing only the pinned columns, sharing the table's model and selection.
class PinnedColumnsView : public QTableView {
public:
    // The overlay never takes focus, so the table keeps the keyboard and the current cell.
    explicit PinnedColumnsView(QWidget* parent) : QTableView(parent) {
        setObjectName(QStringLiteral("pinnedColumns"));
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(ScrollPerPixel);
        setHorizontalScrollMode(ScrollPerPixel);
        // Clicks in an overlay change no selection. It only shows the selection model it shares
        // with the table.
        setSelectionMode(NoSelection);
        setSelectionBehavior(SelectRows);
        setEditTriggers(NoEditTriggers);
        setShowGrid(false);
        setWordWrap(false);
        setTabKeyNavigation(false);
        setContextMenuPolicy(Qt::NoContextMenu);
        // No row header: the overlay's cells start at its own left edge, which is placed at the
        // viewport's left.
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(theme::rowHeight);
        verticalHeader()->setMinimumSectionSize(theme::rowHeight);
        horizontalHeader()->setFixedHeight(theme::headerHeight);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        horizontalHeader()->setSortIndicatorShown(true);
        horizontalHeader()->setSortIndicatorClearable(true);
        horizontalHeader()->setSectionsClickable(true);
        horizontalHeader()->setMinimumSectionSize(48);
        viewport()->setMouseTracking(true);
        // Stays hidden until updatePinnedGeometry finds content under its column.
        hide();
    }

    // Scrolls to the table's vertical position, first catching up on a range that grew while
    // the overlay was hidden.
    void follow(int value) {
        // While hidden, the overlay's scroll range may still reflect fewer rows, and setValue
        // would clamp to the old maximum. Recomputing the geometry first lets the value take.
        if (verticalScrollBar()->maximum() < value)
            updateGeometries();
        verticalScrollBar()->setValue(value);
    }

protected:
    void updateGeometries() override {
        QTableView::updateGeometries();
        // Opacity is re-judged after each geometry pass, since row count or sizes may have
        // changed.
        updateViewportOpacity(*this);
    }

    void paintEvent(QPaintEvent* event) override {
        if (!paintsCellsItself(*this)) {
            QTableView::paintEvent(event);
            return;
        }
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        QPainter painter(viewport());
        const QWidget* table = parentWidget();
        // Focus is taken from the parent table, because the overlay itself never holds it.
        paintCells(*this, option, painter, event->region(), table && table->hasFocus());
    }
};

// The closing shadow beside a pinned overlay, telling that content runs underneath.
class EdgeShadow : public QWidget {
public:
    EdgeShadow(bool pointsRight, QWidget* parent) : QWidget(parent), m_pointsRight(pointsRight) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The gradient runs sideways only: one row of it, stretched down, costs a plain copy
        // per row instead of a gradient per pixel.
        const qreal ratio = devicePixelRatioF();
        // The strip is rebuilt only when the width or the pixel ratio changes.
        if (m_strip.deviceIndependentSize().width() != width() ||
            m_strip.devicePixelRatio() != ratio) {
            // One pixel tall, at device resolution, so the gradient stays sharp on high-density
            // screens.
            QImage strip(qCeil(width() * ratio), 1, QImage::Format_ARGB32_Premultiplied);
            strip.setDevicePixelRatio(ratio);
            strip.fill(Qt::transparent);
            QPainter sp(&strip);
            QLinearGradient g(0, 0, width(), 0);
            const QColor dark(15, 23, 42, 38);
            const QColor clear(15, 23, 42, 0);
            // With pointsRight, used beside the left overlay, the strip is dark at its left and
            // fades to the right. Otherwise it is reversed.
            g.setColorAt(0, m_pointsRight ? dark : clear);
            g.setColorAt(1, m_pointsRight ? clear : dark);
            sp.fillRect(QRectF(QPointF(0, 0), strip.deviceIndependentSize()), g);
            sp.end();
            m_strip = strip;
        }
        QPainter p(this);
        // The single row is stretched over the whole widget height.
        p.drawImage(QRectF(rect()), m_strip);
    }

private:
    bool m_pointsRight;
    QImage m_strip;
};

DataTable::DataTable(QWidget* parent)
    : QTableView(parent),
      m_cellDelegate(new CellDelegate(&m_paintState, this)),
      m_actionDelegate(new RowActionDelegate(&m_paintState, this)),
      m_selectionHeader(new SelectionHeader(&m_paintState, this)),
      m_left(new PinnedColumnsView(this)),
      m_right(new PinnedColumnsView(this)),
      m_leftShadow(new EdgeShadow(true, this)),
      m_rightShadow(new EdgeShadow(false, this)),
      m_corner(new QWidget(this)),
      m_selectAll(new ActivationCheckBox(m_corner)),
      m_emptyLabel(new QLabel(this)),
      m_loading(new LoadingOverlay(this)) {
    installDataTableAccessible();
    setAccessibleName(QStringLiteral("数据表格"));
    // Tab leaves the table for the pager and what follows; arrows move inside it.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(false);
    // Qt's own selection is off. Rows are selected only through the header, Space, select-all and
    // setRowSelected.
    setSelectionMode(NoSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setCornerButtonEnabled(false);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(m_cellDelegate);
    viewport()->setMouseTracking(true);

    // The selection header replaces the default vertical header and stays hidden until
    // setSelectable(true).
    setVerticalHeader(m_selectionHeader);
    m_selectionHeader->onToggle = [this](int row) { toggleRow(row); };
    m_selectionHeader->hide();

    QHeaderView* header = horizontalHeader();
    header->setFixedHeight(theme::headerHeight);
    header->setDefaultSectionSize(defaultColumnWidth);
    header->setMinimumSectionSize(48);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSortIndicatorShown(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSectionsClickable(true);
    // Every resize passes through onSectionResized, which tells user drags from Qt's own sizing by
    // m_userResizing.
    connect(header, &QHeaderView::sectionResized, this, &DataTable::onSectionResized);
    // This filter sets m_userResizing between a press and its release on the header.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &DataTable::onSortIndicatorChanged);

    for (PinnedColumnsView* pinned : {m_left, m_right}) {
        pinned->setItemDelegate(m_cellDelegate);
        // Overlays start with no sort indicator.
        pinned->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        connect(pinned->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
                &DataTable::onSortIndicatorChanged);
        // Dragging a pinned column's edge resizes the table's column. The overlays also report
        // sections they hide (as size 0); those are not the user's doing.
        connect(pinned->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this, pinned](int logical, int, int newSize) {
                    // Forwarded only while a press is down on a header and widths are not being
                    // applied. Sections of 0, hidden, or already equal in width are skipped. The
                    // table's resize then comes back through onSectionResized.
                    if (m_userResizing && !m_applyingWidths && newSize > 0 &&
                        !pinned->isColumnHidden(logical) && columnWidth(logical) != newSize)
                        setColumnWidth(logical, newSize);
                });
        pinned->horizontalHeader()->viewport()->installEventFilter(this);
        // Wheel and keys over an overlay scroll the table; the table's scrolling moves the
        // overlays. A hidden overlay may not know the full range yet and must not pull back.
        connect(pinned->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, pinned](int value) {
                    // m_syncingScroll is set by followScroll, so the table pushing its value into
                    // an overlay does not echo back as a scroll.
                    if (!m_syncingScroll && pinned->isVisible())
                        verticalScrollBar()->setValue(value);
                });
        // Hidden overlays are not moved; updatePinnedGeometry catches them up when they show.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, pinned, [this, pinned](int value) {
            if (pinned->isVisible())
                followScroll(pinned, value);
        });
        connect(pinned, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
            // Double clicks in the action column belong to the delegate's buttons and activate no
            // row.
            if (!isActionColumn(index.column()))
                Q_EMIT rowActivated(index.row());
        });
        connect(pinned, &QTableView::clicked, this, [this](const QModelIndex& index) {
            if (index.isValid() && !isActionColumn(index.column()))
                Q_EMIT rowClicked(index.row());
        });
        pinned->viewport()->installEventFilter(this);
    }
    viewport()->installEventFilter(this);
    // The viewport sits beneath the overlays, so they draw over it.
    viewport()->stackUnder(m_left);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!isActionColumn(index.column()))
            Q_EMIT rowActivated(index.row());
    });
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !isActionColumn(index.column()))
            Q_EMIT rowClicked(index.row());
    });
    // The header paints a check box only for rows the model lets be selected.
    m_selectionHeader->m_isSelectable = [this](int row) { return isRowSelectable(row); };

    connect(m_actionDelegate, &RowActionDelegate::actionClicked, this, &DataTable::triggerAction);
    connect(m_actionDelegate, &RowActionDelegate::moreClicked, this,
            [this](const QModelIndex& index, const QStringList& keys, const QPoint& globalPos) {
                showActionMenu(index.row(), keys, globalPos);
            });

    m_corner->setObjectName(QStringLiteral("tableCorner"));
    m_corner->setAttribute(Qt::WA_StyledBackground);
    auto* cornerLayout = new QHBoxLayout(m_corner);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->addWidget(m_selectAll, 0, Qt::AlignCenter);
    m_selectAll->setObjectName(QStringLiteral("selectAllCheck"));
    m_selectAll->setAccessibleName(QStringLiteral("全选"));
    m_selectAll->setToolTip(QStringLiteral("全选"));
    m_selectAll->setTristate(true);
    // clicked() rather than stateChanged: updateSelectAll's own setCheckState calls never reach
    // onSelectAllClicked.
    connect(m_selectAll, &QCheckBox::clicked, this, &DataTable::onSelectAllClicked);
    m_corner->hide();

    m_emptyLabel->setObjectName(QStringLiteral("tableEmpty"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setText(QStringLiteral("暂无数据"));
    // The label ignores the mouse, so clicks reach the table beneath.
    m_emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyLabel->hide();

    // Shadows sit above the overlays. updatePinnedGeometry raises them again after raising the
    // overlays.
    m_leftShadow->raise();
    m_rightShadow->raise();
}

DataTable::~DataTable() = default;

void DataTable::setModel(QAbstractItemModel* newModel) {
    // Connections to the old model are dropped before switching.
    for (const auto& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    QTableView::setModel(newModel);
    for (PinnedColumnsView* pinned : {m_left, m_right}) {
        // Each overlay's setModel makes a fresh selection model. It is replaced by the table's
        // own, so all three views share one selection.
        QItemSelectionModel* own = pinned->selectionModel();
        pinned->setModel(newModel);
        QItemSelectionModel* created = pinned->selectionModel();
        pinned->setSelectionModel(selectionModel());
        // Only the model the overlay just made is deleted. own may be the table's previous shared
        // selection model.
        if (created && created != own)
            created->deleteLater();
    }
    disconnect(m_selectionConnection);
    // The table's selection model is new with each model, so the connection is remade for it.
    if (selectionModel())
        m_selectionConnection = connect(selectionModel(), &QItemSelectionModel::selectionChanged,
                                        this, &DataTable::onSelectionChanged);
    // restoreState runs after the model is set, because it finds the sort column by header key.
    // applyPinRule then sizes the columns with the restored widths.
    connectModel();
    restoreState();
    applyPinRule();
    updateSelectAll();
    updateEmptyLabel();
}

void DataTable::connectModel() {
    QAbstractItemModel* m = model();
    if (!m)
        return;
    // Column changes re-run pinning. Row changes only touch opacity, the empty label, the
    // overlays' height and select-all.
    auto structure = [this] { applyPinRule(); };
    auto rows = [this] {
        updateOpacities();
        updateEmptyLabel();
        updatePinnedGeometry();
        updateSelectAll();
    };
    // After a reset everything is re-derived. onSelectionChanged refreshes the check marks and
    // select-all, and emits selectedRowsChanged.
    m_modelConnections << connect(m, &QAbstractItemModel::modelReset, this, [this] {
        updateOpacities();
        applyPinRule();
        updateEmptyLabel();
        onSelectionChanged();
    });
    m_modelConnections << connect(m, &QAbstractItemModel::columnsInserted, this, structure);
    m_modelConnections << connect(m, &QAbstractItemModel::columnsRemoved, this, structure);
    m_modelConnections << connect(m, &QAbstractItemModel::columnsMoved, this, structure);
    m_modelConnections << connect(m, &QAbstractItemModel::layoutChanged, this, structure);
    m_modelConnections << connect(m, &QAbstractItemModel::headerDataChanged, this,
                                  [this](Qt::Orientation orientation, int, int) {
                                      // Vertical header changes are ignored. Only column titles
                                      // affect pinning and action columns.
                                      if (orientation == Qt::Horizontal)
                                          applyPinRule();
                                  });
    m_modelConnections << connect(m, &QAbstractItemModel::rowsInserted, this, rows);
    m_modelConnections << connect(m, &QAbstractItemModel::rowsRemoved, this, rows);
}

QString DataTable::headerText(int column) const {
    return model() ? model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                   : QString();
}

bool DataTable::isActionColumn(int column) const {
    // A column is an action column by its trimmed title alone, wherever it stands.
    return headerText(column).trimmed() == actionColumnTitle();
}

QString DataTable::columnKey(int column) const {
    const QString text = headerText(column).trimmed();
    // For example, an untitled column 3 is keyed "#3", while a titled column is keyed by its title
    // whatever its position.
    return text.isEmpty() ? QStringLiteral("#%1").arg(column) : text;
}

QTableView* DataTable::leftPinnedView() const {
    return m_left;
}
QTableView* DataTable::rightPinnedView() const {
    return m_right;
}

// ---------------------------------------------------------------- pinned columns

void DataTable::setPinningEnabled(bool enabled) {
    m_pinning = enabled;
    applyPinRule();
}

void DataTable::setActionColumnsPinned(bool pinned) {
    m_actionColumnsPinned = pinned;
    applyPinRule();
}

void DataTable::setDeclaredRightPins(const QStringList& headerTexts) {
    m_declaredRightPins.clear();
    for (const QString& text : headerTexts)
        m_declaredRightPins.append(text.trimmed());
    applyPinRule();
}

void DataTable::applyPinRule() {
    // Remove the previous pins first, then pin the first visible column left and the action
    // columns (and any declared ones) right.
    m_leftPinned = -1;
    m_rightPinned.clear();
    QHeaderView* header = horizontalHeader();
    const int columns = model() ? model()->columnCount() : 0;
    // The action delegate is used only while actions exist. Without them, an action column paints
    // as ordinary cells.
    const bool hasActions = !m_actionDelegate->actions().isEmpty();

    for (int c = 0; c < columns; ++c) {
        // The same delegate is set on all three views, so overlays paint a column exactly as the
        // table does.
        QAbstractItemDelegate* delegate =
            hasActions && isActionColumn(c) ? m_actionDelegate : nullptr;
        for (QTableView* view : {static_cast<QTableView*>(this), static_cast<QTableView*>(m_left),
                                 static_cast<QTableView*>(m_right)}) {
            // Setting a delegate relayouts the view; skip when nothing changes.
            if (view->itemDelegateForColumn(c) != delegate)
                view->setItemDelegateForColumn(c, delegate);
        }
    }

    if (m_pinning) {
        // Visual order is walked, so the leftmost visible column after moves becomes the left pin.
        // For example, if logical column 2 is shown first, m_leftPinned is 2.
        for (int visual = 0; visual < columns; ++visual) {
            const int logical = header->logicalIndex(visual);
            if (logical < 0 || isColumnHidden(logical))
                continue;
            if (m_leftPinned < 0) {
                m_leftPinned = logical;
                // The left pin is never also pinned right, even when it is an action column.
                continue;
            }
            const QString text = headerText(logical).trimmed();
            if ((m_actionColumnsPinned && text == actionColumnTitle()) ||
                m_declaredRightPins.contains(text))
                m_rightPinned.append(logical);
        }
    }
    // Each overlay hides every column but its pins, and paintCells skips the hidden ones.
    for (int c = 0; c < columns; ++c) {
        m_left->setColumnHidden(c, c != m_leftPinned);
        m_right->setColumnHidden(c, !m_rightPinned.contains(c));
    }
    // Widths come after the pins, since pinned columns take no fill.
    applyColumnWidths();
    updatePinnedGeometry();
}

void DataTable::updatePinnedGeometry() {
    const QRect vp = viewport()->geometry();
    const int headerHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    // Overlays start one header height above the viewport, so they carry their own header.
    const int top = vp.top() - headerHeight;
    const bool hasRows = model() && model()->rowCount() > 0;
    // With no rows, an overlay is only as tall as its header.
    const int height = headerHeight + (hasRows ? vp.height() : 0);

    bool leftShown = false;
    int leftWidth = 0;
    // A left pin at least as wide as the viewport never shows as an overlay, since it would hide
    // every other column.
    if (m_leftPinned >= 0) {
        const int natural = columnViewportPosition(m_leftPinned);
        leftWidth = columnWidth(m_leftPinned);
        // Shown only while content has scrolled under the column; otherwise the table itself
        // draws the column in the very same place.
        leftShown = natural < 0 && leftWidth < vp.width();
        if (leftShown) {
            m_left->setGeometry(vp.left(), top, leftWidth, height);
            m_leftShadow->setGeometry(vp.left() + leftWidth, top, shadowWidth, height);
        }
    }
    m_left->setVisible(leftShown);
    m_leftShadow->setVisible(leftShown);

    bool rightShown = false;
    bool rightClamped = false;
    if (!m_rightPinned.isEmpty()) {
        int groupWidth = 0;
        // natural and naturalEnd are the group's leftmost and rightmost edges where the table
        // itself draws it.
        int natural = INT_MAX;
        int naturalEnd = INT_MIN;
        for (int c : m_rightPinned) {
            groupWidth += columnWidth(c);
            natural = std::min(natural, columnViewportPosition(c));
            naturalEnd = std::max(naturalEnd, columnViewportPosition(c) + columnWidth(c));
        }
        // Contiguous when no other column sits between the pins. For example, widths 80 and 100 at
        // x 500 and 680 span 280, not 180, so they are not contiguous.
        const bool contiguous = naturalEnd - natural == groupWidth;
        // limit is the x at which the group ends flush with the viewport's right edge. For
        // example, viewport 900 and group 180 give 720.
        const int limit = vp.width() - groupWidth;
        // At the right edge unless the columns are in view where they stand; a column placed
        // mid-table that has scrolled out to the left comes back at the right edge too, so its
        // actions are always within reach.
        const int x = natural < 0 ? limit : std::min(natural, limit);
        // Clamped whenever the overlay stands elsewhere than the table's own columns. With limit
        // 720: natural 500 stays at 500, unclamped; natural 1000 or -50 goes to 720, clamped.
        rightClamped = x != natural;
        // A contiguous group in view at its own place is drawn by the table. A split group is
        // always overlaid, so its columns sit together.
        rightShown = (rightClamped || !contiguous) && groupWidth < vp.width();
        if (rightShown) {
            m_right->setGeometry(vp.left() + x, top, groupWidth, height);
            // The shadow lies just left of the right overlay.
            m_rightShadow->setGeometry(vp.left() + x - shadowWidth, top, shadowWidth, height);
        }
    }
    m_right->setVisible(rightShown);
    // The shadow shows only when the group sits at the edge with content running beneath it.
    m_rightShadow->setVisible(rightShown && rightClamped);

    for (PinnedColumnsView* pinned : {m_left, m_right}) {
        if (!pinned->isVisible())
            continue;
        // A shown overlay first takes the table's current vertical position, then rises above the
        // viewport.
        followScroll(pinned, verticalScrollBar()->value());
        pinned->raise();
    }
    m_leftShadow->raise();
    m_rightShadow->raise();
    // The corner stays on top, so select-all remains reachable above the left overlay's header.
    m_corner->raise();
}

void DataTable::followScroll(PinnedColumnsView* pinned, int value) {
    // The flag keeps the overlay's valueChanged from writing back into the table's scroll bar.
    m_syncingScroll = true;
    pinned->follow(value);
    m_syncingScroll = false;
}

void DataTable::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Qt brings the cell into the viewport; the code below moves it out from under the overlays.
    QTableView::scrollTo(index, hint);
    // Pinned cells are always in view in their overlay, so they need no extra scrolling.
    if (!index.isValid() || index.column() == m_leftPinned ||
        m_rightPinned.contains(index.column()))
        return;
    // Keep the cell clear of the pinned overlays, not merely inside the viewport.
    const int x = columnViewportPosition(index.column());
    const int w = columnWidth(index.column());
    const int leftEdge = m_leftPinned >= 0 ? columnWidth(m_leftPinned) : 0;
    int rightEdge = viewport()->width();
    for (int c : m_rightPinned)
        rightEdge -= columnWidth(c);
    QScrollBar* bar = horizontalScrollBar();
    // For example, with a 120-wide left pin and the cell at x 60, the view scrolls back 60 so the
    // cell starts at 120.
    if (x < leftEdge)
        bar->setValue(bar->value() - (leftEdge - x));
    else if (x + w > rightEdge && w <= rightEdge - leftEdge)
        bar->setValue(bar->value() + (x + w - rightEdge));
}

// ---------------------------------------------------------------- widths

void DataTable::setFillWidth(bool fill) {
    m_fillWidth = fill;
    applyColumnWidths();
}

void DataTable::setBaseColumnWidth(int column, int width) {
    // Clamped to 48, the header's minimum. Setting a base width clears the user-sized mark, so the
    // column grows with fill again.
    m_baseWidths.insert(columnKey(column), std::max(width, 48));
    m_userSized.remove(columnKey(column));
    applyColumnWidths();
    rememberState();
}

int DataTable::baseColumnWidth(int column) const {
    // Looked up by key, so a width follows its title when columns are reordered.
    return m_baseWidths.value(columnKey(column), defaultColumnWidth);
}

void DataTable::applyColumnWidths() {
    const int columns = model() ? model()->columnCount() : 0;
    if (columns == 0)
        return;
    // Hidden columns stay at 0 and are never resized.
    QList<int> widths(columns, 0);
    int total = 0;
    int growWeight = 0;
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c))
            continue;
        widths[c] = baseColumnWidth(c);
        total += widths[c];
        // Only unpinned, non-user-sized columns add to the grow weight. Pinned and user-sized
        // columns keep their base width.
        if (c != m_leftPinned && !m_rightPinned.contains(c) && !m_userSized.contains(columnKey(c)))
            growWeight += widths[c];
    }
    // Slack is positive only with fill on and the columns narrower than the viewport. Filling
    // never shrinks a column.
    const int slack = m_fillWidth ? viewport()->width() - total : 0;
    if (slack > 0 && growWeight > 0) {
        // Share the spare width among the growing columns; the last one takes the rounding.
        int given = 0;
        int lastGrowing = -1;
        for (int c = 0; c < columns; ++c) {
            if (isColumnHidden(c) || c == m_leftPinned || m_rightPinned.contains(c) ||
                m_userSized.contains(columnKey(c)))
                continue;
            // Shares are proportional to base width, with 64-bit arithmetic in the product. For
            // example, slack 100 over bases 120 and 180 (weight 300) gives 40 and 60. Three equal
            // columns give 33, 33, and 34 for the last.
            const int share = int(qint64(slack) * widths[c] / growWeight);
            widths[c] += share;
            given += share;
            lastGrowing = c;
        }
        if (lastGrowing >= 0)
            widths[lastGrowing] += slack - given;
    }
    // While this flag is up, onSectionResized and the overlays' handlers ignore the resizes it
    // causes.
    m_applyingWidths = true;
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c))
            continue;
        if (columnWidth(c) != widths[c])
            horizontalHeader()->resizeSection(c, widths[c]);
        if (c == m_leftPinned)
            m_left->setColumnWidth(c, widths[c]);
        if (m_rightPinned.contains(c))
            m_right->setColumnWidth(c, widths[c]);
    }
    m_applyingWidths = false;
}

// Called for every resize of the table header's sections, both Qt's own and the user's.
void DataTable::onSectionResized(int logical, int, int newSize) {
    if (m_applyingWidths)
        return;
    if (!m_userResizing) {
        // Qt sizes sections itself (new columns, resets); the fill rule decides those widths.
        if (logical == m_leftPinned)
            m_left->setColumnWidth(logical, newSize);
        if (m_rightPinned.contains(logical))
            m_right->setColumnWidth(logical, newSize);
        return;
    }
    // A width set by the user (or by setColumnWidth) is kept as it is and takes no fill.
    m_baseWidths.insert(columnKey(logical), newSize);
    m_userSized.insert(columnKey(logical));
    // The guard covers mirroring into the overlays, so their resize signals do not loop back.
    m_applyingWidths = true;
    if (logical == m_leftPinned)
        m_left->setColumnWidth(logical, newSize);
    if (m_rightPinned.contains(logical))
        m_right->setColumnWidth(logical, newSize);
    m_applyingWidths = false;
    // Re-applied so the user-sized column now takes no fill, and the other columns share the new
    // slack.
    applyColumnWidths();
    updatePinnedGeometry();
    // The new width is stored under this page's key.
    rememberState();
}

// ---------------------------------------------------------------- sorting

void DataTable::setColumnSortable(int column, bool sortable) {
    // The sortable set holds column indices, not keys.
    if (sortable)
        m_sortable.insert(column);
    else
        m_sortable.remove(column);
    // A header that shows sort arrows keeps room for them in every section, which clips the
    // titles of narrow columns; only tables that sort need that room.
    for (QHeaderView* header :
         {horizontalHeader(), m_left->horizontalHeader(), m_right->horizontalHeader()})
        header->setSortIndicatorShown(!m_sortable.isEmpty());
}

void DataTable::setSortIndicator(int column, Qt::SortOrder order) {
    // Emits nothing. It shows and remembers a sort applied elsewhere.
    m_sortColumn = column;
    m_sortOrder = order;
    showSortOnHeaders();
    rememberState();
}

void DataTable::showSortOnHeaders() {
    // m_syncingSort keeps the three headers' sortIndicatorChanged from re-entering
    // onSortIndicatorChanged.
    m_syncingSort = true;
    for (QHeaderView* header :
         {horizontalHeader(), m_left->horizontalHeader(), m_right->horizontalHeader()})
        header->setSortIndicator(m_sortColumn, m_sortOrder);
    m_syncingSort = false;
}

// Reached from any of the three headers and from the sort menu.
void DataTable::onSortIndicatorChanged(int column, Qt::SortOrder order) {
    if (m_syncingSort)
        return;
    // Column -1 means the sort was cleared, which is always allowed.
    if (column >= 0 && !m_sortable.contains(column)) {
        // The header flips its indicator on any click; undo it for columns that do not sort.
        showSortOnHeaders();
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    showSortOnHeaders();
    rememberState();
    // Only the signal leaves here; this code reorders no rows itself.
    Q_EMIT sortRequested(column, order);
}

// The keyboard's route to the same sort path as a header click. The menu pops up without blocking
// and deletes itself on close.
QMenu* DataTable::openSortMenu(int column) {
    using namespace Qt::StringLiterals;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = headerText(column).trimmed();
    menu->setAccessibleName(u"排序“%1”"_s.arg(title));
    const auto sortBy = [this, column](Qt::SortOrder order) {
        onSortIndicatorChanged(column, order);
    };
    QAction* ascending = menu->addAction(u"按“%1”升序"_s.arg(title));
    connect(ascending, &QAction::triggered, this, [sortBy] { sortBy(Qt::AscendingOrder); });
    QAction* descending = menu->addAction(u"按“%1”降序"_s.arg(title));
    connect(descending, &QAction::triggered, this, [sortBy] { sortBy(Qt::DescendingOrder); });
    QAction* clear = menu->addAction(u"取消排序"_s);
    // Clearing is offered only while some column is sorted.
    clear->setEnabled(m_sortColumn >= 0);
    connect(clear, &QAction::triggered, this,
            [this] { onSortIndicatorChanged(-1, Qt::AscendingOrder); });
    const QRect cell = visualRect(currentIndex());
    // Anchored below the current cell, or at the viewport's top-left when there is none.
    menu->popup(viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint()));
    return menu;
}

// ---------------------------------------------------------------- selection

void DataTable::setSelectable(bool selectable) {
    m_selectable = selectable;
    // Header and corner show together. Turning selection off also clears it.
    m_selectionHeader->setVisible(selectable);
    m_corner->setVisible(selectable);
    if (!selectable)
        clearRowSelection();
    // updateGeometries reserves or frees the header's width and places the corner.
    updateGeometries();
}

QList<int> DataTable::selectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    // Rows come back sorted ascending, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool DataTable::isRowSelectable(int row) const {
    if (!model() || row < 0 || row >= model()->rowCount() || model()->columnCount() == 0)
        return false;
    // Read from column 0. Without RowSelectableRole, a row counts as selectable, so models that
    // never set it allow every row.
    const QVariant flag = model()->index(row, 0).data(RowSelectableRole);
    return !flag.isValid() || flag.toBool();
}

void DataTable::setRowSelected(int row, bool selected) {
    if (!model() || !selectionModel() || row < 0 || row >= model()->rowCount() ||
        model()->columnCount() == 0)
        return;
    // Deselecting is allowed even for a row that is not selectable.
    if (selected && !isRowSelectable(row))
        return;
    // The Rows flag widens the column-0 index to the whole row.
    selectionModel()->select(model()->index(row, 0), (selected ? QItemSelectionModel::Select
                                                               : QItemSelectionModel::Deselect) |
                                                         QItemSelectionModel::Rows);
}

void DataTable::toggleRow(int row) {
    if (!m_selectable || !selectionModel())
        return;
    // Flips the row against its current selection state.
    setRowSelected(row, !selectionModel()->isRowSelected(row, QModelIndex()));
}

void DataTable::selectAllRows() {
    if (!model() || !selectionModel())
        return;
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    if (rows == 0 || columns == 0)
        return;
    QItemSelection selection;
    for (int row = 0; row < rows; ++row) {
        if (isRowSelectable(row))
            selection.select(model()->index(row, 0), model()->index(row, columns - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int DataTable::selectableRowCount() const {
    const int rows = model() ? model()->rowCount() : 0;
    int count = 0;
    for (int row = 0; row < rows; ++row) {
        if (isRowSelectable(row))
            ++count;
    }
    return count;
}

void DataTable::clearRowSelection() {
    if (selectionModel())
        selectionModel()->clearSelection();
}

void DataTable::onSelectionChanged() {
    m_selectionHeader->viewport()->update();
    viewport()->update();
    m_left->viewport()->update();
    m_right->viewport()->update();
    updateSelectAll();
    Q_EMIT selectedRowsChanged();
}

void DataTable::updateSelectAll() {
    const int rows = selectableRowCount();
    const int selected = selectionModel() ? int(selectionModel()->selectedRows().size()) : 0;
    // The blocker keeps the programmatic state changes below silent.
    QSignalBlocker block(m_selectAll);
    // Disabled when there is nothing to select.
    m_selectAll->setEnabled(rows > 0);
    // For example, with 8 selectable rows: 0 selected gives unchecked, 3 gives partial, 8 gives
    // checked.
    if (selected == 0)
        m_selectAll->setCheckState(Qt::Unchecked);
    else if (selected >= rows)
        m_selectAll->setCheckState(Qt::Checked);
    else
        m_selectAll->setCheckState(Qt::PartiallyChecked);
}

void DataTable::onSelectAllClicked() {
    const int rows = selectableRowCount();
    const int selected = selectionModel() ? int(selectionModel()->selectedRows().size()) : 0;
    // A full selection is cleared; a partial or empty one selects all. A tristate box cycles its
    // own state on a click, so updateSelectAll rewrites it from the selection.
    if (rows > 0 && selected >= rows)
        clearRowSelection();
    else
        selectAllRows();
    updateSelectAll();
}

// ---------------------------------------------------------------- row actions

void DataTable::setRowActions(QList<RowAction> actions) {
    m_actionDelegate->setActions(std::move(actions));
    // Pinning is re-run because the action delegate and action pins depend on whether actions
    // exist.
    applyPinRule();
    viewport()->update();
}

QList<RowActionDelegate::Offered> DataTable::rowActionsOf(int row) const {
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    // The first action column's index is used, or column 0 when no column is titled for actions.
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (isActionColumn(c))
            return m_actionDelegate->offeredActions(model()->index(row, c));
    }
    return m_actionDelegate->offeredActions(model()->index(row, 0));
}

QRect DataTable::rowActionRect(int row, const QString& key) const {
    if (!model() || row < 0 || row >= model()->rowCount())
        return QRect();
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (!isActionColumn(c) || isColumnHidden(c))
            continue;
        const QModelIndex index = model()->index(row, c);
        // When the visible right overlay draws the column, the button is measured there, since the
        // cell lies elsewhere.
        const QTableView* view = m_right->isVisible() && m_rightPinned.contains(c)
                                     ? static_cast<const QTableView*>(m_right)
                                     : static_cast<const QTableView*>(this);
        const QRect cell = view->visualRect(index);
        const QRect button = m_actionDelegate->buttonRect(cell, index, key, view->fontMetrics());
        // An empty rect means the key is not offered in that cell, so the next action column is
        // tried.
        if (button.isEmpty())
            continue;
        // Converted from the view's viewport coordinates into the table widget's.
        return QRect(view->viewport()->mapTo(this, button.topLeft()), button.size());
    }
    return QRect();
}

void DataTable::triggerAction(const QModelIndex& index, const QString& key) {
    if (index.isValid())
        Q_EMIT rowActionTriggered(key, index.row());
}

void DataTable::showActionMenu(int row, const QStringList& keys, const QPoint& globalPos) {
    // Not exec(): an entry chosen through its accessible action is triggered without the menu's
    // own loop ever returning it, so every entry reports through its triggered signal.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("行操作"));
    const QList<RowActionDelegate::Offered> offered = rowActionsOf(row);
    for (const auto& o : offered) {
        // Empty keys offer every action of the row, as the context menu does. The "more" button
        // passes its own keys.
        if (!keys.isEmpty() && !keys.contains(o.action.key))
            continue;
        QAction* action = menu->addAction(o.action.label);
        // Disabled actions are listed, but greyed.
        action->setEnabled(o.enabled);
        const QString key = o.action.key;
        connect(action, &QAction::triggered, this, [this, menu, key, row] {
            // The menu closes, and so deletes itself, before the signal is sent.
            menu->close();
            Q_EMIT rowActionTriggered(key, row);
        });
    }
    // With no entries, no menu appears.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(globalPos);
}

void DataTable::contextMenuEvent(QContextMenuEvent* event) {
    // Without row actions there is no menu at all.
    if (m_actionDelegate->actions().isEmpty())
        return;
    int row = -1;
    QPoint global = event->globalPos();
    // The menu key anchors to the current row's cell; a mouse uses the row under the pointer.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        row = currentIndex().row();
        global = viewport()->mapToGlobal(visualRect(currentIndex()).bottomLeft());
    } else {
        row = rowAt(event->pos().y());
    }
    if (row >= 0)
        showActionMenu(row, {}, global);
}

// ---------------------------------------------------------------- hover and keys

void DataTable::setHoverRow(int row) {
    // An unchanged hover row repaints nothing.
    if (m_paintState.hoverRow == row)
        return;
    const int old = m_paintState.hoverRow;
    m_paintState.hoverRow = row;
    // Only the old and new rows' strips are repainted, in all three views and the header.
    for (int r : {old, row}) {
        if (r < 0)
            continue;
        for (QTableView* view : {static_cast<QTableView*>(this), static_cast<QTableView*>(m_left),
                                 static_cast<QTableView*>(m_right)}) {
            view->viewport()->update(
                QRect(0, view->rowViewportPosition(r), view->viewport()->width(), rowHeight(r)));
        }
        m_selectionHeader->viewport()->update(
            QRect(0, m_selectionHeader->sectionViewportPosition(r),
                  m_selectionHeader->viewport()->width(), rowHeight(r)));
    }
}

void DataTable::updateHoverAction(QAbstractItemView* view, const QPoint& pos) {
    const QModelIndex index = view->indexAt(pos);
    QString key;
    if (index.isValid() && !m_actionDelegate->actions().isEmpty() && isActionColumn(index.column()))
        key = m_actionDelegate->actionAt(view->visualRect(index), index, pos, view->fontMetrics());
    // Hover-action state holds only while the pointer is over an action button; otherwise it is
    // cleared to -1 and empty.
    const int row = key.isEmpty() ? -1 : index.row();
    const int column = key.isEmpty() ? -1 : index.column();
    // With no change, the cursor and the paint are left alone.
    if (row == m_paintState.hoverActionRow && column == m_paintState.hoverActionColumn &&
        key == m_paintState.hoverActionKey)
        return;
    m_paintState.hoverActionRow = row;
    m_paintState.hoverActionColumn = column;
    m_paintState.hoverActionKey = key;
    // The cursor is set only on the viewport under the pointer.
    view->viewport()->setCursor(key.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    view->viewport()->update();
}

bool DataTable::eventFilter(QObject* watched, QEvent* event) {
    // A width change between a press and a release on a header is the user dragging an edge.
    if (watched == horizontalHeader()->viewport() ||
        watched == m_left->horizontalHeader()->viewport() ||
        watched == m_right->horizontalHeader()->viewport()) {
        // A press anywhere on a header raises the flag, a sort click included; it matters only for
        // resizes made meanwhile.
        if (event->type() == QEvent::MouseButtonPress)
            m_userResizing = true;
        if (event->type() == QEvent::MouseButtonRelease)
            m_userResizing = false;
        // Header events are always passed on.
        return QTableView::eventFilter(watched, event);
    }
    QAbstractItemView* view = nullptr;
    if (watched == viewport())
        view = this;
    else if (watched == m_left->viewport())
        view = m_left;
    else if (watched == m_right->viewport())
        view = m_right;
    if (view) {
        switch (event->type()) {
            case QEvent::MouseMove: {
                const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
                setHoverRow(static_cast<QTableView*>(view)->rowAt(pos.y()));
                updateHoverAction(view, pos);
                break;
            }
            case QEvent::Leave:
                setHoverRow(-1);
                updateHoverAction(view, QPoint(-1, -1));
                break;
            // Only the table's own viewport resize reflows widths, overlays and the empty label.
            case QEvent::Resize:
                if (view == this) {
                    applyColumnWidths();
                    updatePinnedGeometry();
                    updateEmptyLabel();
                }
                break;
            case QEvent::ContextMenu:
                // Right clicks over an overlay open the same row menu as the table. The event is
                // consumed there.
                if (view != this && !m_actionDelegate->actions().isEmpty()) {
                    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                    const int row = static_cast<QTableView*>(view)->rowAt(menuEvent->pos().y());
                    if (row >= 0)
                        showActionMenu(row, {}, menuEvent->globalPos());
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void DataTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Keypad Enter arrives with the keypad modifier; it opens a row like Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The menu key or Shift+F10 offers the current column's sorting, which a mouse finds in
    // the header.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    // Only on a sortable current column; otherwise these keys fall through to Qt.
    if (menuKey && current.isValid() && m_sortable.contains(current.column())) {
        openSortMenu(current.column());
        return;
    }
    if (current.isValid() && modifiers == Qt::NoModifier) {
        // Space toggles the row only while selection is on.
        if (event->key() == Qt::Key_Space && m_selectable) {
            toggleRow(current.row());
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Return emits rowActivated, as a double click does, and also rowActivatedByKey for
            // owners that tell keyboard from mouse.
            Q_EMIT rowActivated(current.row());
            Q_EMIT rowActivatedByKey(current.row());
            return;
        }
    }
    // Arrows and other keys keep Qt's handling.
    QTableView::keyPressEvent(event);
}

void DataTable::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // The overlays paint the current cell of pinned columns only while the table has focus.
    m_left->viewport()->update();
    m_right->viewport()->update();
}

void DataTable::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // Repainted on focus out too, so the overlays drop the current-cell mark.
    m_left->viewport()->update();
    m_right->viewport()->update();
}

// ---------------------------------------------------------------- geometry

void DataTable::updateOpacities() {
    // Before the next paint: the frame decides what to paint beneath the viewports first.
    for (QTableView* view : {static_cast<QTableView*>(this), static_cast<QTableView*>(m_left),
                             static_cast<QTableView*>(m_right)})
        updateViewportOpacity(*view);
}

void DataTable::updateGeometries() {
    QTableView::updateGeometries();
    // Opacity is judged after the base geometry, so the header lengths are current.
    updateViewportOpacity(*this);
    const int fw = frameWidth();
    // The corner covers where the headers meet: the selection header's width, 0 when hidden, by
    // the header's height, inside the frame.
    m_corner->setGeometry(fw, fw, m_selectionHeader->isVisible() ? m_selectionHeader->width() : 0,
                          horizontalHeader()->height());
    updatePinnedGeometry();
    updateEmptyLabel();
}

void DataTable::paintEvent(QPaintEvent* event) {
    if (!paintsCellsItself(*this)) {
        QTableView::paintEvent(event);
        return;
    }
    // Cells under a shown pinned overlay are painted by the overlay; painting them here too
    // would only be covered.
    QRegion region = event->region();
    for (const QWidget* pinned : {static_cast<QWidget*>(m_left), static_cast<QWidget*>(m_right)}) {
        if (pinned->isVisible())
            region -=
                QRect(viewport()->mapFrom(this, pinned->geometry().topLeft()), pinned->size());
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    // The table counts as focused if either it or its viewport has focus.
    paintCells(*this, option, painter, region, hasFocus() || viewport()->hasFocus());
}

void DataTable::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Only sideways scrolling moves columns under the pins. Vertical scrolling reaches the
    // overlays through the scroll-bar connection.
    if (dx != 0)
        updatePinnedGeometry();
}

void DataTable::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    updatePinnedGeometry();
}

void DataTable::setEmptyText(const QString& text) {
    m_emptyLabel->setText(text);
}

QString DataTable::emptyText() const {
    return m_emptyLabel->text();
}

void DataTable::setLoading(bool loading) {
    m_loading->setActive(loading);
    updateEmptyLabel();
}

bool DataTable::isLoading() const {
    return m_loading->isActive();
}

void DataTable::updateEmptyLabel() {
    // The label shows only with a model, zero rows and no loading, so it never appears together
    // with the loading overlay.
    const bool empty = model() && model()->rowCount() == 0 && !m_loading->isActive();
    if (empty) {
        // The label covers the viewport and sits above the overlays.
        m_emptyLabel->setGeometry(viewport()->geometry());
        m_emptyLabel->raise();
    }
    m_emptyLabel->setVisible(empty);
}

// ---------------------------------------------------------------- state per page

void DataTable::setStateKey(const QString& key) {
    m_stateKey = key;
    // Restored state takes effect at once. Widths load even before a model is set, while the sort
    // waits for a model.
    restoreState();
    applyColumnWidths();
}

void DataTable::rememberState() {
    // Without a key, nothing is stored.
    if (m_stateKey.isEmpty())
        return;
    HeaderMemory& memory = headerMemory()[m_stateKey];
    // A merge: entries are added or replaced, never removed, and the user-sized set only grows.
    for (auto it = m_baseWidths.cbegin(); it != m_baseWidths.cend(); ++it)
        memory.widths.insert(it.key(), it.value());
    memory.userSized.unite(m_userSized);
    // The sort column is stored by key, so it survives reordering.
    memory.sortTitle = m_sortColumn >= 0 ? columnKey(m_sortColumn) : QString();
    memory.order = m_sortOrder;
}

void DataTable::restoreState() {
    if (m_stateKey.isEmpty())
        return;
    const auto it = headerMemory().constFind(m_stateKey);
    if (it == headerMemory().constEnd())
        return;
    // Merged into the current widths.
    for (auto w = it->widths.cbegin(); w != it->widths.cend(); ++w)
        m_baseWidths.insert(w.key(), w.value());
    m_userSized.unite(it->userSized);
    // The sort is restored only if the current model has a column with that key; otherwise the
    // sort is left as it is.
    if (!it->sortTitle.isEmpty() && model()) {
        for (int c = 0; c < model()->columnCount(); ++c) {
            if (columnKey(c) == it->sortTitle) {
                m_sortColumn = c;
                m_sortOrder = it->order;
                showSortOnHeaders();
                break;
            }
        }
    }
}

}  // namespace xianyue::ui
