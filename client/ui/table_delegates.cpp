/*
 * Paints the kit's table cells and its row-action column. CellDelegate fills each cell's row
 * ground from the selection state and the shared TablePaintState hover row. It then draws either a
 * tone tag or one or two lines of text. Text goes through shapedLine, which shapes each (font,
 * text, width) once into glyph runs kept in a bounded cache, so repaints draw cached glyphs.
 * RowActionDelegate builds on it: layout turns a row's offered actions into button slots, and
 * paint, actionAt, buttonRect and editorEvent all recompute that same layout, so drawing and
 * hit-testing agree. A click is reported only when press and release land on the same enabled
 * button of the same index.
 */
#include "client/ui/table_delegates.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "client/ui/style.h"

namespace xianyue::ui {

namespace {

// Horizontal space between consecutive action buttons; layout advances x by each label's width
// plus this gap.
constexpr int actionGap = 8;
// Action cells use a narrower inset than text cells, so three actions and "更多" fit 184 px.
constexpr int actionPadding = 8;
// Row actions shown as buttons; further ones are listed under "更多".
constexpr int maxButtons = 3;
// Height of a tone tag, centred vertically in the cell's content rect by paint.
constexpr int tagHeight = 22;

// Label of the overflow entry; layout measures it like any other label and gives it moreKey() as
// its key.
QString moreLabel() {
    return QStringLiteral("更多");
}

// Reads TextAlignmentRole and fills in missing parts. No value gives left. A value with no
// vertical part gets vertical centring, and one with no horizontal part gets left. E.g.
// Qt::AlignRight alone becomes AlignRight | AlignVCenter.
Qt::Alignment cellAlignment(const QModelIndex& index) {
    const QVariant align = index.data(Qt::TextAlignmentRole);
    Qt::Alignment result = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft;
    if (!(result & Qt::AlignVertical_Mask))
        result |= Qt::AlignVCenter;
    if (!(result & Qt::AlignHorizontal_Mask))
        result |= Qt::AlignLeft;
    return result;
}

}  // namespace

// state is shared between the table's delegates, not owned here; when it is null no hover ground
// or hover button is drawn.
CellDelegate::CellDelegate(const TablePaintState* state, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state) {}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The table has fixed row heights and set column widths; a content-based hint would only
    // invite per-row measuring.
    return QSize(120, option.rect.height() > 0 ? option.rect.height() : theme::rowHeight);
}

// Selection wins over hover, and hover applies when the shared hover row equals this row;
// otherwise the card colour. A 1 px separator is drawn along the bottom edge, and the focused cell
// gets a 1 px frame in the primary colour. Both delegates call this first, so every column of a
// row shares the same ground.
void CellDelegate::paintRowGround(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QRect r = option.rect;
    QColor ground(theme::card);
    if (option.state & QStyle::State_Selected)
        ground = QColor(theme::rowSelected);
    else if (m_state && m_state->hoverRow == index.row())
        ground = QColor(theme::rowHover);
    painter->fillRect(r, ground);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xeef1f5));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(QColor(theme::primary), 1));
        painter->setBrush(Qt::NoBrush);
        // adjusted(0, 0, -1, -1) keeps the outline inside the cell, because drawRect with a 1 px
        // pen reaches one pixel past the right and bottom edges.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// Linear search of a short list; at most 8 fonts are kept, and when a ninth arrives the oldest
// entry is dropped first.
const QString& CellDelegate::fontKey(const QFont& font) const {
    for (const auto& [known, key] : m_fontKeys) {
        if (known == font)
            return key;
    }
    if (m_fontKeys.size() >= 8)
        m_fontKeys.removeFirst();
    m_fontKeys.append({font, font.key()});
    return m_fontKeys.last().second;
}

// The unelided line is cached under font key + separator + text and returned when it fits
// maxWidth, or when maxWidth < 0. Otherwise an elided form is looked up under that key plus the
// width. On a miss the text is shaped once and the whole form cached; if it is still too wide, an
// elided form is built and cached as well. Returns null only when QTextLayout yields no line.
const CellDelegate::ShapedLine* CellDelegate::shapedLine(const QString& text, const QFont& font,
                                                         qreal maxWidth) const {
    const QString key = fontKey(font) + QChar(0x1f) + text;
    const ShapedLine* whole = m_lines.object(key);
    if (whole && (maxWidth < 0 || whole->width <= maxWidth))
        return whole;
    // The width is part of the key because one text can be drawn in columns of different widths,
    // each needing its own cut.
    const QString elidedKey = key + QChar(0x1f) + QString::number(maxWidth);
    // Without a cached whole line, the text is shaped again below anyway, and the elided form is
    // then cut from that layout.
    if (whole) {
        if (const ShapedLine* elided = m_lines.object(elidedKey))
            return elided;
    }

    // Shape once; the elided form is cut from the same layout rather than shaped again. A
    // cell is one line: line breaks in the text show as spaces.
    QString shown = text;
    for (QChar& c : shown) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    QTextLayout layout(shown, font);
    layout.setCacheEnabled(true);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // With no valid line nothing is cached; drawTextLine then draws nothing and textWidth reports
    // 0.
    if (!line.isValid()) {
        layout.endLayout();
        return nullptr;
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // NoWrap keeps all the text on this single line, so naturalTextWidth is the full unclipped
    // width.
    const qreal naturalWidth = line.naturalTextWidth();
    if (!whole) {
        // The cache owns the ShapedLine, each entry costing 1 against its 6000 limit, and may
        // delete older entries. The pointer is therefore read back from the cache rather than kept
        // from new.
        m_lines.insert(key, new ShapedLine{layout.glyphRuns(), naturalWidth, line.height()});
        whole = m_lines.object(key);
        if (maxWidth < 0 || naturalWidth <= maxWidth)
            return whole;
    }

    // Cut as Qt elides: the characters (whole graphemes) that end short of the room left
    // beside the ellipsis, found on the shape already made; then the short form is shaped as
    // one text, so the ellipsis takes the form its neighbours give it.
    const QFontMetricsF metrics(font);
    // Uses the font's single ellipsis character when it has one, otherwise three dots; room is the
    // width left for text beside it.
    const QChar ellipsisChar(0x2026);
    const QString ellipsis =
        metrics.inFont(ellipsisChar) ? QString(ellipsisChar) : QStringLiteral("...");
    const qreal room = maxWidth - metrics.horizontalAdvance(ellipsis);
    auto* elided = new ShapedLine;
    // When even the ellipsis does not fit (room < 0), the elided entry stays empty, with no runs
    // and width 0. It is still cached, so nothing is drawn and the check is not repeated.
    if (room >= 0) {
        int cut = 0;
        // Walks the valid cursor positions left to right and keeps the last one whose x is still
        // short of room. E.g. characters 12 px wide with room 80: cursorToX(6) = 72 keeps cut = 6,
        // and cursorToX(7) = 84 stops the scan. A cut of 0 leaves only the ellipsis.
        for (int pos = 1; pos < shown.size(); ++pos) {
            if (!layout.isValidCursorPosition(pos))
                continue;
            if (line.cursorToX(pos) >= room)
                break;
            cut = pos;
        }
        QTextLayout shortForm(shown.left(cut) + ellipsis, font);
        shortForm.setTextOption(textOption);
        shortForm.beginLayout();
        QTextLine shortLine = shortForm.createLine();
        shortLine.setPosition(QPointF(0, 0));
        shortForm.endLayout();
        elided->runs = shortForm.glyphRuns();
        elided->width = shortLine.naturalTextWidth();
        elided->height = shortLine.height();
    }
    m_lines.insert(elidedKey, elided);
    return m_lines.object(elidedKey);
}

// Uses the same cache as drawing, with maxWidth -1 so the line is never elided; 0 for empty text
// or when no line could be made.
qreal CellDelegate::textWidth(const QString& text, const QFont& font) const {
    if (text.isEmpty())
        return 0;
    const ShapedLine* line = shapedLine(text, font, -1);
    return line ? line->width : 0;
}

void CellDelegate::drawTextLine(QPainter* painter, const QFont& font, const QRect& rect,
                                Qt::Alignment align, const QString& text) const {
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const ShapedLine* line = shapedLine(text, font, rect.width());
    if (!line)
        return;
    qreal x = rect.left();
    if (align & Qt::AlignRight)
        x = rect.right() + 1 - line->width;
    if (align & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - line->width) / 2;
    const qreal y = rect.top() + (rect.height() - line->height) / 2;
    for (const QGlyphRun& run : line->runs)
        painter->drawGlyphRun(QPointF(x, y), run);
}

// After the ground, draws one of three forms. A tone tag is drawn when ToneRole is set and the
// text is not empty. Otherwise the text is drawn as one line, or as a two-line block with the
// SecondaryTextRole text below it, 12 px and muted. The painter is saved first and restored on
// both return paths.
void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    painter->save();
    paintRowGround(painter, option, index);

    const QRect content = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics& fm = option.fontMetrics;
    const Qt::Alignment align = cellAlignment(index);
    const QVariant toneValue = index.data(ToneRole);

    if (toneValue.isValid() && !text.isEmpty()) {
        const Tone tone = toneFromName(toneValue.toString());
        QFont small = option.font;
        small.setPixelSize(12);
        // The label is capped so the tag never exceeds the content width, and the tag is the label
        // plus 16 px (8 px inside each side). E.g. content 176 px wide and a 200 px label: the
        // label is capped at 160, the tag is 176 px, and drawTextLine elides the text inside.
        const int labelWidth =
            std::min(int(std::ceil(textWidth(text, small))), std::max(0, content.width() - 16));
        const int w = labelWidth + 16;
        int x = content.left();
        if (align & Qt::AlignRight)
            x = content.right() - w + 1;
        if (align & Qt::AlignHCenter)
            x = content.left() + (content.width() - w) / 2;
        // The half-pixel offset and 1 px shrink put the antialiased 1 px border on pixel centres
        // inside the tag's box.
        const QRectF tag(x + 0.5, content.top() + (content.height() - tagHeight) / 2 + 0.5, w - 1,
                         tagHeight - 1);
        painter->setRenderHint(QPainter::Antialiasing);
        QColor border = toneColor(tone);
        // The border is the tone colour at alpha 60 of 255; the fill comes from toneGround.
        border.setAlpha(60);
        painter->setPen(QPen(border, 1));
        painter->setBrush(toneGround(tone));
        painter->drawRoundedRect(tag, 4, 4);
        painter->setPen(toneColor(tone));
        drawTextLine(painter, small, tag.toAlignedRect().adjusted(8, 0, -8, 0), Qt::AlignHCenter,
                     text);
        painter->restore();
        return;
    }

    // Cells of disabled items are drawn in the muted colour.
    const QColor textColor =
        (option.state & QStyle::State_Enabled) ? QColor(theme::text) : QColor(theme::mutedText);
    const QString secondary = index.data(SecondaryTextRole).toString();
    QFont font = option.font;
    if (index.data(StrongTextRole).toBool())
        font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    if (secondary.isEmpty()) {
        painter->setPen(textColor);
        drawTextLine(painter, font, content, align, text);
    } else {
        QFont small = option.font;
        small.setPixelSize(12);
        const QFontMetrics sfm(small);
        // The two lines are centred as one block. E.g. content height 48 with line heights 20 and
        // 16: block 36, top = content.top() + 6. Only the horizontal alignment is passed on, since
        // drawTextLine centres each line vertically inside its own rect.
        const int block = fm.height() + sfm.height();
        const int top = content.top() + (content.height() - block) / 2;
        const Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
        painter->setPen(textColor);
        drawTextLine(painter, font, QRect(content.left(), top, content.width(), fm.height()),
                     horizontal, text);
        painter->setPen(QColor(theme::mutedText));
        drawTextLine(painter, small,
                     QRect(content.left(), top + fm.height(), content.width(), sfm.height()),
                     horizontal, secondary);
    }
    painter->restore();
}

RowActionDelegate::RowActionDelegate(const TablePaintState* state, QObject* parent)
    : CellDelegate(state, parent) {}

// The column's full set of actions; when a row offers all of them, they appear in this order.
void RowActionDelegate::setActions(QList<RowAction> actions) {
    m_actions = std::move(actions);
}

// With RowActionKeysRole present, the row's key list sets both order and membership. Keys that
// match no action are skipped, a key listed twice is offered twice, and an empty list offers
// nothing. Without the role, every action is offered in setActions order. Disabled keys stay in
// the result, marked not enabled.
QList<RowActionDelegate::Offered> RowActionDelegate::offeredActions(
    const QModelIndex& index) const {
    const QVariant keysValue = index.data(RowActionKeysRole);
    const QStringList disabled = index.data(RowActionDisabledKeysRole).toStringList();
    QList<Offered> result;
    if (keysValue.isValid()) {
        // The row's own order decides; unknown keys are ignored.
        for (const QString& key : keysValue.toStringList()) {
            for (const RowAction& action : m_actions) {
                if (action.key == key)
                    result.append({action, !disabled.contains(key)});
            }
        }
    } else {
        for (const RowAction& action : m_actions)
            result.append({action, !disabled.contains(action.key)});
    }
    return result;
}

// Widths are memoised by label text alone, so a label keeps the width measured with the metrics of
// its first call.
int RowActionDelegate::labelWidth(const QString& label, const QFontMetrics& metrics) const {
    auto it = m_widthCache.find(label);
    if (it == m_widthCache.end())
        it = m_widthCache.insert(label, metrics.horizontalAdvance(label));
    return *it;
}

// Each button is as high as the font plus 8 and is centred in the cell. Buttons start 8 px in from
// the left with an 8 px gap between them. E.g. five offered actions with 28 px labels: buttons at
// left + 8, 44 and 80, then "更多" at 116, and the last two keys go to overflowKeys.
QList<RowActionDelegate::Slot> RowActionDelegate::layout(const QRect& cellRect,
                                                         const QModelIndex& index,
                                                         const QFontMetrics& metrics,
                                                         QStringList* overflowKeys) const {
    const QList<Offered> offered = offeredActions(index);
    const int height = metrics.height() + 8;
    const int top = cellRect.top() + (cellRect.height() - height) / 2;

    // The first three actions are buttons and the rest go behind "更多", whatever the width;
    // a column too narrow for them clips instead of moving actions out of sight.
    const int fitting = offered.size() > maxButtons ? maxButtons : int(offered.size());

    QList<Slot> placed;
    int x = cellRect.left() + actionPadding;
    for (int i = 0; i < fitting; ++i) {
        const Offered& o = offered[i];
        const int w = labelWidth(o.action.label, metrics);
        placed.append(
            {o.action.key, o.action.label, QRect(x, top, w, height), o.enabled, o.action.danger});
        x += w + actionGap;
    }
    if (fitting < offered.size()) {
        const int w = labelWidth(moreLabel(), metrics);
        placed.append({moreKey(), moreLabel(), QRect(x, top, w, height), true, false});
        // Hidden keys are appended in offered order, enabled or not; the caller's list is added
        // to, not cleared.
        if (overflowKeys) {
            for (int i = fitting; i < offered.size(); ++i)
                overflowKeys->append(offered[i].action.key);
        }
    }
    return placed;
}

QString RowActionDelegate::actionAt(const QRect& cellRect, const QModelIndex& index,
                                    const QPoint& pos, const QFontMetrics& metrics) const {
    // Disabled buttons never hit, so a click on one returns empty; the first slot containing pos
    // wins.
    for (const Slot& slot : layout(cellRect, index, metrics)) {
        // A few pixels of slack around each text button make them easier to hit.
        if (slot.enabled && slot.rect.adjusted(-4, -4, 4, 4).contains(pos))
            return slot.key;
    }
    return QString();
}

QRect RowActionDelegate::buttonRect(const QRect& cellRect, const QModelIndex& index,
                                    const QString& key, const QFontMetrics& metrics) const {
    // Disabled buttons are found too. An overflowed or unoffered key gives an empty QRect, and
    // moreKey() finds the overflow entry.
    for (const Slot& slot : layout(cellRect, index, metrics)) {
        if (slot.key == key)
            return slot.rect;
    }
    return QRect();
}

// Button colour is the danger tone or primary. Disabled buttons always take a fixed grey. A hover
// colour and an underline apply only to an enabled slot whose cell and key match the shared hover
// row, column and key.
void RowActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    paintRowGround(painter, option, index);
    painter->setFont(option.font);
    const bool hoverCell = m_state && m_state->hoverActionRow == index.row() &&
                           m_state->hoverActionColumn == index.column();
    for (const Slot& slot : layout(option.rect, index, option.fontMetrics)) {
        QColor color = slot.danger ? toneColor(Tone::Danger) : QColor(theme::primary);
        if (!slot.enabled)
            color = QColor(0xb8c0cc);
        const bool hovered = hoverCell && slot.enabled && m_state->hoverActionKey == slot.key;
        if (hovered)
            color = slot.danger ? QColor(0xb91c1c) : QColor(theme::primaryHover);
        painter->setPen(color);
        drawTextLine(painter, option.font, slot.rect, Qt::AlignHCenter, slot.label);
        if (hovered) {
            // The underline runs below the text's middle. E.g. slot centre y 20 and ascent 14 give
            // y = 20 + 7 + 3 = 30.
            const int y = slot.rect.center().y() + option.fontMetrics.ascent() / 2 + 3;
            painter->drawLine(slot.rect.left(), y, slot.rect.right(), y);
        }
    }
    painter->restore();
}

// Handles only left-button press, release and double-click; everything else returns false to the
// view. A press records the index and key under the pointer. A double-click on a button is
// consumed without emitting. Returning true tells the view the delegate handled the event.
bool RowActionDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    // The type checks above guarantee a mouse event here.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint pos = mouse->position().toPoint();
    const QString key = actionAt(option.rect, index, pos, option.fontMetrics);
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = index;
        m_pressedKey = key;
        return !key.isEmpty();
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        return !key.isEmpty();
    // A click is a press and a release on the same button.
    const bool same = !key.isEmpty() && m_pressed == index && m_pressedKey == key;
    // The press record is cleared on every release, so releasing anywhere else cancels the pending
    // click.
    m_pressed = QPersistentModelIndex();
    m_pressedKey.clear();
    if (!same)
        return !key.isEmpty();
    if (key == moreKey()) {
        QStringList hidden;
        // The hidden keys are worked out again from the same layout at release time.
        layout(option.rect, index, option.fontMetrics, &hidden);
        Q_EMIT moreClicked(index, hidden, mouse->globalPosition().toPoint());
    } else {
        Q_EMIT actionClicked(index, key);
    }
    return true;
}

}  // namespace xianyue::ui
