#pragma once

#include "client/tours/product_record.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace xianyue::ui {
class DataTable;
class TableRowsModel;
}  // namespace xianyue::ui

namespace xianyue::tours {
class ProductActions;
}

namespace xianyue::tours::views {

// The tour-type settings ("线路类型设置"): the types by sort with "编辑" and "删除", and the form
// "新增线路类型" / "编辑线路类型" (类型名称, 类型编码, 排序) with "重置", "关闭" and "保存". Saves and
// deletions go through the actions; the saved type is merged into the list.
class TourProductTypeSettingsDialog : public QWidget {
    Q_OBJECT

public:
    TourProductTypeSettingsDialog(QList<TourType> types, ProductActions& actions,
                                  QWidget* parent = nullptr);

    const QList<TourType>& types() const { return m_types; }
    void edit(int row);
    void resetForm();
    void setFormValues(const QString& name, const QString& code, int sort);
    QCoro::Task<void> save();
    QCoro::Task<void> remove(int row);
    QString formTitle() const;
    ui::DataTable* table() const { return m_table; }

Q_SIGNALS:
    void typesChanged(const QList<TourType>& types);
    // A type went; pages filtered by it go back to all types.
    void typeRemoved(const TourType& type);
    void closeRequested();

private:
    void showTypes();

    QList<TourType> m_types;
    ProductActions& m_actions;
    QString m_editingId;
    bool m_busy = false;
    ui::DataTable* m_table;
    ui::TableRowsModel* m_model;
    QLabel* m_formTitle;
    QLineEdit* m_name;
    QLineEdit* m_code;
    QSpinBox* m_sort;
    QLabel* m_error;
    QPushButton* m_save;
};

}  // namespace xianyue::tours::views
