#pragma once

#include "client/customers/customer_csv_import.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class SelectInput;
}

namespace xianyue::customers {

// "导入客户": the owner and store every imported customer gets, and the CSV file. The rows are
// read here (encoding, size and row bounds, header matching, local skips) and sent together.
class CustomerImportForm : public QWidget {
    Q_OBJECT

public:
    // Gives the path of the chosen file, or empty when the user cancelled.
    using FileChooser = std::function<QString(QWidget* parent)>;

    explicit CustomerImportForm(core::WindowContext& context, QWidget* parent = nullptr);

    // Tests and scripted runs replace the file dialog.
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    ui::SelectInput* ownerInput() const { return owner_; }
    ui::SelectInput* storeInput() const { return store_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool isBusy() const { return busy_; }

    // Checks the owner and store, asks for the file and imports it.
    void chooseAndImport();
    void refreshOptions();

Q_SIGNALS:
    // The service took the rows (whatever it imported): the list refreshes and the form closes.
    void imported();
    void closeRequested();

private:
    QCoro::Task<void> importFile(QString path, QString ownerId, ImportTarget target);

    core::WindowContext& context_;
    FileChooser chooser_;
    bool busy_ = false;
    ui::SelectInput* owner_ = nullptr;
    ui::SelectInput* store_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Checks customer.import ("当前账号暂无导入客户权限") and opens the form over the window of
// `anchor`; `onImported` runs after an import reached the service.
CustomerImportForm* openCustomerImport(core::WindowContext& context, QWidget* anchor,
                                       std::function<void()> onImported);

}  // namespace xianyue::customers
