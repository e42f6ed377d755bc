// Renders the customer register's dialogs, logged in to a local service with demo data, so they
// can be looked at without a display (not a test):
//   QT_QPA_PLATFORM=offscreen customer_dialog_snapshots <folder>
// The customer list pages (both modes) are rendered too.
#include "client/customers/customer_batch_dialog.h"
#include "client/customers/customer_create.h"
#include "client/customers/customer_follow_up_dialog.h"
#include "client/customers/customer_import_dialog.h"
#include "client/customers/customer_install.h"
#include "client/customers/customer_list_view.h"
#include "client/customers/customer_pickers.h"
#include "client/customers/customer_store.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/form_builder.h"
#include "client/ui/style.h"
#include "customer_windows.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;

namespace {

// Waits 200 ms so queued layout, painting and network replies can run, then renders the widget off
// screen and saves it as <name>.png in the folder. Returns whether the save succeeded.
bool save(QWidget& widget, const QDir& folder, const QString& name) {
    QTest::qWait(200);
    return widget.grab().save(folder.filePath(name + u".png"_s));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    // The output folder is the first argument if one is given, otherwise the current directory. It
    // is created if missing, and an existing folder is fine.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    QDir().mkpath(folder.path());
    installCustomers();

    // Starts a local service and logs in. The program exits with 1 if the service does not start
    // or the login fails, so no snapshot is taken against a half-ready backend.
    testing::RunningService service;
    if (!service.started())
        return 1;
    CustomerWindows windows(service.apiBase());
    if (!windows.login(u"admin"_s))
        return 1;
    core::WindowContext& main = windows.main();
    CustomerStore& store = main.store<CustomerStore>();
    // Owners and reference lists are loaded first because the dialogs and the create form take
    // their choices from the store. The query asks for page 1 with 3 rows, and the program exits
    // with 1 if no customer comes back.
    testing::finish(store.loadOwners());
    testing::finish(store.loadReferences());
    const auto page = testing::finish(store.queryCustomers({{u"page"_s, 1}, {u"per_page"_s, 3}}));
    if (!page.value || page.value->rows.isEmpty())
        return 1;

    QWidget host;
    host.resize(1100, 760);
    host.setAttribute(Qt::WA_StyledBackground, true);
    host.show();

    // Collects the ids of up to three returned customers. The batch dialog and the picker below
    // both use them.
    QStringList ids;
    for (const CustomerRecord& customer : page.value->rows)
        ids.append(customer.customerId);
    CustomerBatchOperationDialog* batch = openCustomerBatchOperationDialog(main, &host, ids, {});
    // One snapshot is taken per operation of the same batch dialog, switching its operation
    // between grabs.
    batch->chooseOperation(BatchOperation::Assign);
    save(host, folder, u"customer-batch-assign"_s);
    batch->chooseOperation(BatchOperation::Store);
    save(host, folder, u"customer-batch-store"_s);
    // Emitting closeRequested asks the dialog to close. The 100 ms wait lets the queued events run
    // before the next dialog opens in the same host.
    Q_EMIT batch->closeRequested();
    QTest::qWait(100);

    CustomerFollowUpForm* followUp =
        openCustomerFollowUp(main, &host, page.value->rows.first(), {});
    save(host, folder, u"customer-follow-up"_s);
    Q_EMIT followUp->closeRequested();
    QTest::qWait(100);

    CustomerImportForm* import = openCustomerImport(main, &host, {});
    save(host, folder, u"customer-import"_s);
    Q_EMIT import->closeRequested();
    QTest::qWait(100);

    // Builds the create form's choices from what the store has already loaded, then shows the form
    // as a window of its own rather than inside host.
    CustomerFormReferences references;
    references.stores = store.stores();
    references.customerTypes = store.customerTypes();
    references.categories = store.categories();
    references.tags = store.tags();
    references.owners = store.owners();
    modules::ModuleActionDialog create(customerCreatePayload(references),
                                       modules::DialogPresentation::InWindow, nullptr, &main);
    create.resize(840, 780);
    create.show();
    // Fills the id card field before the grab so the snapshot shows the form with a value entered.
    // The cast assumes the "id_card" editor is a QLineEdit.
    auto* idCard = qobject_cast<QLineEdit*>(create.form()->editor(u"id_card"_s));
    idCard->setText(u"11010519491231002X"_s);
    save(create, folder, u"customer-create-window"_s);

    QWidget pickerHost;
    pickerHost.resize(420, 420);
    auto* picker = new CustomerRemoteMultiSelect(main, &pickerHost);
    picker->setGeometry(16, 16, 388, 36);
    pickerHost.show();
    // ids.value returns an empty string for a missing index, so fewer than two customers still
    // gives two entries. The waits allow time for the selected values to resolve and for the popup
    // to fill.
    picker->setValues({ids.value(0), ids.value(1)});
    QTest::qWait(500);
    picker->openPopup();
    QTest::qWait(800);
    save(pickerHost, folder, u"customer-picker"_s);
    // The popup is grabbed on its own and saved as a separate image next to the picker's snapshot.
    picker->popup()->grab().save(folder.filePath(u"customer-picker-popup.png"_s));
    // Renders the list page twice, once in the standard mode and once in the premium mode. For
    // each, it waits up to 20 s for rowsShown and then saves even if that wait timed out.
    for (const bool premium : {false, true}) {
        CustomerListView list(main, premium);
        list.resize(1180, 824);
        list.show();
        QSignalSpy shown(&list, &CustomerListView::rowsShown);
        shown.wait(20000);
        QTest::qWait(600);  // statistics and filter choices
        save(list, folder, premium ? u"customer-list-premium"_s : u"customer-list"_s);
    }
    std::printf("snapshots written to %s\n", qPrintable(folder.path()));
    return 0;
}
