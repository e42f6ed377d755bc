/*
 * Registers a new income or expense ledger record. The constructor builds the fields once, before
 * any stores are known, and then starts loadStores. When the store list arrives, buildFields
 * rebuilds the form, adding a required store select only when there is more than one store. submit
 * validates the input and sends a draft carrying an idempotency key that is made once per form. On
 * success it either just confirms in the main window or, in another window, announces the created
 * row before emitting completed.
 */
#include "client/finance/views/finance_record_create.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/ids.h"
#include "client/core/common/money.h"
#include "client/core/window/window_context.h"
#include "client/finance/finance_gateway.h"
#include "client/ui/form_builder.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/modal_overlay.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance {

FinanceRecordCreateForm::FinanceRecordCreateForm(core::WindowContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_gateway(makeFinanceGateway(context)),
      m_idempotencyKey(core::makeIdempotencyKey(u"desktop-financial-record:")) {
    setObjectName(u"FinanceRecordCreateForm"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    m_form = new ui::FormBuilder(this);
    layout->addWidget(m_form);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    m_submit = new QPushButton(u"登记收支"_s, this);
    m_submit->setAccessibleName(u"登记收支"_s);
    m_submit->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &FinanceRecordCreateForm::cancelled);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    buildFields();
    loadStores();
}

FinanceRecordCreateForm::~FinanceRecordCreateForm() = default;

// The form is rebuilt after the stores load, so values typed meanwhile are read first and reused.
// For example, an amount of 50 entered before the store list arrived is still 50 after the
// rebuild. On the first build the form is empty and the fallbacks apply.
void FinanceRecordCreateForm::buildFields() {
    using ui::FieldType;
    const QVariantMap previous = m_form->values();
    const auto initial = [&previous](const QString& key, const QVariant& fallback) {
        return previous.contains(key) ? previous.value(key) : fallback;
    };
    QList<ui::FormFieldDescription> fields;
    ui::FormFieldDescription type{u"type"_s, u"收支类型"_s, FieldType::Select};
    type.options = {{u"收入"_s, u"income"_s}, {u"支出"_s, u"expense"_s}};
    type.required = true;
    type.value = initial(u"type"_s, u"income"_s);
    fields.append(type);
    // With one store or none there is no store field, and submit sends an empty store id.
    if (m_stores.size() > 1) {
        ui::FormFieldDescription store{u"storeID"_s, u"所属门店"_s, FieldType::Select,
                                       u"请选择门店"_s};
        for (const auto& [id, name] : m_stores)
            store.options.append({name.isEmpty() ? id : name, id});
        store.required = true;
        store.value = initial(u"storeID"_s, QString());
        fields.append(store);
    }
    ui::FormFieldDescription category{u"category"_s, u"财务分类"_s, FieldType::Text,
                                      u"例如：订单收款、地接费用"_s};
    category.required = true;
    category.value = initial(u"category"_s, QString());
    fields.append(category);
    ui::FormFieldDescription amount{u"amount"_s, u"金额"_s, FieldType::Number};
    amount.min = 0.01;
    amount.max = 1e11;
    amount.precision = 2;
    amount.step = 0.01;
    amount.required = true;
    amount.value = initial(u"amount"_s, 0.0);
    fields.append(amount);
    // Today in Shanghai, as the business action form pre-fills its dates.
    fields.append({u"recordDate"_s,
                   u"记录日期"_s,
                   FieldType::Date,
                   {},
                   initial(u"recordDate"_s, core::todayInShanghaiText())});
    fields.append({u"productName"_s, u"关联线路"_s, FieldType::Text, u"可选"_s,
                   initial(u"productName"_s, QString())});
    fields.append({u"ticketNo"_s, u"票号 / 凭证号"_s, FieldType::Text, u"可选"_s,
                   initial(u"ticketNo"_s, QString())});
    ui::FormFieldDescription summary{u"summary"_s, u"账目摘要"_s, FieldType::Textarea,
                                     u"说明收支事由、附件或处理备注"_s};
    summary.required = true;
    summary.value = initial(u"summary"_s, QString());
    fields.append(summary);
    m_form->setFields(fields);
}

// m_stores is replaced only when the call succeeds. On failure a warning is shown and the form is
// rebuilt with the list unchanged, which at first is empty and so gives no store field.
QCoro::Task<void> FinanceRecordCreateForm::loadStores() {
    const QPointer<FinanceRecordCreateForm> self(this);
    FinanceGateway& gateway = *m_gateway;
    try {
        const QJsonValue answer = co_await gateway.call(u"list-current-stores"_s, QJsonObject());
        if (!self)
            co_return;
        m_stores.clear();
        for (const QJsonValue& value : answer.toArray()) {
            const QJsonObject store = value.toObject();
            m_stores.append(
                {store.value(u"store_id"_s).toString(), store.value(u"store_name"_s).toString()});
        }
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        ui::toastWarning(this, error.message());
    }
    // Runs after both the success and failure paths, but not once the widget is gone.
    buildFields();
}

QCoro::Task<void> FinanceRecordCreateForm::submit() {
    if (m_submitting)
        co_return;
    const QPointer<FinanceRecordCreateForm> self(this);
    const QString category = m_form->value(u"category"_s).toString().trimmed();
    const QString summary = m_form->value(u"summary"_s).toString().trimmed();
    const double amount = m_form->value(u"amount"_s).toDouble();
    // !(amount > 0) also rejects NaN, and isfinite rejects infinity. Category and summary are
    // trimmed first, so whitespace-only text counts as empty.
    if (!(amount > 0) || !std::isfinite(amount) || category.isEmpty() || summary.isEmpty()) {
        ui::toastWarning(this, u"请填写类型、分类、金额和账目摘要"_s);
        co_return;
    }
    // With several stores the user names one; the window that owns the store checks it is theirs
    // and otherwise takes their first store.
    const QString storeId =
        m_stores.size() > 1 ? m_form->value(u"storeID"_s).toString() : QString();
    // With several stores a choice is required; an empty choice stops here before anything is
    // sent.
    if (m_stores.size() > 1 && storeId.isEmpty()) {
        ui::toastWarning(this, u"请选择门店"_s);
        co_return;
    }
    m_submitting = true;
    m_submit->setEnabled(false);
    FinanceGateway& gateway = *m_gateway;
    // The amount goes through roundYuan. The description joins category and summary with a
    // full-width colon, so "订单收款" and "团款" become "订单收款：团款", and the summary is also sent alone as
    // the remark.
    const QJsonObject draft{
        {u"type"_s, m_form->value(u"type"_s).toString()},
        {u"idempotency_key"_s, m_idempotencyKey},
        {u"source_service"_s, u"enterprise-desktop-2.0"_s},
        {u"store_id"_s, storeId},
        {u"amount"_s, core::roundYuan(amount)},
        {u"product_name"_s, m_form->value(u"productName"_s).toString().trimmed()},
        {u"description"_s, category + u"："_s + summary},
        {u"ticket_no"_s, m_form->value(u"ticketNo"_s).toString().trimmed()},
        {u"record_date"_s, m_form->value(u"recordDate"_s).toString()},
        {u"remark"_s, summary}};
    const QJsonObject payload{{u"draft"_s, draft}};
    QJsonValue created;
    try {
        auto answer = co_await gateway.call(u"create-financial-record"_s, payload);
        created = std::move(answer);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        m_submitting = false;
        m_submit->setEnabled(true);
        ui::toastWarning(this, error.message().isEmpty() ? u"收支登记失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    m_submitting = false;
    m_submit->setEnabled(true);
    // Outside the main window the created row is announced with "id" set to record_id, or to the
    // idempotency key when record_id is empty.
    if (m_context.isMainWindow()) {
        ui::toastSuccess(this, u"收支已登记"_s);
    } else {
        QJsonObject row = created.toObject();
        const QString id = row.value(u"record_id"_s).toString();
        row.insert(u"id"_s, id.isEmpty() ? m_idempotencyKey : id);
        announceFinanceUpdate(m_context, row);
        ui::toastSuccess(this, u"收支已提交后端，等待财务确认"_s);
    }
    // Emitted on success in both window kinds; the host then closes the form.
    Q_EMIT completed();
}

}  // namespace xianyue::finance
