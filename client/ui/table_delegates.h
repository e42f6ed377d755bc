#pragma once

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include "client/ui/table_roles.h"

namespace xianyue::ui {

// What the delegates of one table share: the row under the mouse (highlighted across the main
// view and its pinned columns) and the row action under the mouse.
struct TablePaintState {
    int hoverRow = -1;
    int hoverActionRow = -1;
    int hoverActionColumn = -1;
    QString hoverActionKey;
};

// Paints an ordinary cell: row ground (hover, selection), the text elided on one line, an
// optional muted second line, or a tone tag. Sizes come from the table's fixed row height; the
// delegate never measures content for layout.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CellDelegate(const TablePaintState* state, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int cellPadding = 12;

protected:
    void paintRowGround(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;
    // Draws one line, elided to the rect's width, vertically centred. Shaped lines are kept
    // (a bounded cache per table), so hover and selection repaints do not shape text again.
    void drawTextLine(QPainter* painter, const QFont& font, const QRect& rect, Qt::Alignment align,
                      const QString& text) const;
    // The width the text takes on one line, unelided.
    qreal textWidth(const QString& text, const QFont& font) const;

    const TablePaintState* m_state;

private:
    // One line shaped once: its glyphs ready to draw, cut and closed with an ellipsis when the
    // text was wider than the room it was shaped for.
    struct ShapedLine {
        QList<QGlyphRun> runs;
        qreal width = 0;
        qreal height = 0;
    };
    // The line of text in font, elided when wider than maxWidth (< 0: never).
    const ShapedLine* shapedLine(const QString& text, const QFont& font, qreal maxWidth) const;
    const QString& fontKey(const QFont& font) const;

    mutable QCache<QString, ShapedLine> m_lines{6000};
    // QFont::key() builds a string; the few fonts a table uses keep theirs here.
    mutable QList<std::pair<QFont, QString>> m_fontKeys;
};

// Paints the row-action buttons of an "操作" column as text buttons and hit-tests clicks on them.
// Actions that do not fit collapse behind a final "更多" entry.
class RowActionDelegate : public CellDelegate {
    Q_OBJECT
public:
    RowActionDelegate(const TablePaintState* state, QObject* parent = nullptr);

    void setActions(QList<RowAction> actions);
    const QList<RowAction>& actions() const { return m_actions; }

    // The actions this row offers (its RowActionKeysRole, or all), with their enabled flag.
    struct Offered {
        RowAction action;
        bool enabled = true;
    };
    QList<Offered> offeredActions(const QModelIndex& index) const;

    // The key of the button at pos inside the cell rect, or empty. moreKey() for the overflow.
    QString actionAt(const QRect& cellRect, const QModelIndex& index, const QPoint& pos,
                     const QFontMetrics& metrics) const;
    static QString moreKey() { return QStringLiteral("__more__"); }
    // Where the button of key sits inside the cell rect (empty when the row does not show it).
    QRect buttonRect(const QRect& cellRect, const QModelIndex& index, const QString& key,
                     const QFontMetrics& metrics) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void actionClicked(const QModelIndex& index, const QString& key);
    // The overflow entry was clicked; keys are the hidden enabled and disabled actions.
    void moreClicked(const QModelIndex& index, const QStringList& keys, const QPoint& globalPos);

private:
    struct Slot {
        QString key;
        QString label;
        QRect rect;
        bool enabled = true;
        bool danger = false;
    };
    QList<Slot> layout(const QRect& cellRect, const QModelIndex& index, const QFontMetrics& metrics,
                       QStringList* overflowKeys = nullptr) const;
    int labelWidth(const QString& label, const QFontMetrics& metrics) const;

    QList<RowAction> m_actions;
    mutable QHash<QString, int> m_widthCache;
    QPersistentModelIndex m_pressed;
    QString m_pressedKey;
};

}  // namespace xianyue::ui
