#pragma once

#include "client/orders/refund/refund_rules.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

namespace xianyue::ui {
class DateInput;
class NumberInput;
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::orders::refund {

// The refund request form: the order's summary with what may be refunded, the scope (tourists,
// add-on packages or the whole order), the amounts capped by the eligibility, the method, date
// and reason. It checks what the user entered and hands a submission over; whoever hosts it
// sends it and reports back with finishSubmission().
class OrderRefundDialog : public QWidget {
    Q_OBJECT

public:
    // `today` is the default refund date; `mayRefundToBalance` offers "退到余额".
    OrderRefundDialog(const RefundPayload& payload, const QString& today, bool mayRefundToBalance,
                      QWidget* parent = nullptr);

    RefundScope scope() const { return m_entry.scope; }
    // The scopes offered, in order.
    QList<RefundScope> offeredScopes() const;
    void setScope(RefundScope scope);
    // Selects or clears a tourist or package of the current scope by id.
    void setItemSelected(const QString& id, bool selected);
    void setItemAmount(const QString& id, core::Fen amount);
    const RefundEntry& entry() const { return m_entry; }
    core::Fen total() const;
    // The key of this opening: every retry of the same submission carries it.
    const QString& idempotencyKey() const { return m_key; }

    QCheckBox* itemCheck(const QString& id) const { return m_checks.value(id); }
    ui::NumberInput* itemAmountInput(const QString& id) const { return m_amounts.value(id); }
    QLabel* itemCapLabel(const QString& id) const { return m_capLabels.value(id); }
    QRadioButton* scopeButton(RefundScope scope) const;
    QLabel* summaryLabel(int index) const { return m_summary.value(index); }
    QLabel* noticeLabel() const { return m_notice; }
    ui::SelectInput* methodInput() const { return m_method; }
    ui::DateInput* dateInput() const { return m_date; }
    ui::TextArea* reasonInput() const { return m_reason; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Locks or unlocks both buttons while the host sends the submission.
    void setSubmitting(bool submitting);

Q_SIGNALS:
    void submitted(const QJsonObject& submission);
    // A check refused what the user entered; the host shows it.
    void refused(const QString& message);
    void cancelled();

private:
    void buildScopes(QVBoxLayout* layout);
    QWidget* buildItemList(RefundScope scope);
    QWidget* buildWholeOrder();
    void onSubmit();
    void showAmounts();
    void refreshSummary();
    QList<RefundScope> scopesWithEligibleItems() const;
    core::Fen ownAmount(RefundScope scope, const QString& id) const;

    RefundPayload m_payload;
    RefundEligibility m_eligibility;
    RefundEntry m_entry;
    QString m_key;
    QString m_keyToken;
    bool m_updating = false;

    QList<QLabel*> m_summary;
    QLabel* m_notice = nullptr;
    QButtonGroup* m_scopeGroup = nullptr;
    QHash<int, QRadioButton*> m_scopeButtons;
    QStackedWidget* m_pages = nullptr;
    QHash<int, int> m_pageOfScope;
    QHash<QString, QCheckBox*> m_checks;
    QHash<QString, ui::NumberInput*> m_amounts;
    QHash<QString, QLabel*> m_capLabels;
    QHash<QString, RefundScope> m_scopeOfItem;
    ui::SelectInput* m_method = nullptr;
    ui::DateInput* m_date = nullptr;
    ui::TextArea* m_reason = nullptr;
    QLabel* m_reasonCount = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace xianyue::orders::refund
