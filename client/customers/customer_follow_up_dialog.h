#pragma once

#include "client/customers/customer_record.h"

#include <QJsonObject>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class DateInput;
class FormBuilder;
class TimeInput;
}  // namespace xianyue::ui

namespace xianyue::customers {

// The quick follow-up of the customer list ("{name} · 快速跟进"): method, result, content
// (prefilled with the customer's next action) and the next follow-up time.
class CustomerFollowUpForm : public QWidget {
    Q_OBJECT

public:
    CustomerFollowUpForm(core::WindowContext& context, CustomerRecord customer,
                         QWidget* parent = nullptr);

    static QString titleFor(const CustomerRecord& customer);

    ui::FormBuilder* form() const { return form_; }
    ui::DateInput* nextDateInput() const { return nextDate_; }
    ui::TimeInput* nextTimeInput() const { return nextTime_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    // "YYYY-MM-DD HH:mm:ss" from the date and time chosen (00:00 without a time), or empty.
    QString nextFollowDate() const;
    // The body of POST customers/{id}/follow-ups: content = result + "：" + content, type = the
    // method, next_follow_date when chosen. Empty content gives an empty object.
    QJsonObject requestBody() const;

    void submit();

Q_SIGNALS:
    void saved(const QJsonObject& followUp);
    void closeRequested();

private:
    QCoro::Task<void> save(QJsonObject body);

    core::WindowContext& context_;
    CustomerRecord customer_;
    bool busy_ = false;
    ui::FormBuilder* form_ = nullptr;
    ui::DateInput* nextDate_ = nullptr;
    ui::TimeInput* nextTime_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Checks customer.follow_up ("当前账号暂无跟进客户权限" without it) and opens the form over the
// window of `anchor`; `onSaved` runs after a saved follow-up.
CustomerFollowUpForm* openCustomerFollowUp(core::WindowContext& context, QWidget* anchor,
                                           const CustomerRecord& customer,
                                           std::function<void()> onSaved);

}  // namespace xianyue::customers
