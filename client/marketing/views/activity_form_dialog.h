#pragma once

#include "client/marketing/activity_records.h"
#include "client/marketing/activity_saving.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace xianyue::ui {
class DateInput;
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::marketing::activity {

// The event form inside the page ("新建活动" / "编辑活动"): the event's fields and its route rows
// with the event price. It checks what it can see and hands the values to its owner.
class ActivityFormDialog : public QWidget {
    Q_OBJECT

public:
    // `activity` empty: a new event (today in Asia/Shanghai as both days, one empty row).
    ActivityFormDialog(const QList<QJsonObject>& products, const QJsonObject& activity,
                       const QList<ActivityProduct>& savedProducts, QWidget* parent = nullptr);

    bool isEdit() const { return m_edit; }
    ActivityFields fields() const;
    QList<ProductRow> productRows() const;
    // The checked routes, or the message that stops saving.
    std::optional<QString> check(QList<ActivityProduct>* products) const;

    // Parts for tests.
    QLineEdit* nameInput() const { return m_name; }
    ui::DateInput* startInput() const { return m_start; }
    ui::DateInput* endInput() const { return m_end; }
    QPushButton* addRowButton() const { return m_addRow; }
    QPushButton* submitButton() const { return m_submit; }
    // Sets row `index` (adding rows as needed).
    void setRow(int index, const QString& productId, const QString& price);
    int rowCount() const { return int(m_rows.size()); }

    void setBusy(bool busy);

Q_SIGNALS:
    void submitted(const ActivityFields& fields, const QList<ActivityProduct>& products);
    void cancelled();

private:
    struct RowWidgets {
        QWidget* box = nullptr;
        ui::SelectInput* product = nullptr;
        QLineEdit* price = nullptr;
    };
    void addRow(const QString& productId, const QString& price);
    void removeRow(QWidget* box);
    void submit();

    bool m_edit = false;
    QList<QJsonObject> m_products;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_location = nullptr;
    ui::DateInput* m_start = nullptr;
    ui::DateInput* m_end = nullptr;
    ui::TextArea* m_description = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<RowWidgets> m_rows;
    QPushButton* m_addRow = nullptr;
    QPushButton* m_submit = nullptr;
};

}  // namespace xianyue::marketing::activity
