#pragma once

#include "client/finance/finance_rows.h"
#include "client/finance/voucher_upload.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class FormBuilder;
class UploadControl;
}  // namespace xianyue::ui

namespace xianyue::finance {

class FinanceGateway;

enum class BusinessAction {
    ReceivablePayment,
    PayableCreate,
    PayablePayment,
    RefundConfirm,
    InvoiceCreate,
    InvoiceIssue,
    InvoiceVoid,
};

QString actionModeName(BusinessAction action);
std::optional<BusinessAction> actionFromModeName(const QString& mode);
QString actionTitle(BusinessAction action);
QString actionSubmitText(BusinessAction action);
// The permission code the action needs, and the wording of its refusal.
QString actionPermission(BusinessAction action);

// The business action form: receivable payments, payables and their payments, refund
// confirmations, invoice applications, issue and void. It loads its choices when it opens, checks
// its fields in a fixed order, uploads the voucher and waits for its scan, then makes the
// business call. Idempotency keys are made when the form opens and kept across retries; one
// submission runs at a time.
class FinanceBusinessActionForm : public QWidget {
    Q_OBJECT

public:
    FinanceBusinessActionForm(core::WindowContext& context, BusinessAction action,
                              std::optional<FinanceRow> row, QWidget* parent = nullptr);
    ~FinanceBusinessActionForm() override;

    BusinessAction action() const { return m_action; }
    ui::FormBuilder* form() const { return m_form; }
    ui::UploadControl* upload() const { return m_upload; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString idempotencyKey() const { return m_idempotencyKey; }
    bool isSubmitting() const { return m_submitting; }
    // The payee label: "商品供应商" or "供应商".
    QString payeeLabel() const;

    QCoro::Task<void> submit();
    QCoro::Task<void> loadChoices();

Q_SIGNALS:
    void completed();
    void cancelled();
    void submittingChanged(bool submitting);

private:
    void buildFields();
    void onValueChanged(const QString& key);
    bool isPaymentMode() const;
    bool needsVoucher() const;
    bool goodsPayee() const;
    QString text(const QString& key) const;
    double amount(const QString& key) const;
    std::optional<QString> paymentCheck() const;
    QCoro::Task<void> loadPayeeAccounts(QString payeeId);
    QCoro::Task<void> run();
    void setSubmitting(bool submitting);

    core::WindowContext& m_context;
    std::unique_ptr<FinanceGateway> m_gateway;
    BusinessAction m_action;
    std::optional<FinanceRow> m_row;
    QString m_idempotencyKey;
    QList<QPair<QString, QString>> m_accounts;
    QList<QPair<QString, QString>> m_departures;
    QList<QPair<QString, QString>> m_payees;
    QList<QPair<QString, QString>> m_payeeAccounts;
    ui::FormBuilder* m_form = nullptr;
    ui::UploadControl* m_upload = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_submitting = false;
    bool m_rebuilding = false;
};

}  // namespace xianyue::finance
