#pragma once

#include "client/customers/customer_batch.h"
#include "client/customers/customer_record.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class MultiSelectInput;
class SelectInput;
}  // namespace xianyue::ui

namespace xianyue::customers {

// `CustomerBatchOperationDialog` ("批量操作"): runs one of the four batch operations on the
// selected customers. Each operation is disabled without its permission; the confirm button is
// enabled once an operation is chosen (with at least one owner for an assignment and a target
// store for a store change). Counts the service reports are kept within the selection; the pool
// move runs at most five requests at a time.
class CustomerBatchOperationDialog : public QWidget {
    Q_OBJECT

public:
    CustomerBatchOperationDialog(core::WindowContext& context, QStringList selectedIds,
                                 QWidget* parent = nullptr);

    // The distinct selected ids.
    const QStringList& customerIds() const { return ids_; }
    BatchOperation operation() const { return operation_; }
    void chooseOperation(BatchOperation operation);
    bool isRunning() const { return running_; }

    QRadioButton* operationButton(BatchOperation operation) const;
    QLabel* descriptionLabel() const { return description_; }
    ui::MultiSelectInput* ownerInput() const { return owners_; }
    ui::SelectInput* assignStoreInput() const { return assignStore_; }
    ui::SelectInput* targetStoreInput() const { return targetStore_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Checks the guards and runs the chosen operation (what the confirm button does).
    void confirm();

    // The owner options: the store's owners plus the current user when missing, unique by id.
    void refreshOwnerOptions();

Q_SIGNALS:
    // At least one customer was changed: the opener closes the dialog and clears its selection.
    void completed();
    void closeRequested();

private:
    QCoro::Task<void> run();
    QCoro::Task<int> runOperation();
    void refresh();
    void refreshStoreOptions();
    bool allows(BatchOperation operation) const;

    core::WindowContext& context_;
    QStringList ids_;
    BatchOperation operation_ = BatchOperation::None;
    bool running_ = false;

    QButtonGroup* group_ = nullptr;
    QList<QPair<BatchOperation, QRadioButton*>> buttons_;
    QLabel* description_ = nullptr;
    QStackedWidget* fields_ = nullptr;
    QWidget* assignBox_ = nullptr;
    QWidget* storeBox_ = nullptr;
    ui::MultiSelectInput* owners_ = nullptr;
    ui::SelectInput* assignStore_ = nullptr;
    ui::SelectInput* targetStore_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the dialog over the window of `anchor`; with nothing selected it warns "请先选择客户"
// and opens nothing. `onCompleted` runs after a batch changed at least one customer.
CustomerBatchOperationDialog* openCustomerBatchOperationDialog(core::WindowContext& context,
                                                               QWidget* anchor,
                                                               const QStringList& selectedIds,
                                                               std::function<void()> onCompleted);

}  // namespace xianyue::customers
