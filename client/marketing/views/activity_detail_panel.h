#pragma once

#include "client/core/api/api_address.h"
#include "client/marketing/activity_records.h"
#include "client/marketing/views/invitation_forms.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace host {
struct HostEvent;
}
namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class DataTable;
class DateInput;
class DesktopPagination;
class PagedListController;
class SelectInput;
class StatCard;
class TableRowsModel;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::marketing {

class ActivityProductListSection;
class CheckedInListSection;
class MarketingStore;

// What a write of the panel ends with (also the answer to the small windows).
struct PanelOutcome {
    bool success = false;
    QString message;
};

// The detail of one marketing event: invitations with their filters, export, check-in, changes
// and deletion; the checked-in guests by day and half-day with their orders; the event's routes
// with departures; and its figures. It answers the invitation windows it opened.
class MarketingActivityDetailPanel : public QWidget {
    Q_OBJECT

public:
    // `openingAction`: the label of the action that opened the detail; "统计" in it opens the
    // statistics first.
    MarketingActivityDetailPanel(core::WindowContext& context, QString activityId, QString title,
                                 const QString& openingAction, QWidget* parent = nullptr);
    ~MarketingActivityDetailPanel() override;

    const QString& activityId() const { return m_activityId; }
    const QJsonObject& activity() const { return m_activity; }
    bool isUpcoming() const;
    QString currentTab() const;
    void chooseTab(const QString& key);
    ui::ValueTabs* tabs() const { return m_tabs; }
    const QList<activity::Invitation>& invitationRows() const { return m_rows; }
    const QList<activity::Invitation>& checkedIn() const { return m_checkedIn; }
    const QSet<QString>& signedCustomers() const { return m_signed; }
    ui::DataTable* invitationTable() const { return m_table; }
    ui::PagedListController* invitationPages() const { return m_pages; }
    CheckedInListSection* checkedInSection() const { return m_checkIns; }
    ActivityProductListSection* productSection() const { return m_productSection; }
    QPushButton* button(const QString& label) const { return m_buttons.value(label); }
    QList<ui::StatCard*> invitationCards() const { return m_cards; }
    QList<ui::StatCard*> statisticCards() const { return m_statCards; }
    // Sets an invitation filter by its query key (search, attendance_date, attendance_period,
    // staff_id, status) and reloads from page 1.
    void setFilter(const QString& key, const QString& value);

    // The row actions, on a row of the invitation table.
    void runRowAction(const QString& key, int row);
    void reload();

    // The writes, from the page dialogs and from the windows' events.
    QCoro::Task<PanelOutcome> inviteCustomers(QStringList customerIds, QString day, QString period);
    QCoro::Task<PanelOutcome> addWalkIn(activity::TemporaryInvitation values);
    QCoro::Task<PanelOutcome> changeInvitation(activity::InvitationChange change);
    QCoro::Task<void> checkIn(activity::Invitation invitation);
    QCoro::Task<void> deleteInvitation(activity::Invitation invitation);
    QCoro::Task<void> exportInvitations();
    QCoro::Task<void> exportCheckInGroup(int group);
    void placeOrder(const activity::Invitation& invitation);

    void openInvite();
    void openWalkIn();
    void openEditInvitation(const activity::Invitation& invitation);

    // The result topic the small windows wait for.
    static QString windowResultTopic() { return QStringLiteral("activity:window-result"); }

Q_SIGNALS:
    // Everything is loaded and shown.
    void loaded();
    void invitationsShown();
    // The event's figures changed (the list shows them).
    void activityChanged();

private:
    void buildHeader();
    QWidget* buildInvitationTab();
    QWidget* buildStatisticsTab();
    QCoro::Task<void> load();
    QCoro::Task<void> loadInvitations(int page, int pageSize, quint64 ticket);
    void showInvitations();
    void showFigures();
    void showStaff();
    core::QueryItems invitationFilters() const;
    bool userMay(const QString& code) const;
    activity::ActivityWindowFacts facts() const;
    void listenToWindows();
    void answerWindow(const host::HostEvent& event, const QString& topic);
    QCoro::Task<void> runWindowRequest(QString topic, QJsonObject payload, QString sourceLabel);
    QCoro::Task<void> openWalkInWith(bool inWindow);
    void afterChange();

    core::WindowContext& m_context;
    MarketingStore& m_store;
    QString m_activityId;
    QString m_title;
    QJsonObject m_activity;
    QJsonObject m_stats;
    QList<QJsonObject> m_routes;  // the product list (page 1 of 500)
    QList<activity::ActivityProduct> m_products;
    QList<activity::Invitation> m_rows;
    qint64 m_rowsTotal = 0;
    QList<activity::Invitation> m_checkedIn;
    QSet<QString> m_signed;
    QList<std::pair<QString, QString>> m_staff;  // id, name
    QList<QJsonObject> m_employees;
    QHash<QString, QString> m_filters;
    QString m_pendingOrderCustomer;
    quint64 m_loads = 0;
    quint64 m_pageLoads = 0;
    bool m_exporting = false;

    ui::ValueTabs* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<QString, QWidget*> m_pagesByTab;
    QList<ui::StatCard*> m_cards;
    QList<ui::StatCard*> m_statCards;
    QHash<QString, QPushButton*> m_buttons;
    ui::DateInput* m_dateFilter = nullptr;
    ui::SelectInput* m_periodFilter = nullptr;
    ui::SelectInput* m_staffFilter = nullptr;
    QLineEdit* m_searchFilter = nullptr;
    ui::SelectInput* m_statusFilter = nullptr;
    QLabel* m_upcomingHint = nullptr;
    ui::DataTable* m_table = nullptr;
    ui::TableRowsModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    ui::PagedListController* m_pages = nullptr;
    ui::DesktopPagination* m_pager = nullptr;
    CheckedInListSection* m_checkIns = nullptr;
    ActivityProductListSection* m_productSection = nullptr;
};

}  // namespace xianyue::marketing
