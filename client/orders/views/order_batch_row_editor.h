#pragma once

#include "client/orders/order_batch_rules.h"

#include <QFrame>
#include <QList>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::customers {
class CustomerRemoteSelect;
struct CustomerRecord;
}  // namespace xianyue::customers
namespace xianyue::ui {
class NumberInput;
class SelectInput;
}  // namespace xianyue::ui

namespace xianyue::orders::views {

// One row of the batch: customer (existing through the picker, or new), phone, identity number,
// deposit and ticket numbers, coupon, packages, tourists (count and, opened, their details) and
// the row's status. It edits its own copy of the row and says when it changed.
class OrderBatchRowEditor : public QFrame {
    Q_OBJECT

public:
    OrderBatchRowEditor(core::WindowContext& context, batch::BatchRow row,
                        QWidget* parent = nullptr);

    const batch::BatchRow& row() const { return row_; }
    void setRow(batch::BatchRow row);
    // Row number shown ("第 n 行") and the common data the row's fields depend on.
    void setPosition(int number);
    void setCommonState(bool customOrder, const QString& collection);
    // Coupons offered for the row's customer ({code, name, discount}).
    void setCouponOptions(const QList<std::pair<QString, QString>>& options,
                          const QHash<QString, core::Fen>& discounts);
    void setTotalText(const QString& text);
    // A customer found by the import, shown by the picker without a search.
    void showCustomer(const customers::CustomerRecord& customer);

    QPushButton* touristsButton() const { return touristsToggle_; }
    QPushButton* removeButton() const { return remove_; }
    QWidget* touristDetails() const { return touristBox_; }

Q_SIGNALS:
    void changed();
    // An existing customer was chosen (its coupons are wanted).
    void customerChosen(const QString& customerId);
    void removeRequested();

private:
    void build();
    void syncEditors();
    void rebuildTourists();
    void onModeChanged();
    void onCustomerPicked(const QString& id, const std::optional<customers::CustomerRecord>& c);
    void onNameTyped();
    void touch();

    core::WindowContext& context_;
    batch::BatchRow row_;
    bool customOrder_ = false;
    QString collection_ = QStringLiteral("unpaid");
    QHash<QString, core::Fen> discounts_;
    bool syncing_ = false;

    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* total_ = nullptr;
    ui::SelectInput* mode_ = nullptr;
    customers::CustomerRemoteSelect* picker_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* identity_ = nullptr;
    ui::NumberInput* deposit_ = nullptr;
    QLineEdit* depositTicket_ = nullptr;
    QLineEdit* groupFeeTicket_ = nullptr;
    ui::SelectInput* coupon_ = nullptr;
    QList<QCheckBox*> packages_;
    QSpinBox* touristCount_ = nullptr;
    QPushButton* touristsToggle_ = nullptr;
    QPushButton* remove_ = nullptr;
    ui::NumberInput* customAmount_ = nullptr;
    ui::NumberInput* customSettlement_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QWidget* customerBox_ = nullptr;
    QWidget* nameBox_ = nullptr;
    QWidget* customAmountBox_ = nullptr;
    QWidget* customSettlementBox_ = nullptr;
    QWidget* couponBox_ = nullptr;
    QWidget* packagesBox_ = nullptr;
    QWidget* touristBox_ = nullptr;
    QVBoxLayout* touristRows_ = nullptr;
};

}  // namespace xianyue::orders::views
