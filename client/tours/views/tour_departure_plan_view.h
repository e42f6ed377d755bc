#pragma once

#include "client/tours/departure_record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class ListPageFrame;
}

namespace xianyue::tours {
class DepartureStore;
}

namespace xianyue::tours::views {

// The filters of the departure plan.
struct DeparturePlanFilter {
    QString tab = QStringLiteral("all");     // all, recruiting, full, in_progress
    QString status = QStringLiteral("all");  // all or a status code
    QString keyword;
    QString date;  // exact departure day
    QString rangeStart;
    QString rangeEnd;
};

// Whether a departure passes the plan's filters: tab and status (unless "all"), the exact day,
// the range (inclusive, both ends needed) and the keyword (any case, in id, product, tour code,
// city, leader and operator).
bool passesPlanFilter(const DepartureRecord& departure, const DeparturePlanFilter& filter);

// The statistics over all loaded departures; "today" is the agency's day (Asia/Shanghai).
struct DeparturePlanStatistics {
    int recruiting = 0;
    int departingToday = 0;
    int lowOnSeats = 0;
    double expectedProfit = 0;
};
DeparturePlanStatistics planStatistics(const QList<DepartureRecord>& departures,
                                       const QString& today);

// The departure plan ("团期计划", route `tour-departures`): every departure of the agency (loaded
// page after page until the service's total), filtered and paged here, with cards, tabs, the
// calendar, selection across pages, export and the departure actions.
class TourDeparturePlanView : public QWidget {
    Q_OBJECT

public:
    TourDeparturePlanView(core::WindowContext& context, QHash<QString, QString> routeQuery = {},
                          QWidget* parent = nullptr);
    ~TourDeparturePlanView() override;

    ui::ListPageFrame* frame() const { return m_frame; }
    const DeparturePlanFilter& filter() const { return m_filter; }
    const QList<DepartureRecord>& filtered() const { return m_filtered; }
    QList<DepartureRecord> visibleRows() const { return m_page; }
    QPushButton* button(const QString& label) const { return m_buttons.value(label); }

    void runRowAction(const QString& key, const DepartureRecord& departure);
    QCoro::Task<void> exportDepartures(bool selectedOnly);
    QCoro::Task<void> markAccounted(DepartureRecord departure);
    QCoro::Task<void> removeDeparture(DepartureRecord departure);
    QCoro::Task<void> reload();
    void clearFilters();

Q_SIGNALS:
    void rowsShown();

private:
    void buildFilters();
    void readFilters();
    void applyFilters(bool restart);
    void showPage(int page, int pageSize, quint64 ticket);
    void showStatistics();
    bool userMay(const QString& code) const;

    core::WindowContext& m_context;
    DepartureStore& m_store;
    ui::ListPageFrame* m_frame;
    QHash<QString, QPushButton*> m_buttons;
    DeparturePlanFilter m_filter;
    QList<DepartureRecord> m_filtered;
    QList<DepartureRecord> m_page;
    bool m_applying = false;
};

}  // namespace xianyue::tours::views
