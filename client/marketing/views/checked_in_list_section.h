#pragma once

#include "client/marketing/activity_records.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace xianyue::ui {
class DataTable;
}

namespace xianyue::marketing {

// "已签到客户": the checked-in guests grouped by planned day and half-day, each group with its
// export and, per guest, "下单" or "已完成" once the guest signed.
class CheckedInListSection : public QWidget {
    Q_OBJECT

public:
    explicit CheckedInListSection(QWidget* parent = nullptr);

    void setLoading();
    void setRows(const QList<activity::Invitation>& checkedIn, const QSet<QString>& signedIds,
                 bool mayOrder);
    const QList<activity::CheckInGroup>& groups() const { return m_groups; }
    ui::DataTable* groupTable(int index) const { return m_tables.value(index); }
    QLabel* groupHeading(int index) const { return m_headings.value(index); }
    QLabel* stateLabel() const { return m_state; }

    static QString orderAction() { return QStringLiteral("order"); }

Q_SIGNALS:
    void exportRequested(int group);
    void orderRequested(const activity::Invitation& invitation);

private:
    QVBoxLayout* m_groupsLayout = nullptr;
    QWidget* m_groupsHost = nullptr;
    QLabel* m_state = nullptr;
    QList<activity::CheckInGroup> m_groups;
    QList<ui::DataTable*> m_tables;
    QList<QLabel*> m_headings;
};

}  // namespace xianyue::marketing
