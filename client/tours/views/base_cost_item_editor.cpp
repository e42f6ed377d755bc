/*
 * Edits a list of cost items as a grid of name, amount and remark fields with a remove button on
 * each row, plus an add button and a remark for the whole sheet. m_items holds the data.
 * rebuildRows discards the whole grid and recreates it from m_items after every add, remove or
 * setContent, so m_rows matches m_items index for index. Each row finds its item through a stable
 * key rather than its position, and user edits write straight into m_items and emit changed.
 * setContent raises m_filling so that loading content is not reported as a change.
 */
#include "client/tours/views/base_cost_item_editor.h"

#include "client/tours/views/form_parts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// Creates a column heading with the "hint" object name, which styling can select.
QLabel* headLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"hint"_s);
    return label;
}

}  // namespace

BaseCostItemEditor::BaseCostItemEditor(QWidget* parent)
    : QWidget(parent),
      m_rowsHost(new QWidget(this)),
      m_add(makeButton(this, u"添加成本项"_s)),
      m_remark(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_rowsHost);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    auto* remarkLabel = new QLabel(u"成本单备注"_s, this);
    layout->addWidget(remarkLabel);
    m_remark->setAccessibleName(u"成本单备注"_s);
    m_remark->setPlaceholderText(u"选填"_s);
    // Two lines high.
    m_remark->setFixedHeight(m_remark->fontMetrics().lineSpacing() * 2 + 22);
    layout->addWidget(m_remark);
    connect(m_add, &QPushButton::clicked, this, &BaseCostItemEditor::addItem);
    // Remark text longer than kMaxRemarkLength is cut back. The blocker stops setPlainText from
    // re-entering this handler, and the cursor is moved to the end because setPlainText resets it.
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        if (m_remark->toPlainText().size() > kMaxRemarkLength) {
            QSignalBlocker block(m_remark);
            m_remark->setPlainText(m_remark->toPlainText().left(kMaxRemarkLength));
            m_remark->moveCursor(QTextCursor::End);
        }
        // While setContent is loading text, no change is reported; only edits made afterwards emit
        // changed.
        if (!m_filling)
            Q_EMIT changed();
    });
    // Starts with one blank item, because setContent never leaves the list empty.
    setContent({}, {});
}

void BaseCostItemEditor::setContent(QList<EditorItem> items, const QString& remark) {
    m_filling = true;
    m_items = std::move(items);
    // An empty list becomes a single blank item, so at least one row is always shown; removeItem
    // keeps the same rule.
    if (m_items.isEmpty())
        m_items.append(EditorItem{});
    for (EditorItem& item : m_items) {
        // Keyless items take the next counter value. For example, with m_nextKey at 1, two keyless
        // items become "1" and "2" and the counter moves to 3. Counter keys are never handed out
        // twice, so row handlers can still find their item after removals.
        if (item.key.isEmpty())
            item.key = QString::number(m_nextKey++);
    }
    m_remark->setPlainText(remark);
    rebuildRows();
    m_filling = false;
}

QString BaseCostItemEditor::remark() const {
    return m_remark->toPlainText();
}

void BaseCostItemEditor::setEditable(bool editable) {
    m_editable = editable;
    m_add->setEnabled(editable);
    // A read-only sheet offers no way to add or remove items at all.
    m_add->setVisible(editable);
    m_remark->setReadOnly(!editable);
    m_remark->setEnabled(editable);
    // This updates rows that already exist; rows built later read m_editable in rebuildRows.
    for (const Row& row : m_rows) {
        for (QWidget* field :
             {static_cast<QWidget*>(row.name), static_cast<QWidget*>(row.amount),
              static_cast<QWidget*>(row.remark), static_cast<QWidget*>(row.remove)})
            field->setEnabled(editable);
        row.remove->setVisible(editable);
    }
}

// Each field accessor returns null for an index outside the current rows.
QLineEdit* BaseCostItemEditor::nameField(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).name : nullptr;
}

QLineEdit* BaseCostItemEditor::amountField(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).amount : nullptr;
}

QLineEdit* BaseCostItemEditor::remarkField(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).remark : nullptr;
}

QPushButton* BaseCostItemEditor::removeButton(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).remove : nullptr;
}

void BaseCostItemEditor::rebuildRows() {
    // The old grid is deleted first because m_rowsHost can hold only one layout, and a new
    // QGridLayout is installed on it below.
    delete m_grid;
    // Later: the row whose "删除" was clicked is still inside its click.
    for (QWidget* old : m_rowsHost->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Old widgets are hidden and detached at once so they leave the host, while deleteLater
        // postpones the deletion until control returns to the event loop.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_rows.clear();
    m_grid = new QGridLayout(m_rowsHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(8);
    m_grid->setColumnStretch(0, 3);
    m_grid->setColumnStretch(1, 2);
    m_grid->setColumnStretch(2, 3);
    // The headings fill grid row 0, so item i sits at grid row i + 1.
    m_grid->addWidget(headLabel(m_rowsHost, u"类目名称"_s), 0, 0);
    m_grid->addWidget(headLabel(m_rowsHost, u"金额"_s), 0, 1);
    m_grid->addWidget(headLabel(m_rowsHost, u"备注"_s), 0, 2);
    QWidget* previous = nullptr;
    for (int index = 0; index < m_items.size(); ++index) {
        const EditorItem& item = m_items.at(index);
        // Positions count from 1 in accessible names, e.g. the first item's name field is "类目名称
        // 1".
        const QString position = QString::number(index + 1);
        Row row{new QLineEdit(item.categoryName, m_rowsHost),
                new QLineEdit(item.amount, m_rowsHost), new QLineEdit(item.remark, m_rowsHost),
                makeButton(m_rowsHost, u"删除"_s, u"danger"_s)};
        row.name->setPlaceholderText(u"例如：线路推广费"_s);
        row.name->setMaxLength(kMaxCategoryNameLength);
        row.name->setAccessibleName(u"类目名称 "_s + position);
        row.amount->setPlaceholderText(u"0.00"_s);
        row.amount->setAccessibleName(u"金额 "_s + position);
        row.remark->setPlaceholderText(u"选填"_s);
        row.remark->setMaxLength(kMaxRemarkLength);
        row.remark->setAccessibleName(u"备注 "_s + position);
        row.remove->setAccessibleName(u"删除第 "_s + position + u" 条成本项"_s);
        // The key is captured instead of the index. indexOfKey looks it up in m_items each time
        // and returns -1 once the item is gone, so a handler never writes into the wrong item.
        const QString key = item.key;
        auto indexOfKey = [this, key] {
            for (int at = 0; at < m_items.size(); ++at) {
                if (m_items.at(at).key == key)
                    return at;
            }
            return -1;
        };
        // textEdited fires only on user input, so text set by code does not loop back into
        // m_items.
        connect(row.name, &QLineEdit::textEdited, this, [this, indexOfKey](const QString& text) {
            if (const int at = indexOfKey(); at >= 0) {
                m_items[at].categoryName = text;
                Q_EMIT changed();
            }
        });
        connect(row.amount, &QLineEdit::textEdited, this, [this, indexOfKey](const QString& text) {
            if (const int at = indexOfKey(); at >= 0) {
                m_items[at].amount = text;
                Q_EMIT changed();
            }
        });
        QLineEdit* amountField = row.amount;
        // When the amount field loses focus its text is normalised. The item is updated and
        // changed is emitted only if normalisation altered the text.
        connect(row.amount, &QLineEdit::editingFinished, this, [this, indexOfKey, amountField] {
            const int at = indexOfKey();
            if (at < 0)
                return;
            const QString normalized = BaseCostAmount::normalizedOrSame(amountField->text());
            if (normalized != amountField->text()) {
                amountField->setText(normalized);
                m_items[at].amount = normalized;
                Q_EMIT changed();
            }
        });
        connect(row.remark, &QLineEdit::textEdited, this, [this, indexOfKey](const QString& text) {
            if (const int at = indexOfKey(); at >= 0) {
                m_items[at].remark = text;
                Q_EMIT changed();
            }
        });
        // removeItem checks the index, so a -1 from a vanished key does nothing.
        connect(row.remove, &QPushButton::clicked, this,
                [this, indexOfKey] { removeItem(indexOfKey()); });
        const int gridRow = index + 1;
        m_grid->addWidget(row.name, gridRow, 0);
        m_grid->addWidget(row.amount, gridRow, 1);
        m_grid->addWidget(row.remark, gridRow, 2);
        m_grid->addWidget(row.remove, gridRow, 3);
        // Tab order runs row by row from the name field to the remove button. Remove buttons are
        // shown only while the editor is editable.
        for (QWidget* field :
             {static_cast<QWidget*>(row.name), static_cast<QWidget*>(row.amount),
              static_cast<QWidget*>(row.remark), static_cast<QWidget*>(row.remove)}) {
            field->setEnabled(m_editable);
            field->setVisible(field != row.remove || m_editable);
            if (previous)
                QWidget::setTabOrder(previous, field);
            previous = field;
        }
        m_rows.append(row);
    }
    // There is always at least one row, so the add button and then the remark follow the last
    // row's remove button in tab order.
    if (previous) {
        QWidget::setTabOrder(previous, m_add);
        QWidget::setTabOrder(m_add, m_remark);
    }
}

void BaseCostItemEditor::addItem() {
    if (!m_editable)
        return;
    // The new blank item takes a fresh key; after the rebuild, focus moves into its name field,
    // which is the last row.
    m_items.append(EditorItem{QString::number(m_nextKey++), {}, {}, {}});
    rebuildRows();
    Q_EMIT changed();
    if (QLineEdit* field = nameField(int(m_items.size()) - 1))
        field->setFocus();
}

void BaseCostItemEditor::removeItem(int index) {
    if (!m_editable || index < 0 || index >= m_items.size())
        return;
    // The only remaining item cannot be removed; refused carries the message instead.
    if (m_items.size() == 1) {
        Q_EMIT refused(u"基础成本单至少需要一条成本项"_s);
        return;
    }
    m_items.removeAt(index);
    rebuildRows();
    // Focus moves to the add button because the clicked remove button has just been detached and
    // queued for deletion.
    m_add->setFocus();
    Q_EMIT changed();
}

}  // namespace xianyue::tours::views
