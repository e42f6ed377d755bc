#pragma once

#include "client/customers/customer_record.h"
#include "client/ui/remote_select.h"

#include <QHash>
#include <QPointer>

#include <optional>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::customers {

// "name（phone）", or the name alone.
QString customerOptionLabel(const CustomerRecord& customer);

// The customer pickers other forms embed. They search through the customer lookup (the main
// window's relay in a dialog window), 20 a page with a pager in the list footer; only the newest
// answer is used. Chosen ids whose customers are not among the options are looked up by id, in
// groups of 20.
class CustomerPickerBase : public ui::RemoteSelect {
    Q_OBJECT

public:
    CustomerPickerBase(core::WindowContext& context, bool multiple, QWidget* parent);

    // A customer id left out of every search; changing it clears the search.
    void setExcludedId(const QString& customerId);
    QString excludedId() const { return excludedId_; }

    // The customer of a chosen id, when a search or lookup returned it.
    std::optional<CustomerRecord> customer(const QString& customerId) const;

    // Used by the search and lookup coroutines: remembers the records behind options.
    void remember(const QList<CustomerRecord>& customers);

private:
    void onSelectionChanged(const QList<ui::SelectOption>& selected);
    void onFailure(std::exception_ptr error, const QString& fallback);

    QPointer<core::WindowContext> context_;
    QString excludedId_;
    QHash<QString, CustomerRecord> known_;

Q_SIGNALS:
    // The chosen customers changed by the user (one at most for the single picker).
    void customersChosen(const QList<CustomerRecord>& customers);
};

// `CustomerRemoteSelect`: one customer id.
class CustomerRemoteSelect : public CustomerPickerBase {
    Q_OBJECT

public:
    explicit CustomerRemoteSelect(core::WindowContext& context, QWidget* parent = nullptr);

    void setValue(const QString& customerId) { setValues({customerId}); }

Q_SIGNALS:
    // The user chose a customer (or cleared the choice: empty id and no customer).
    void customerChosen(const QString& customerId, const std::optional<CustomerRecord>& customer);
};

// `CustomerRemoteMultiSelect`: several customer ids.
class CustomerRemoteMultiSelect : public CustomerPickerBase {
    Q_OBJECT

public:
    explicit CustomerRemoteMultiSelect(core::WindowContext& context, QWidget* parent = nullptr);
};

}  // namespace xianyue::customers
