/*
 * Builds the quick follow-up form for one customer and posts it through the CustomerStore. The
 * constructor lays out a two-column FormBuilder with method, result and content, then a date and
 * time row and the cancel and save buttons. A save click goes to submit, which builds the body
 * with requestBody and starts the save coroutine. save holds busy_ and disables the save button
 * while the store request runs, then emits saved. openCustomerFollowUp checks the permission,
 * wraps the form in an in-window dialog, and closes that dialog on saved or closeRequested.
 */
#include "client/customers/customer_follow_up_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_permissions.h"
#include "client/customers/customer_store.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/ui/form_builder.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/inputs.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// Each option uses the same text as both its label and its value, so the chosen text itself is
// what requestBody reads back.
QList<ui::SelectOption> plainOptions(const QStringList& texts) {
    QList<ui::SelectOption> options;
    for (const QString& text : texts)
        options.append({text, text});
    return options;
}

// The select starts on the first text, so `texts` must hold at least one entry.
ui::FormFieldDescription selectField(QString key, QString label, QStringList texts) {
    ui::FormFieldDescription field;
    field.key = std::move(key);
    field.label = std::move(label);
    field.type = ui::FieldType::Select;
    field.value = texts.first();
    field.options = plainOptions(texts);
    return field;
}

}  // namespace

QString CustomerFollowUpForm::titleFor(const CustomerRecord& customer) {
    return customer.customerName + u" · 快速跟进"_s;
}

CustomerFollowUpForm::CustomerFollowUpForm(core::WindowContext& context, CustomerRecord customer,
                                           QWidget* parent)
    : QWidget(parent), context_(context), customer_(std::move(customer)) {
    setObjectName(u"customerFollowUpForm"_s);
    setAccessibleName(titleFor(customer_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 20);
    layout->setSpacing(ui::theme::spacing * 2);

    form_ = new ui::FormBuilder(this);
    form_->setColumns(2);
    ui::FormFieldDescription content;
    content.key = u"content"_s;
    content.label = u"跟进内容"_s;
    content.type = ui::FieldType::Textarea;
    content.placeholder = u"请输入本次沟通内容、客户意向和后续安排"_s;
    // The content starts as the customer's next action, so an untouched form can still be saved
    // when that action is not blank.
    content.value = customer_.nextAction;
    content.rows = 4;
    // requestBody sends "method" as the type and puts "result" in front of the content.
    form_->setFields(
        {selectField(u"method"_s, u"跟进方式"_s, {u"电话"_s, u"微信"_s, u"面谈"_s, u"短信"_s}),
         selectField(u"result"_s, u"处理结果"_s,
                     {u"继续跟进"_s, u"已成交意向"_s, u"暂缓"_s, u"无效"_s}),
         content});
    layout->addWidget(form_);

    auto* nextLabel = new QLabel(u"下次跟进"_s, this);
    layout->addWidget(nextLabel);
    auto* nextRow = new QHBoxLayout;
    nextDate_ = new ui::DateInput(this);
    nextDate_->setPlaceholderText(u"选择下次跟进时间"_s);
    nextDate_->setAccessibleName(u"下次跟进"_s);
    nextTime_ = new ui::TimeInput(this);
    nextTime_->setAccessibleName(u"下次跟进时间"_s);
    nextLabel->setBuddy(nextDate_);
    nextRow->addWidget(nextDate_, 2);
    nextRow->addWidget(nextTime_, 1);
    layout->addLayout(nextRow);
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    cancel_ = new QPushButton(u"取消"_s, this);
    cancel_->setAccessibleName(u"取消"_s);
    save_ = new QPushButton(u"保存跟进"_s, this);
    save_->setAccessibleName(u"保存跟进"_s);
    save_->setProperty("variant", u"primary"_s);
    footer->addWidget(cancel_);
    footer->addWidget(save_);
    layout->addLayout(footer);

    // Cancel closes nothing by itself; openCustomerFollowUp connects closeRequested to the
    // dialog's reject.
    connect(cancel_, &QPushButton::clicked, this, &CustomerFollowUpForm::closeRequested);
    connect(save_, &QPushButton::clicked, this, &CustomerFollowUpForm::submit);
}

// A time without a date is dropped. With a day D and no time, the result is "D 00:00:00". With
// time "14:30", it is "D 14:30:00".
QString CustomerFollowUpForm::nextFollowDate() const {
    const QString day = nextDate_->value();
    if (day.isEmpty())
        return {};
    const QString time = nextTime_->value().isEmpty() ? u"00:00"_s : nextTime_->value();
    return day + u' ' + time + u":00"_s;
}

// The content is trimmed first, so whitespace-only content gives an empty object, which submit
// reports as missing content. For example, result "暂缓" and content "再联系" give "暂缓：再联系".
QJsonObject CustomerFollowUpForm::requestBody() const {
    const QString content = form_->value(u"content"_s).toString().trimmed();
    if (content.isEmpty())
        return {};
    QJsonObject body{{u"content"_s, form_->value(u"result"_s).toString() + u"："_s + content},
                     {u"type"_s, form_->value(u"method"_s).toString()}};
    const QString next = nextFollowDate();
    if (!next.isEmpty())
        body.insert(u"next_follow_date"_s, next);
    return body;
}

// busy_ ignores clicks while a save is in flight; save also disables the button.
void CustomerFollowUpForm::submit() {
    if (busy_)
        return;
    const QJsonObject body = requestBody();
    if (body.isEmpty()) {
        ui::toastWarning(this, u"请输入跟进内容"_s);
        return;
    }
    // The returned task is not awaited; the coroutine runs on and reports through toasts and the
    // saved signal.
    save(body);
}

QCoro::Task<void> CustomerFollowUpForm::save(QJsonObject body) {
    // self shows whether the form was destroyed during the await. The window and the customer name
    // are captured so the success toast can still be shown after the dialog closes over the form.
    const QPointer<CustomerFollowUpForm> self(this);
    const QPointer<QWidget> anchor(window());
    const QString name = customer_.customerName;
    busy_ = true;
    save_->setEnabled(false);
    CustomerStore& store = context_.store<CustomerStore>();
    const QString customerId = customer_.customerId;
    QJsonObject followUp;
    try {
        auto awaited = co_await store.followUp(customerId, body);
        followUp = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        // Once the form is gone, no member may be touched, so the coroutine returns without
        // resetting busy_ or the button.
        if (!self)
            co_return;
        busy_ = false;
        save_->setEnabled(true);
        // A service message that is blank after trimming falls back to the generic failure text.
        ui::toastError(
            this, error.message().trimmed().isEmpty() ? u"跟进记录保存失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    busy_ = false;
    save_->setEnabled(true);
    // The opener's handler for saved accepts the dialog, so the toast that follows uses the
    // captured anchor and name rather than members.
    Q_EMIT saved(followUp);
    if (anchor)
        ui::toastSuccess(anchor, name + u" 的跟进记录已保存"_s);
}

CustomerFollowUpForm* openCustomerFollowUp(core::WindowContext& context, QWidget* anchor,
                                           const CustomerRecord& customer,
                                           std::function<void()> onSaved) {
    // Without the follow-up permission, nothing is built and nullptr is returned.
    if (!modules::sessionPermissionCheck(context)(permission::kFollowUp)) {
        ui::toastWarning(anchor, u"当前账号暂无跟进客户权限"_s);
        return nullptr;
    }
    // The form is created without a parent and handed to openWith with a width of 620.
    auto* form = new CustomerFollowUpForm(context, customer);
    auto* dialog =
        ui::InWindowDialog::openWith(anchor, CustomerFollowUpForm::titleFor(customer), form, 620);
    QObject::connect(form, &CustomerFollowUpForm::closeRequested, dialog,
                     &ui::ModalOverlay::reject);
    // The handler's context is the dialog, so it stops once the dialog is destroyed. onSaved may
    // be empty, and the list view passes none.
    QObject::connect(form, &CustomerFollowUpForm::saved, dialog,
                     [dialog, onSaved = std::move(onSaved)] {
                         dialog->accept();
                         if (onSaved)
                             onSaved();
                     });
    return form;
}

}  // namespace xianyue::customers
