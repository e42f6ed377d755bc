#pragma once

#include "client/customers/customer_list_query.h"
#include "client/customers/customer_record.h"
#include "client/customers/customer_store.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class ListPageFrame;
class PagedListController;
}  // namespace xianyue::ui
namespace xianyue::modules {
struct ActionDialogPayload;
struct ActionResult;
class ModuleActionSubmissions;
}  // namespace xianyue::modules

namespace xianyue::customers {

struct CustomerFormReferences;

// `CustomerListView`: the customer register ("客户列表"), or in premium mode the page "优品客户".
// Statistic cards, the status switch, nine filters, the server-paged table with selection across
// pages and pinned columns, and the register's actions: create (in the generic action window),
// import, export, delete, batch operations, quick follow-up and quick order. Rows come from the
// service one page at a time when the frame's controller asks; only the newest answer is shown.
class CustomerListView : public QWidget {
    Q_OBJECT

public:
    // `routeQuery` is the page address's query (the workbench's link narrows the list with it).
    CustomerListView(core::WindowContext& context, bool premiumOnly,
                     QHash<QString, QString> routeQuery = {}, QWidget* parent = nullptr);
    ~CustomerListView() override;

    bool premiumOnly() const { return premiumOnly_; }
    CustomerStatusFilter status() const { return status_; }
    // The query of the page on screen (or being loaded).
    CustomerListQuery currentQuery() const;
    const QList<CustomerRecord>& rows() const { return rows_; }
    const CustomerStatistics& statistics() const { return statistics_; }

    // What the user sees, for tests and the snapshot tool.
    ui::ListPageFrame* frame() const { return frame_; }
    QPushButton* button(const QString& text) const { return buttons_.value(text); }

    // Every filter and the status back to their defaults, page 1, no selection.
    void resetFilters();
    // The actions, as their buttons and row actions run them.
    void openCreateForm();
    void openImport();
    void exportCustomers();
    void openBatchOperations();
    void runRowAction(const QString& key, const CustomerRecord& customer);
    void openDetail(const CustomerRecord& customer);

Q_SIGNALS:
    // A page of rows (or the empty result) is on screen.
    void rowsShown();
    void statisticsShown();

private:
    // --- building
    void buildHeader();
    void buildStatusRow();
    void buildTable();
    void applyFilterChoices();
    void applyWorkbenchContext();
    void listenToOtherWindows();
    bool userMay(const QString& code) const;

    // --- loading and showing
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    QCoro::Task<void> loadStatistics();
    QCoro::Task<void> loadReferences();
    void showRows();
    void showStatistics();
    void refreshAll();
    void onRecordChanged(const QString& customerId);
    void updateSelectionText();

    // --- actions
    CustomerFormReferences formReferences() const;
    QCoro::Task<void> prepareAndOpenCreateForm();
    QCoro::Task<modules::ActionResult> createFromForm(modules::ActionDialogPayload dialog,
                                                      QJsonObject values);
    QCoro::Task<modules::ActionResult> handleWindowSubmission(modules::ActionDialogPayload dialog,
                                                              QJsonObject values);
    QCoro::Task<void> runExport();
    QCoro::Task<void> confirmAndDelete(CustomerRecord customer);
    QCoro::Task<void> prepareDetail(CustomerRecord customer);

    core::WindowContext& context_;
    CustomerStore& store_;
    bool premiumOnly_ = false;
    QHash<QString, QString> routeQuery_;
    CustomerStatusFilter status_ = CustomerStatusFilter::All;

    ui::ListPageFrame* frame_ = nullptr;
    ui::PagedListController* list_ = nullptr;
    QHash<QString, QPushButton*> buttons_;
    modules::ModuleActionSubmissions* submissions_ = nullptr;

    QList<CustomerRecord> rows_;
    CustomerStatistics statistics_;
    quint64 statisticsSequence_ = 0;
    bool exporting_ = false;
    bool deleting_ = false;
    bool creating_ = false;
};

// Registers the view for the customer routes (normal and premium) in the shell's page host.
void registerCustomerListView();

}  // namespace xianyue::customers
