#pragma once

#include "client/modules/list_configuration.h"
#include "client/modules/module_definition.h"
#include "client/modules/page/order_list_filters.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}  // namespace xianyue::core

namespace xianyue::orders {
class OrderStore;
namespace refund {
class OrderRefundSubmissions;
}
}  // namespace xianyue::orders

namespace xianyue::ui {
class DataTable;
class DesktopPagination;
class ListPageFrame;
class PagedListController;
class StatCard;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::modules {

struct ActionDialogPayload;
struct ActionResult;
struct RecordLookup;
class ModuleActionSubmissions;
class ModuleDetailActions;

// The generic module page: the travel-order list, on the kit's list page frame. Header and
// toolbar, statistic cards, tabs, filters, the paged table with selection, batch and row
// actions, the action and detail dialogs (in their own windows when the host allows) and
// exports. Rows are paged, filtered and counted by the service; the page asks the order store
// for one page at a time when the frame's controller asks for it.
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
    ui::ListPageFrame* frame() const { return frame_; }
    ui::DataTable* table() const;
    ui::DesktopPagination* pagination() const;
    ui::ValueTabs* tabBar() const { return tabs_; }
    QWidget* filterControl(const QString& key) const;
    QList<ui::StatCard*> statisticCards() const;
    QLabel* emptyResultLabel() const;
    QLabel* selectionLabel() const;
    QPushButton* toolbarButton(const QString& label) const;
    QPushButton* batchButton(const QString& label) const;
    const QStringList& selectedIds() const;
    OrderFilterValues filterValues() const;
    int currentPage() const;
    int pageSize() const;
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
    void buildToolbarRow();
    void buildTableSignals();
    void applyTabConfiguration();
    void listenToOtherWindows();

    // --- state changes
    void onTabChosen(const QString& tab);
    void onFilterChanged(const QString& key, const QString& value);
    void onRangeChanged(const QString& key, const QString& start, const QString& end);
    void onSelectionChanged();

    // --- loading and showing
    orders::OrderListQuery currentQuery() const;
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> loadStoreOptions();
    QCoro::Task<void> loadNameOptions();
    QCoro::Task<void> loadDepartureOptions(QString productName);
    void showRows();
    void showStatistics();
    void setSelectOptions(const QString& key, const QList<Option>& options,
                          const QString& placeholder, bool enabled);

    // --- actions
    bool userMay(const ModuleAction& action) const;
    QList<ModuleAction> permitted(const QList<ModuleAction>& actions) const;
    RecordLookup recordLookup();
    void openDetail(const QJsonObject& record, const QString& actionLabel);
    void openPaymentForm(const QJsonObject& record);
    QCoro::Task<void> confirmAndDelete(QJsonObject record);
    QCoro::Task<ActionResult> registerPayment(ActionDialogPayload dialog, QJsonObject values);
    QCoro::Task<ActionResult> handleWindowSubmission(ActionDialogPayload dialog,
                                                     QJsonObject values);
    QCoro::Task<void> onDetailWindowAction(QString recordId, QString label);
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
    // The date ranges with both ends set: only a change into or out of that state filters.
    QSet<QString> activeRanges_;
    QHash<QString, QJsonObject> selectedRecords_;
    QJsonObject selectedRecord_;
    QHash<QString, QString> productIdsByName_;
    quint64 departureRequest_ = 0;

    // widgets
    ui::ListPageFrame* frame_ = nullptr;
    ui::PagedListController* list_ = nullptr;
    ui::ValueTabs* tabs_ = nullptr;
    QHash<QString, QPushButton*> toolbarButtons_;
    QHash<QString, QPushButton*> batchButtons_;
    ModuleActionSubmissions* submissions_ = nullptr;
    ModuleDetailActions* detailActions_ = nullptr;
    orders::refund::OrderRefundSubmissions* refunds_ = nullptr;
};

}  // namespace xianyue::modules
