#pragma once

#include "client/modules/list_configuration.h"
#include "client/modules/module_definition.h"
#include "client/modules/page/order_list_filters.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QGridLayout;
class QPushButton;
class QStackedWidget;

namespace xianyue::core {
class WindowContext;
class Router;
}  // namespace xianyue::core

namespace xianyue::orders {
class OrderStore;
}

namespace xianyue::ui {
class DataTable;
class DesktopPageHeader;
class DesktopPagination;
class SearchBox;
class SelectInput;
class DateRangeInput;
class StatCard;
class TableRowsModel;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::modules {

struct ActionDialogPayload;
struct ActionResult;
class ModuleActionSubmissions;
class ModuleDetailActions;

// The generic module page: the travel-order list. Header and toolbar, statistic cards, tabs,
// filters, the paged table with selection, batch and row actions, the action and detail dialogs
// (in their own windows when the host allows) and exports. Rows are paged, filtered and counted
// by the service; the page asks the order store for one page at a time.
class ModulePageView : public QWidget {
    Q_OBJECT

public:
    // `routeQuery` is the page address's query (a workbench link narrows the list with it).
    ModulePageView(core::WindowContext& context, QString pageKey,
                   QHash<QString, QString> routeQuery = {}, QWidget* parent = nullptr);
    ~ModulePageView() override;

    const QString& pageKey() const { return pageKey_; }

    // Back to the first tab's filters: every select on "all", the texts and dates empty, page 1.
    void resetFilters();

    // What the user sees, for tests and the snapshot tool.
    ui::DataTable* table() const { return table_; }
    ui::DesktopPagination* pagination() const { return pager_; }
    ui::ValueTabs* tabBar() const { return tabs_; }
    QWidget* filterControl(const QString& key) const { return filterControls_.value(key); }
    QList<ui::StatCard*> statisticCards() const { return statCards_; }
    QLabel* emptyResultLabel() const { return emptyResult_; }
    QLabel* selectionLabel() const { return selectionLabel_; }
    QPushButton* toolbarButton(const QString& label) const;
    QPushButton* batchButton(const QString& label) const;
    const QStringList& selectedIds() const { return selectedIds_; }
    const OrderFilterValues& filterValues() const { return filters_; }
    int currentPage() const { return page_; }
    int pageSize() const { return pageSize_; }
    const QString& activeTab() const { return tab_; }
    // The rows of the page on screen, as the store holds them.
    QList<QJsonObject> visibleRows() const;

    // Runs a row action by its label on a record, as the row button, the detail dialog and the
    // detail window do.
    void runRowAction(const QString& label, const QJsonObject& record);

Q_SIGNALS:
    // A page of rows (or the empty result) is in the table.
    void rowsShown();

private:
    // --- building
    void buildHeader();
    void buildStatistics();
    void buildTabs();
    void buildFilterBar();
    void buildListHeading();
    void buildTable();
    void applyTabConfiguration();
    QWidget* makeFilterControl(const Filter& filter);
    void listenToOtherWindows();

    // --- state changes
    void onTabChosen(const QString& tab);
    void onFilterChanged(const QString& key, const QString& value);
    void onRangeChanged(const QString& key, const QString& start, const QString& end);
    void onRouteChosen(const QString& productName);
    void onPageRequested(int page, int pageSize);
    void onTableSelectionChanged();
    void onRowActionTriggered(const QString& key, int row);
    void onToolbarAction(const ModuleAction& action);
    void onBatchAction(const ModuleAction& action);
    void clearSelection();

    // --- loading and showing
    orders::OrderListQuery currentQuery() const;
    QCoro::Task<void> reload();
    QCoro::Task<void> loadStoreOptions();
    QCoro::Task<void> loadNameOptions();
    QCoro::Task<void> loadDepartureOptions(QString productName);
    void showRows();
    void showStatistics();
    void updateSelectionBar();
    void setSelectOptions(const QString& key, const QList<Option>& options,
                          const QString& placeholder, bool enabled);

    // --- actions
    bool userMay(const ModuleAction& action) const;
    QList<ModuleAction> permitted(const QList<ModuleAction>& actions) const;
    void openDetail(const QJsonObject& record, const QString& actionLabel);
    void openPaymentForm(const QJsonObject& record);
    QCoro::Task<void> confirmAndDelete(QJsonObject record);
    QCoro::Task<ActionResult> registerPayment(ActionDialogPayload dialog, QJsonObject values);
    QCoro::Task<ActionResult> handleWindowSubmission(ActionDialogPayload dialog,
                                                     QJsonObject values);
    void onDetailWindowAction(const QString& recordId, const QString& label);
    void showNotYetAvailable(const QString& label);

    core::WindowContext& context_;
    orders::OrderStore& store_;
    QString pageKey_;
    QHash<QString, QString> routeQuery_;
    const ModuleDefinition* definition_ = nullptr;
    const ListConfiguration* baseConfiguration_ = nullptr;
    ListConfiguration configuration_;

    // state
    QString tab_;
    OrderFilterValues filters_;
    int page_ = 1;
    int pageSize_ = kDefaultPageSize;
    QStringList selectedIds_;
    QHash<QString, QJsonObject> selectedRecords_;
    QJsonObject selectedRecord_;
    QHash<QString, QString> productIdsByName_;
    // The choices of the select filters that are loaded at run time (stores, routes, staff,
    // departures), by filter key.
    struct SelectChoices {
        QList<Option> options;
        QString placeholder;
        bool enabled = true;
    };
    QHash<QString, SelectChoices> runtimeChoices_;
    quint64 departureRequest_ = 0;
    bool syncingSelection_ = false;
    bool refreshingFilters_ = false;
    // One payment key per order and asking window, kept until that payment succeeds, so a
    // retried submission of the same form cannot register the payment twice.
    QHash<QString, QString> paymentKeys_;

    // widgets
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    ui::DesktopPageHeader* header_ = nullptr;
    QHash<QString, QPushButton*> toolbarButtons_;
    QList<ui::StatCard*> statCards_;
    ui::ValueTabs* tabs_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QGridLayout* filterLayout_ = nullptr;
    QHash<QString, QWidget*> filterControls_;
    QLabel* listTitle_ = nullptr;
    QLabel* listDescription_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    QLabel* selectionLabel_ = nullptr;
    QHBoxLayout* batchLayout_ = nullptr;
    QHash<QString, QPushButton*> batchButtons_;
    QStackedWidget* listStack_ = nullptr;
    ui::DataTable* table_ = nullptr;
    ui::TableRowsModel* model_ = nullptr;
    QLabel* emptyResult_ = nullptr;
    ui::DesktopPagination* pager_ = nullptr;
    ModuleActionSubmissions* submissions_ = nullptr;
    ModuleDetailActions* detailActions_ = nullptr;
};

}  // namespace xianyue::modules
