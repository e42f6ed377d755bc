#pragma once

#include "client/tours/base_cost_draft.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace xianyue::tours::views {

// The cost items of a draft ("类目名称 {n}", "金额", "备注", "删除"), "添加成本项" and the sheet
// remark. Amounts are normalised when their field loses focus. Every change is signalled, so
// the workspace can drop its previews.
class BaseCostItemEditor : public QWidget {
    Q_OBJECT

public:
    explicit BaseCostItemEditor(QWidget* parent = nullptr);

    void setContent(QList<EditorItem> items, const QString& remark);
    const QList<EditorItem>& items() const { return m_items; }
    QString remark() const;
    void setEditable(bool editable);

    // The fields of item `index` (from 0), for tests and focus.
    QLineEdit* nameField(int index) const;
    QLineEdit* amountField(int index) const;
    QLineEdit* remarkField(int index) const;
    QPushButton* removeButton(int index) const;
    QPushButton* addButton() const { return m_add; }
    QPlainTextEdit* remarkEdit() const { return m_remark; }

Q_SIGNALS:
    void changed();
    // Removing the last item is refused with this text.
    void refused(const QString& text);

private:
    struct Row {
        QLineEdit* name;
        QLineEdit* amount;
        QLineEdit* remark;
        QPushButton* remove;
    };
    void rebuildRows();
    void addItem();
    void removeItem(int index);

    QList<EditorItem> m_items;
    QList<Row> m_rows;
    QWidget* m_rowsHost;
    QGridLayout* m_grid = nullptr;
    QPushButton* m_add;
    QPlainTextEdit* m_remark;
    bool m_editable = true;
    bool m_filling = false;
    int m_nextKey = 1;
};

}  // namespace xianyue::tours::views
