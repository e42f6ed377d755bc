#pragma once

#include "client/orders/order_batch_rules.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::customers {
struct CustomerRecord;
}
namespace xianyue::ui {
class DateInput;
class SelectInput;
}  // namespace xianyue::ui

namespace xianyue::orders::views {

class OrderBatchRowEditor;

// The references the batch form offers: tour products, their bookable departures (client form)
// and the employees ({id, name}).
struct OrderBatchInput {
    QJsonArray products;
    QJsonArray departures;
    QJsonArray employees;

    // The window payload: `originWindowLabel` and `references`.
    QJsonObject toJson() const;
    // Nothing when the payload carries no references.
    static std::optional<OrderBatchInput> fromJson(const QJsonObject& payload);
};

// Batch order creation: common data once, one row per customer (typed or imported from a
// spreadsheet and matched against the customer base), all rows sent in one request; the answer
// is shown per row, and failed rows can be retried alone with the keys they were first sent with.
class OrderBatchCreateDialog : public QWidget {
    Q_OBJECT

public:
    OrderBatchCreateDialog(core::WindowContext& context, OrderBatchInput input,
                           QWidget* parent = nullptr);
    ~OrderBatchCreateDialog() override;

    QList<batch::BatchRow> rows() const;
    batch::BatchCommon common() const;
    QList<batch::RowResult> results() const { return results_; }
    QString importSummary() const;

    // Reads a spreadsheet (its name decides the kind) and replaces the rows with its customers.
    QCoro::Task<void> importFile(QString fileName, QByteArray bytes);
    // "提交批量下单" (every row not yet created) or "仅重试失败行".
    QCoro::Task<void> submit(bool onlyFailed);

    // Parts for tests and the snapshot tool.
    QList<OrderBatchRowEditor*> rowEditors() const { return editors_; }
    ui::SelectInput* orderTypeInput() const { return orderType_; }
    ui::SelectInput* productInput() const { return product_; }
    ui::SelectInput* departureInput() const { return departure_; }
    ui::SelectInput* collectionInput() const { return collection_; }
    ui::SelectInput* paymentMethodInput() const { return paymentMethod_; }
    QPushButton* addRowButton() const { return addRow_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* submitButton() const { return submit_; }
    QPushButton* retryButton() const { return retry_; }
    bool isBusy() const { return busy_; }

Q_SIGNALS:
    // Rows were created: how many, and the created orders as order-list rows.
    void ordersCreated(int count, const QList<QJsonObject>& orderRows);
    void closeRequested();

private:
    void build();
    void reset();
    OrderBatchRowEditor* addRow(batch::BatchRow row);
    void removeRow(OrderBatchRowEditor* editor);
    void replaceRows(const QList<batch::BatchRow>& rows);
    void renumber();
    void refreshRowTotals();
    void onOrderTypeChanged();
    void onProductChanged();
    void onCollectionChanged();
    void chooseFile();
    void showResults();
    std::optional<QJsonObject> chosenProduct() const;
    std::optional<QJsonObject> chosenDeparture() const;
    void requestCoupons(OrderBatchRowEditor* editor, const QString& customerId);
    QCoro::Task<void> drainCouponQueue();
    void applyCoupons(const QString& customerId);
    QCoro::Task<QList<batch::Candidate>> lookupCandidates(QString field, QString value);
    void setBusy(bool busy);

    core::WindowContext& context_;
    OrderBatchInput input_;
    QList<OrderBatchRowEditor*> editors_;
    QList<batch::RowResult> results_;
    QHash<QString, QJsonArray> couponCache_;  // by customer id
    QStringList couponQueue_;
    bool couponLoading_ = false;
    QString summary_;
    bool busy_ = false;

    ui::SelectInput* orderType_ = nullptr;
    ui::SelectInput* product_ = nullptr;
    QLineEdit* productName_ = nullptr;
    ui::SelectInput* departure_ = nullptr;
    QLineEdit* destination_ = nullptr;
    ui::DateInput* departureDate_ = nullptr;
    ui::DateInput* orderDate_ = nullptr;
    ui::SelectInput* collection_ = nullptr;
    ui::SelectInput* paymentMethod_ = nullptr;
    ui::SelectInput* handler_ = nullptr;
    QWidget* productBox_ = nullptr;
    QWidget* productNameBox_ = nullptr;
    QWidget* departureBox_ = nullptr;
    QWidget* destinationBox_ = nullptr;
    QWidget* departureDateBox_ = nullptr;
    QLabel* summaryLabel_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* resultsBox_ = nullptr;
    QLabel* resultsText_ = nullptr;
    QPushButton* addRow_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* retry_ = nullptr;
};

}  // namespace xianyue::orders::views
