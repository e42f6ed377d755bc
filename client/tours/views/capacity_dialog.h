#pragma once

#include "client/tours/departure_record.h"

#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace xianyue::tours {
class DepartureActions;
}

namespace xianyue::tours::views {

// Capacity confirmation ("容量确认"): the counts, the capacity orders with their finance state and
// tourists, a selection limited to confirmable orders (all of them selected on opening), the
// optional remark, "确认所选容量" and "驳回" per pending order.
class CapacityConfirmationDialog : public QWidget {
    Q_OBJECT

public:
    CapacityConfirmationDialog(DepartureRecord departure, DepartureActions& actions,
                               bool closesAfterConfirm, QWidget* parent = nullptr);

    const QStringList& selectedIds() const { return m_selected; }
    void setSelected(const QString& orderId, bool selected);
    // "本次选择": the tourists of the selected orders.
    int selectedSeatCount() const;
    QString countsText() const;
    void showDeparture(const DepartureRecord& departure);
    QCoro::Task<void> confirm();
    QCoro::Task<void> reject(QString orderId);
    void setRemark(const QString& remark);
    QTableWidget* table() const { return m_table; }
    QPushButton* confirmButton() const { return m_confirm; }

Q_SIGNALS:
    void departureChanged(const DepartureRecord& departure);
    void closeRequested();

private:
    void fill();
    void updateCounts();

    DepartureRecord m_departure;
    DepartureActions& m_actions;
    bool m_closesAfterConfirm;
    bool m_busy = false;
    QStringList m_selected;
    QList<QLabel*> m_counts;
    QTableWidget* m_table;
    QLineEdit* m_remark;
    QPushButton* m_confirm;
};

}  // namespace xianyue::tours::views
