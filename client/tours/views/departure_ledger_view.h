#pragma once

#include "client/tours/departure_record.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::tours {
class DepartureActions;
}

namespace xianyue::tours::views {

// The finance ledger ("团期经营账"): the heading with its facts and accounting tag, income, cost
// and profit cards, the income and cost detail tables, "刷新", "成本报账" and "确认报账" while the
// departure is neither accounted nor settled. It refreshes itself when a cost claim of its
// departure changes.
class DepartureLedgerView : public QWidget {
    Q_OBJECT

public:
    DepartureLedgerView(core::WindowContext& context, DepartureRecord departure,
                        DepartureActions& actions, QWidget* parent = nullptr);

    void showDeparture(const DepartureRecord& departure);
    // Reloads the ledger; announcing shows "团期经营账已刷新" (or the failure). The first load of a
    // finance window reports only a failure, as "加载团期经营账失败".
    QCoro::Task<void> refresh(bool announce = true);
    QCoro::Task<void> loadInitially();
    QCoro::Task<void> markAccounted();
    // The card texts by label, for tests and the snapshot tool.
    QString cardValue(const QString& label) const;
    QString headingText() const;
    bool showsZeroBanner() const;
    QPushButton* accountButton() const { return m_account; }

Q_SIGNALS:
    void departureChanged(const DepartureRecord& departure);
    void closeRequested();

private:
    void rebuild();

    core::WindowContext& m_context;
    DepartureRecord m_departure;
    DepartureActions& m_actions;
    bool m_busy = false;
    QVBoxLayout* m_body;
    QLabel* m_heading;
    QLabel* m_facts;
    QLabel* m_tag;
    QPushButton* m_account;
    QHash<QString, QString> m_cards;
    bool m_zeroBanner = false;
    quint64 m_claimListener = 0;
};

}  // namespace xianyue::tours::views
