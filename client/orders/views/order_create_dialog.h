#pragma once

#include "client/orders/order_form_rules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::customers {
class CustomerRemoteSelect;
}
namespace xianyue::ui {
class DateInput;
class NumberInput;
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::orders::views {

// What the form is opened with: the references the main window prepared, and the customer or
// order it starts from (an order means edit mode).
struct OrderCreateInput {
    QJsonArray stores;            // {value, label}
    QJsonArray products;          // product records
    QJsonArray departures;        // bookable departures (client form)
    QJsonArray employees;         // {id, name}
    QJsonArray paymentChannels;   // channel records
    QJsonObject initialCustomer;  // {id, name, phone}
    std::optional<QJsonObject> initialRecord;
    QString currentStoreId;
    QString defaultOrderDate;
    QString activityId;
    QString activityName;
    bool mayCollectOnline = false;

    QJsonObject toJson() const;
    static OrderCreateInput fromJson(const QJsonObject& json);
};

class OrderTouristsSection;
class OrderCreatePaymentSection;

// The order form: customer, route and departure, tourists with their prices, coupon, packages,
// vehicle, handler and the first collection. It checks its fields in a fixed order and hands the
// finished order record to `submitter` (the order store in the main window, the main window over
// the relay elsewhere). Its idempotency key is made when it opens and kept across retries.
class OrderCreateDialog : public QWidget {
    Q_OBJECT

public:
    OrderCreateDialog(core::WindowContext& context, OrderCreateInput input,
                      QWidget* parent = nullptr);
    ~OrderCreateDialog() override;

    bool isEditMode() const { return input_.initialRecord.has_value(); }
    QString idempotencyKey() const { return idempotencyKey_; }

    // The record as it would be sent, or the first check that fails.
    std::optional<QString> check() const;
    QJsonObject buildRecord() const;
    OrderAmounts amounts() const;

    // Parts for tests and the snapshot tool.
    OrderTouristsSection* tourists() const { return tourists_; }
    OrderCreatePaymentSection* payment() const { return payment_; }
    QWidget* field(const QString& key) const;
    QPushButton* submitButton() const { return submit_; }

    // Presses "提交"/"保存".
    void submit();

Q_SIGNALS:
    // The order was saved; the text is the success message.
    void saved(const QString& message);
    void cancelled();

private:
    void buildForm();
    void resetForNewOrder();
    void restoreRecord(const QJsonObject& record);
    void reflowFields();
    void onCustomerModeChanged();
    void onCustomerChosen(const QString& id, const QString& name, const QString& phone,
                          const QString& idCard);
    void onNewCustomerEdited();
    void onOrderTypeChanged();
    void onProductChanged();
    void onDepartureChanged();
    void refreshPriceOptions();
    void refreshAmounts();
    void setCouponOptions(const QList<CouponOption>& coupons);
    bool customOrder() const;
    std::optional<QJsonObject> chosenProduct() const;
    QCoro::Task<void> loadRelatives(QString customerId, PersonKeys customer);
    QCoro::Task<void> loadCoupons(QString customerId);
    QCoro::Task<void> loadBalance(QString customerId);
    QCoro::Task<void> runSubmit(QJsonObject record);

    core::WindowContext& context_;
    OrderCreateInput input_;
    QString idempotencyKey_;
    QString customerId_;
    QString customerLabel_;
    QString customerIdCard_;
    QList<FormPriceOption> options_;
    QList<CouponOption> coupons_;
    int packageQuantities_[3] = {0, 0, 0};
    bool restoring_ = false;
    bool submitting_ = false;
    quint64 relativesSequence_ = 0;
    quint64 balanceSequence_ = 0;

    ui::SelectInput* customerMode_ = nullptr;
    QLineEdit* contactPhone_ = nullptr;
    customers::CustomerRemoteSelect* customerPicker_ = nullptr;
    QLineEdit* customerNameInput_ = nullptr;
    ui::SelectInput* store_ = nullptr;
    QLineEdit* idCard_ = nullptr;
    ui::SelectInput* orderType_ = nullptr;
    ui::SelectInput* product_ = nullptr;
    QLineEdit* productName_ = nullptr;
    ui::SelectInput* departure_ = nullptr;
    QLineEdit* destination_ = nullptr;
    ui::DateInput* departureDate_ = nullptr;
    QLabel* productOwner_ = nullptr;
    OrderTouristsSection* tourists_ = nullptr;
    ui::SelectInput* coupon_ = nullptr;
    ui::NumberInput* customSettlement_ = nullptr;
    QLabel* quantity_ = nullptr;
    ui::DateInput* orderDate_ = nullptr;
    QList<QLabel*> packageCounts_;
    QWidget* packagesBox_ = nullptr;
    QCheckBox* needVehicle_ = nullptr;
    ui::NumberInput* vehicleFee_ = nullptr;
    ui::SelectInput* handler_ = nullptr;
    OrderCreatePaymentSection* payment_ = nullptr;
    ui::TextArea* remark_ = nullptr;
    QLabel* footerTotal_ = nullptr;
    QPushButton* submit_ = nullptr;
    QHash<QString, QWidget*> fieldBoxes_;
    QGridLayout* fieldGrid_ = nullptr;
    QList<std::pair<QWidget*, bool>> fieldOrder_;  // field box, takes a whole row
};

}  // namespace xianyue::orders::views
