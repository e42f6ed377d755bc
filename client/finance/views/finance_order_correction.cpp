/*
 * Corrects the order snapshot behind a reconciliation row. The constructor builds a state label,
 * summary, description, a scrollable form and two buttons, and keeps all but the state label
 * hidden until load succeeds. load fetches the order, keeps its correction snapshot and paid
 * amount, and calls buildForm to create the fields. save hands the snapshot, the form values, the
 * reason and the paid amount to checkOrderCorrection and sends only the update that check returns.
 * updateCounters keeps the remark and reason length hints current as values change.
 */
#include "client/finance/views/finance_order_correction.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/core/window/window_context.h"
#include "client/finance/finance_gateway.h"
#include "client/finance/order_correction.h"
#include "client/ui/form_builder.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance {

FinanceOrderCorrectionDialog::FinanceOrderCorrectionDialog(core::WindowContext& context,
                                                           FinanceRow row, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_gateway(makeFinanceGateway(context)),
      m_row(std::move(row)),
      m_orderId(m_row.businessID.isEmpty() ? m_row.orderID : m_row.businessID) {
    setObjectName(u"FinanceOrderCorrectionDialog"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    m_state = new QLabel(this);
    m_state->setWordWrap(true);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"groupTitle"_s);
    m_description = new QLabel(
        u"这里修正订单信息快照；待处理对账记录将同步。已确认财务记录、已收款、关联线路档案及游客价格须在对应业务流程处理。"_s,
        this);
    m_description->setObjectName(u"hint"_s);
    m_description->setWordWrap(true);
    layout->addWidget(m_state);
    layout->addWidget(m_summary);
    layout->addWidget(m_description);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(u"订单信息表单"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_form = new ui::FormBuilder(body);
    bodyLayout->addWidget(m_form);
    auto* counters = new QHBoxLayout;
    m_remarkCounter = new QLabel(body);
    m_remarkCounter->setObjectName(u"hint"_s);
    m_reasonCounter = new QLabel(body);
    m_reasonCounter->setObjectName(u"hint"_s);
    counters->addWidget(m_remarkCounter);
    counters->addStretch(1);
    counters->addWidget(m_reasonCounter);
    bodyLayout->addLayout(counters);
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    m_save = new QPushButton(u"保存订单修改"_s, this);
    m_save->setAccessibleName(u"保存订单修改"_s);
    m_save->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &FinanceOrderCorrectionDialog::cancelled);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_form, &ui::FormBuilder::valueChanged, this, [this] { updateCounters(); });

    // Until a snapshot exists the form is hidden and save is disabled. save() also refuses to run
    // on an empty snapshot.
    m_form->setVisible(false);
    m_save->setEnabled(false);
    m_summary->setVisible(false);
    m_description->setVisible(false);
    // Without an order id no request is made; the dialog stays as a message with no form and a
    // disabled save button.
    if (m_orderId.isEmpty())
        m_state->setText(u"该对账记录未关联订单，无法修正订单信息"_s);
    else
        load();
}

FinanceOrderCorrectionDialog::~FinanceOrderCorrectionDialog() = default;

// Returns empty once the label is hidden, which happens only after a successful load.
QString FinanceOrderCorrectionDialog::stateText() const {
    return m_state->isVisible() ? m_state->text() : QString();
}

QCoro::Task<void> FinanceOrderCorrectionDialog::load() {
    // The widget may be destroyed while the request is awaited, so every member access after
    // co_await first checks this guard.
    const QPointer<FinanceOrderCorrectionDialog> self(this);
    m_state->setVisible(true);
    m_state->setText(u"正在读取订单最新信息…"_s);
    FinanceGateway& gateway = *m_gateway;
    QJsonObject order;
    try {
        const QJsonObject payload{{u"orderID"_s, m_orderId}};
        const QJsonValue answer = co_await gateway.call(u"get-reconciliation-order"_s, payload);
        order = answer.toObject();
    } catch (const core::ApiRequestError& error) {
        if (self)
            m_state->setText(error.message().trimmed().isEmpty() ? u"订单信息加载失败"_s
                                                                 : error.message());
        co_return;
    }
    if (!self)
        co_return;
    m_snapshot = correctionSnapshot(order);
    // A missing or non-numeric paid_amount counts as 0. The summary shows it through a fen
    // conversion; an amount fenFromYuan cannot convert is displayed as zero.
    m_paidAmount = core::json::toNumber(order.value(u"paid_amount"_s)).value_or(0);
    m_state->setVisible(false);
    m_summary->setText(u"%1 · 已确认收款 %2"_s.arg(
        core::json::firstText(order, {u"order_no"}),
        core::formatFullWidthYuan(core::fenFromYuan(m_paidAmount).value_or(0))));
    m_summary->setVisible(true);
    m_description->setVisible(true);
    buildForm();
    m_form->setVisible(true);
    m_save->setEnabled(true);
    Q_EMIT loaded();
}

// Each correction field's input kind picks the form field type, prefilled from the snapshot.
// Amount fields accept 0 to 1e11 with two decimals in steps of 0.01. The required reason field is
// always appended last.
void FinanceOrderCorrectionDialog::buildForm() {
    using ui::FieldType;
    QList<ui::FormFieldDescription> fields;
    for (const CorrectionField& field : correctionFields()) {
        ui::FormFieldDescription description{field.key, field.label};
        description.required = field.required;
        switch (field.input) {
            case CorrectionInput::Text:
                description.type = FieldType::Text;
                description.value = m_snapshot.value(field.key).toString();
                break;
            case CorrectionInput::Date:
                description.type = FieldType::Date;
                description.value = m_snapshot.value(field.key).toString();
                break;
            case CorrectionInput::Amount:
                description.type = FieldType::Number;
                description.min = 0;
                description.max = 1e11;
                description.precision = 2;
                description.step = 0.01;
                description.value = m_snapshot.value(field.key).toDouble();
                break;
            case CorrectionInput::LongText:
                description.type = FieldType::Textarea;
                description.rows = 3;
                description.value = m_snapshot.value(field.key).toString();
                break;
        }
        fields.append(description);
    }
    ui::FormFieldDescription reason{u"correction_reason"_s, u"修正原因"_s, FieldType::Textarea,
                                    u"说明销售录入错误及本次修正依据"_s};
    reason.required = true;
    reason.rows = 3;
    fields.append(reason);
    m_form->setFields(fields);
    // Editors exist only after setFields, so length limits are applied afterwards. Only line edits
    // with a positive maxLength are limited; textarea and date editors are left alone.
    for (const CorrectionField& field : correctionFields()) {
        if (auto* line = qobject_cast<QLineEdit*>(m_form->editor(field.key));
            line && field.maxLength > 0)
            line->setMaxLength(field.maxLength);
    }
    updateCounters();
}

// The remark counts its raw length against 1000, while the reason counts its trimmed length
// against kCorrectionReasonMaxLength. For example, a 1003-character remark shows "订单备注 1003/1000"
// and sets the "invalid" property to true for styling.
void FinanceOrderCorrectionDialog::updateCounters() {
    const auto counter = [](QLabel* shown, const QString& name, int length, int limit) {
        shown->setText(u"%1 %2/%3"_s.arg(name).arg(length).arg(limit));
        shown->setProperty("invalid", length > limit);
    };
    counter(m_remarkCounter, u"订单备注"_s, int(m_form->value(u"remark"_s).toString().size()),
            1000);
    counter(m_reasonCounter, u"修正原因"_s,
            int(m_form->value(u"correction_reason"_s).toString().trimmed().size()),
            kCorrectionReasonMaxLength);
}

QCoro::Task<void> FinanceOrderCorrectionDialog::save() {
    // This blocks a second save while one is in flight and any save before the order has loaded.
    if (m_saving || m_snapshot.isEmpty())
        co_return;
    const QPointer<FinanceOrderCorrectionDialog> self(this);
    const CorrectionOutcome outcome =
        checkOrderCorrection(m_snapshot, m_form->values(),
                             m_form->value(u"correction_reason"_s).toString(), m_paidAmount);
    // A refusal from the check is only shown as a warning; nothing is sent and the button stays
    // enabled.
    if (outcome.refusal) {
        ui::toastWarning(this, *outcome.refusal);
        co_return;
    }
    // The flag and the disabled button keep the user from starting a second update during the
    // request.
    m_saving = true;
    m_save->setEnabled(false);
    FinanceGateway& gateway = *m_gateway;
    try {
        const QJsonObject payload{{u"orderID"_s, m_orderId}, {u"update"_s, outcome.update}};
        co_await gateway.call(u"update-reconciliation-order"_s, payload);
    } catch (const core::ApiRequestError& error) {
        // After a failure the button is re-enabled for a retry, unless the widget is already gone.
        if (!self)
            co_return;
        m_saving = false;
        m_save->setEnabled(true);
        ui::toastWarning(
            this, error.message().trimmed().isEmpty() ? u"订单信息修正失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
    ui::toastSuccess(this, u"订单信息已修正，财务数据将同步更新"_s);
    // Emitted only after the server accepted the update; the host closes the dialog on it.
    Q_EMIT completed();
}

}  // namespace xianyue::finance
