/*
 * One form widget performs seven finance actions: receivable payment, payable creation, payable
 * payment, refund confirmation, and creating, issuing and voiding invoices. The modes table gives
 * each action its mode name, title, submit text and required permission. The constructor fixes an
 * idempotency key, builds the fields and starts loadChoices. buildFields rebuilds the whole
 * FormBuilder from the current values whenever choice lists arrive, the payment method changes or
 * the payee changes. submit checks the permission and locks the buttons, then awaits run, which
 * validates, may upload a voucher and calls the finance gateway. Local refusals and API errors
 * both arrive as ApiRequestError and become warning toasts; success announces the change and emits
 * completed.
 */
#include "client/finance/views/finance_business_action.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/ids.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/finance/finance_gateway.h"
#include "client/ui/form_builder.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/modal_overlay.h"
#include "client/ui/toast.h"
#include "client/ui/upload_control.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace xianyue::finance {
namespace {

// One table row: the action with its mode name, dialog title, submit-button text and the
// permission submit checks.
struct ModeText {
    BusinessAction action;
    QString mode;
    QString title;
    QString submit;
    QString permission;
};

const QList<ModeText>& modes() {
    // Built once on first use; the mode names are what actionFromModeName matches.
    static const QList<ModeText> list = {
        {BusinessAction::ReceivablePayment, u"receivable-payment"_s, u"登记回款"_s, u"提交回款"_s,
         u"finance.audit"_s},
        {BusinessAction::PayableCreate, u"payable-create"_s, u"新增应付单"_s, u"创建应付单"_s,
         u"finance.create"_s},
        {BusinessAction::PayablePayment, u"payable-payment"_s, u"确认应付付款"_s, u"提交付款"_s,
         u"finance.payable.pay"_s},
        {BusinessAction::RefundConfirm, u"refund-confirm"_s, u"确认退款"_s, u"确认退款"_s,
         u"finance.audit"_s},
        {BusinessAction::InvoiceCreate, u"invoice-create"_s, u"新建开票申请"_s, u"提交申请"_s,
         u"invoice.create"_s},
        {BusinessAction::InvoiceIssue, u"invoice-issue"_s, u"开具发票"_s, u"确认开具"_s,
         u"invoice.update"_s},
        {BusinessAction::InvoiceVoid, u"invoice-void"_s, u"作废发票"_s, u"确认作废"_s,
         u"invoice.update"_s},
    };
    return list;
}

const ModeText& modeOf(BusinessAction action) {
    for (const ModeText& mode : modes()) {
        if (mode.action == action)
            return mode;
    }
    // An action missing from the table falls back to the first entry, the receivable-payment row.
    return modes().first();
}

// The pairs are (id, label), while SelectOption takes the label first and the id second.
QList<ui::SelectOption> optionsOf(const QList<QPair<QString, QString>>& pairs) {
    QList<ui::SelectOption> options;
    for (const auto& [id, label] : pairs)
        options.append({label, id});
    return options;
}

// The non-empty parts joined by " · ", the id when all are empty.
QString joinedLabel(const QStringList& parts, const QString& id) {
    QStringList filled;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty())
            filled.append(part.trimmed());
    }
    return filled.isEmpty() ? id : filled.join(u" · "_s);
}

// Uses the server's message unless it is blank after trimming; a used message is returned
// untrimmed.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

QueryList activeFirstHundred() {
    // The status pair is kept last because PayableCreate drops it with removeLast.
    return {{u"page"_s, u"1"_s}, {u"per_page"_s, u"100"_s}, {u"status"_s, u"active"_s}};
}

double roundedAmount(double value) {
    return core::roundYuan(value);
}

}  // namespace

QString actionModeName(BusinessAction action) {
    return modeOf(action).mode;
}

// An unknown mode name gives nothing instead of a default action.
std::optional<BusinessAction> actionFromModeName(const QString& mode) {
    for (const ModeText& text : modes()) {
        if (text.mode == mode)
            return text.action;
    }
    return std::nullopt;
}

QString actionTitle(BusinessAction action) {
    return modeOf(action).title;
}

QString actionSubmitText(BusinessAction action) {
    return modeOf(action).submit;
}

QString actionPermission(BusinessAction action) {
    return modeOf(action).permission;
}

FinanceBusinessActionForm::FinanceBusinessActionForm(core::WindowContext& context,
                                                     BusinessAction action,
                                                     std::optional<FinanceRow> row, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_gateway(makeFinanceGateway(context)),
      m_action(action),
      m_row(std::move(row)) {
    setObjectName(u"FinanceBusinessActionForm"_s);
    // Made once per opened form and kept across retries, so a resent request is recognised.
    const QString rowId = m_row ? m_row->id : QString();
    switch (action) {
        case BusinessAction::ReceivablePayment:
            m_idempotencyKey = core::makeIdempotencyKey(u"desktop-order-payment:");
            break;
        case BusinessAction::PayableCreate:
            m_idempotencyKey = core::makeIdempotencyKey(u"desktop-payable-bill:");
            break;
        case BusinessAction::PayablePayment:
            m_idempotencyKey =
                core::makeIdempotencyKey(QString(u"desktop-payable-payment:"_s + rowId + u':'));
            break;
        case BusinessAction::RefundConfirm:
            m_idempotencyKey = core::makeIdempotencyKey(u"desktop-refund-confirm:");
            break;
        default:
            break;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    // Actions on an existing row show its title, reference and party; the two creation actions do
    // not.
    if (m_row && action != BusinessAction::PayableCreate &&
        action != BusinessAction::InvoiceCreate) {
        // The order number is preferred over the id, and the customer over the counterparty, with
        // "-" when both are empty.
        const QString reference = m_row->orderNo.isEmpty() ? m_row->id : m_row->orderNo;
        QString party = m_row->customerName;
        if (party.isEmpty())
            party = m_row->counterpartyName;
        auto* info = new QLabel(
            m_row->title + u"\n"_s + reference + u" · "_s + (party.isEmpty() ? u"-"_s : party),
            this);
        info->setObjectName(u"actionInformation"_s);
        info->setWordWrap(true);
        layout->addWidget(info);
    }
    if (action == BusinessAction::InvoiceVoid) {
        auto* warning = new QLabel(u"作废后不可恢复，请确认实际业务状态。"_s, this);
        warning->setWordWrap(true);
        layout->addWidget(warning);
    }
    // Hidden until buildFields shows it for the original-route refund method.
    m_hint = new QLabel(
        u"原路退回会把款项退回客人当时的付款账号，无需选择企业付款账户，也无需上传付款凭证。微信退款成功后会自动写入流水号。"_s,
        this);
    m_hint->setWordWrap(true);
    m_hint->hide();
    layout->addWidget(m_hint);
    m_form = new ui::FormBuilder(this);
    layout->addWidget(m_form);
    // Only these two actions get an upload control; for every other action m_upload stays null,
    // which is why buildFields checks it.
    if (action == BusinessAction::PayablePayment || action == BusinessAction::RefundConfirm) {
        m_upload = new ui::UploadControl(
            u"选择凭证文件"_s, u"支持 JPG、PNG、WEBP、PDF，单个文件不超过 10MB。"_s, this);
        m_upload->setAccessibleName(u"付款凭证"_s);
        m_upload->setCheck(&voucherRefusal);
        m_upload->setNameFilter(u"付款凭证 (*.jpg *.jpeg *.png *.webp *.pdf)"_s);
        auto* label = new QLabel(u"付款凭证"_s, this);
        layout->addWidget(label);
        layout->addWidget(m_upload);
        // A retry from the upload control goes through the full submit path again, including its
        // permission and single-submission checks.
        connect(m_upload, &ui::UploadControl::retryRequested, this, [this] { submit(); });
    }
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    m_submit = new QPushButton(actionSubmitText(action), this);
    m_submit->setAccessibleName(actionSubmitText(action));
    m_submit->setProperty("variant", u"primary"_s);
    m_submit->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &FinanceBusinessActionForm::cancelled);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_form, &ui::FormBuilder::valueChanged, this,
            [this](const QString& key, const QVariant&) { onValueChanged(key); });
    // Built once with empty choice lists so the form can be used at once; loadChoices rebuilds it
    // when the lists arrive.
    buildFields();
    loadChoices();
}

bool FinanceBusinessActionForm::isPaymentMode() const {
    return m_action == BusinessAction::ReceivablePayment ||
           m_action == BusinessAction::PayablePayment || m_action == BusinessAction::RefundConfirm;
}

bool FinanceBusinessActionForm::goodsPayee() const {
    // Either the row's source type or its counterparty type marks the payee as a goods supplier;
    // without a row the answer is false.
    return m_row && (m_row->sourceType == u"goods_purchase"_s ||
                     m_row->counterpartyType == u"goods_supplier"_s);
}

QString FinanceBusinessActionForm::payeeLabel() const {
    return goodsPayee() ? u"商品供应商"_s : u"供应商"_s;
}

bool FinanceBusinessActionForm::needsVoucher() const {
    // Payable payment always needs a voucher; a refund needs one unless it is sent back by the
    // original route.
    if (m_action == BusinessAction::PayablePayment)
        return true;
    return m_action == BusinessAction::RefundConfirm &&
           text(u"paymentMethod"_s) != u"original_route"_s;
}

QString FinanceBusinessActionForm::text(const QString& key) const {
    return m_form->value(key).toString().trimmed();
}

double FinanceBusinessActionForm::amount(const QString& key) const {
    // Non-numeric input, NaN or infinity all read as 0, which every later "> 0" check refuses.
    bool ok = false;
    const double value = m_form->value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

void FinanceBusinessActionForm::buildFields() {
    using ui::FieldType;
    // Values typed so far survive a rebuild: initial falls back to the row or a default only for
    // keys the form does not hold yet. For example, an amount of 50 stays 50 after the method
    // changes.
    const QVariantMap previous = m_form->values();
    const auto initial = [&previous](const QString& key, const QVariant& fallback) {
        return previous.contains(key) ? previous.value(key) : fallback;
    };
    const QString today = core::todayInShanghaiText();
    const FinanceRow row = m_row.value_or(FinanceRow{});
    QList<ui::FormFieldDescription> fields;
    // Every mode's money field uses the key "amount", which run reads back, within 0.01 to 1e11
    // with two decimals.
    const auto money = [&](const QString& label) {
        ui::FormFieldDescription field{u"amount"_s, label, FieldType::Number};
        field.min = 0.01;
        field.max = 1e11;
        field.precision = 2;
        field.step = 0.01;
        field.required = true;
        field.value = initial(u"amount"_s, row.amount);
        return field;
    };
    switch (m_action) {
        case BusinessAction::PayableCreate: {
            ui::FormFieldDescription departure{u"departureID"_s, u"关联团期"_s, FieldType::Select,
                                               u"请选择关联团期"_s};
            departure.options = optionsOf(m_departures);
            departure.required = true;
            departure.value = initial(u"departureID"_s, row.departureID);
            fields.append(departure);
            ui::FormFieldDescription source{u"sourceType"_s, u"来源类型"_s, FieldType::Select};
            source.options = {{u"手工新增"_s, u"manual"_s},
                              {u"团期地接"_s, u"ground_arrangement"_s},
                              {u"车辆安排"_s, u"vehicle_assignment"_s},
                              {u"报销单"_s, u"tour_cost_claim"_s}};
            source.required = true;
            source.value = initial(u"sourceType"_s, u"manual"_s);
            fields.append(source);
            ui::FormFieldDescription category{u"costCategory"_s, u"费用类型"_s, FieldType::Select};
            category.options = {{u"团费结算"_s, u"tour_fee"_s},
                                {u"导游费用"_s, u"guide"_s},
                                {u"车辆费用"_s, u"vehicle"_s},
                                {u"其他额外支出"_s, u"other"_s}};
            category.required = true;
            category.value = initial(u"costCategory"_s, u"other"_s);
            fields.append(category);
            ui::FormFieldDescription counterparty{u"counterpartyName"_s, u"对手方"_s,
                                                  FieldType::Text, u"请输入供应商或收款方"_s};
            counterparty.required = true;
            counterparty.value = initial(u"counterpartyName"_s, row.counterpartyName);
            fields.append(counterparty);
            fields.append(money(u"应付金额"_s));
            fields.append(
                {u"dueDate"_s, u"到期日"_s, FieldType::Date, {}, initial(u"dueDate"_s, today)});
            fields.append({u"remark"_s, u"说明"_s, FieldType::Textarea, u"填写应付事由或补充说明"_s,
                           initial(u"remark"_s, row.remark)});
            break;
        }
        case BusinessAction::ReceivablePayment:
        case BusinessAction::PayablePayment:
        case BusinessAction::RefundConfirm: {
            const bool refund = m_action == BusinessAction::RefundConfirm;
            const bool receivable = m_action == BusinessAction::ReceivablePayment;
            fields.append(money(refund       ? u"退款金额"_s
                                : receivable ? u"收款金额"_s
                                             : u"付款金额"_s));
            ui::FormFieldDescription date{u"paymentDate"_s,
                                          refund       ? u"退款日期"_s
                                          : receivable ? u"收款日期"_s
                                                       : u"付款日期"_s,
                                          FieldType::Date};
            date.required = true;
            date.value = initial(u"paymentDate"_s, today);
            fields.append(date);
            ui::FormFieldDescription method{
                u"paymentMethod"_s, refund ? u"退款方式"_s : u"支付方式"_s, FieldType::Select};
            method.options = {{u"现金"_s, u"cash"_s},
                              {u"银行转账"_s, u"bank_transfer"_s},
                              {u"微信"_s, u"wechat"_s},
                              {u"支付宝"_s, u"alipay"_s}};
            // Only refunds offer the original route, placed first in the list, while the default
            // method stays bank transfer.
            if (refund)
                method.options.prepend({u"原路退回（退回付款账号）"_s, u"original_route"_s});
            method.required = true;
            method.value = initial(u"paymentMethod"_s, u"bank_transfer"_s);
            fields.append(method);
            // The field set below follows the currently chosen method, taken from the preserved
            // value or the default.
            const QString chosenMethod = method.value.toString();
            const bool originalRoute = chosenMethod == u"original_route"_s;
            if (!originalRoute) {
                ui::FormFieldDescription account{u"paymentAccountID"_s,
                                                 receivable ? u"入账账户"_s : u"付款账户"_s,
                                                 FieldType::Select, u"请选择实际账户"_s};
                account.options = optionsOf(m_accounts);
                // An account is required only for bank transfer, matching paymentCheck.
                account.required = chosenMethod == u"bank_transfer"_s;
                account.value = initial(u"paymentAccountID"_s, QString());
                fields.append(account);
            }
            // Payee fields exist only for a payable payment by bank transfer.
            if (m_action == BusinessAction::PayablePayment && chosenMethod == u"bank_transfer"_s) {
                const QString payee = payeeLabel();
                ui::FormFieldDescription agent{u"payeeAgentID"_s, payee, FieldType::Select,
                                               u"请选择实际收款"_s + payee};
                agent.options = optionsOf(m_payees);
                agent.required = true;
                agent.value = initial(u"payeeAgentID"_s, QString());
                fields.append(agent);
                ui::FormFieldDescription payeeAccount{u"payeeAccountID"_s, payee + u"收款账户"_s,
                                                      FieldType::Select,
                                                      u"请选择"_s + payee + u"收款账户"_s};
                payeeAccount.options = optionsOf(m_payeeAccounts);
                payeeAccount.required = true;
                // The payee account stays disabled until a payee is chosen, since its options are
                // loaded for that payee.
                payeeAccount.disabled = agent.value.toString().isEmpty();
                payeeAccount.value = initial(u"payeeAccountID"_s, QString());
                fields.append(payeeAccount);
            }
            if (receivable)
                fields.append({u"payerName"_s, u"付款人"_s, FieldType::Text, u"请输入付款人名称"_s,
                               initial(u"payerName"_s, row.customerName)});
            if (!originalRoute)
                fields.append({u"receiptNo"_s, u"凭证号"_s, FieldType::Text,
                               u"请输入银行流水号、回单号或退款单号"_s,
                               initial(u"receiptNo"_s, row.ticketNo)});
            fields.append({u"remark"_s, u"备注"_s, FieldType::Textarea, u"填写财务核对说明"_s,
                           initial(u"remark"_s, row.remark)});
            // For the original route the hint replaces the upload, and any file already chosen is
            // dropped so it cannot be sent.
            m_hint->setVisible(originalRoute);
            if (m_upload) {
                m_upload->setVisible(!originalRoute);
                if (originalRoute)
                    m_upload->clear();
            }
            break;
        }
        case BusinessAction::InvoiceCreate: {
            ui::FormFieldDescription type{u"invoiceType"_s, u"发票类型"_s, FieldType::Select};
            type.options = {{u"普通发票"_s, u"ordinary"_s}, {u"增值税专用发票"_s, u"vat"_s}};
            type.required = true;
            type.value = initial(u"invoiceType"_s, u"ordinary"_s);
            fields.append(type);
            ui::FormFieldDescription amountField = money(u"开票金额"_s);
            fields.append(amountField);
            ui::FormFieldDescription title{u"invoiceTitle"_s, u"购方名称"_s, FieldType::Text,
                                           u"请输入购方名称或发票抬头"_s};
            title.required = true;
            title.value = initial(u"invoiceTitle"_s, row.customerName);
            fields.append(title);
            fields.append({u"taxNo"_s, u"税号"_s, FieldType::Text,
                           u"请输入统一社会信用代码或纳税人识别号"_s,
                           initial(u"taxNo"_s, row.ticketNo)});
            fields.append({u"orderNo"_s, u"关联订单号"_s, FieldType::Text,
                           u"可选，关联订单后便于追溯"_s, initial(u"orderNo"_s, row.orderNo)});
            fields.append({u"remark"_s, u"备注"_s, FieldType::Textarea, u"填写开票内容或交付说明"_s,
                           initial(u"remark"_s, row.remark)});
            break;
        }
        case BusinessAction::InvoiceIssue: {
            ui::FormFieldDescription number{u"invoiceNo"_s, u"发票号码"_s, FieldType::Text,
                                            u"请输入实际发票号码"_s};
            number.required = true;
            number.value = initial(u"invoiceNo"_s, row.ticketNo);
            fields.append(number);
            ui::FormFieldDescription date{u"issueDate"_s, u"开票日期"_s, FieldType::Date};
            date.required = true;
            date.value = initial(u"issueDate"_s, today);
            fields.append(date);
            fields.append({u"remark"_s, u"备注"_s, FieldType::Textarea, u"填写开具说明"_s,
                           initial(u"remark"_s, row.remark)});
            break;
        }
        case BusinessAction::InvoiceVoid: {
            ui::FormFieldDescription reason{u"reason"_s, u"作废原因"_s, FieldType::Textarea,
                                            u"请填写作废原因"_s};
            reason.required = true;
            reason.value = initial(u"reason"_s, QString());
            fields.append(reason);
            break;
        }
    }
    // While the fields are replaced, onValueChanged ignores any valueChanged, so a rebuild cannot
    // start another rebuild.
    m_rebuilding = true;
    m_form->setFields(fields);
    m_rebuilding = false;
}

void FinanceBusinessActionForm::onValueChanged(const QString& key) {
    if (m_rebuilding)
        return;
    // The method decides which fields exist, so changing it rebuilds the form.
    if (key == u"paymentMethod"_s) {
        if (text(key) == u"original_route"_s) {
            // Money goes back the way it came: no account, receipt number or voucher.
            m_form->setValue(u"paymentAccountID"_s, QString());
            m_form->setValue(u"receiptNo"_s, QString());
        }
        buildFields();
    } else if (key == u"payeeAgentID"_s) {
        // A new payee makes the old account list and choice stale; they are cleared before the
        // rebuild, and the new payee's accounts are fetched only when one is chosen.
        m_payeeAccounts.clear();
        m_form->setValue(u"payeeAccountID"_s, QString());
        buildFields();
        if (!text(key).isEmpty())
            loadPayeeAccounts(text(key));
    }
}

FinanceBusinessActionForm::~FinanceBusinessActionForm() = default;

// Loads, one after another, the lists the current action needs: active receiving accounts for
// payment modes, payees for payable payment and departures for payable creation. A failed list
// gives a warning toast and loading goes on with the next one. The view is checked after each
// await.
QCoro::Task<void> FinanceBusinessActionForm::loadChoices() {
    const QPointer<FinanceBusinessActionForm> self(this);
    FinanceGateway& gateway = *m_gateway;
    if (isPaymentMode()) {
        try {
            const QJsonArray accounts =
                co_await listThrough(gateway, u"list-receiving-accounts"_s, activeFirstHundred());
            if (!self)
                co_return;
            for (const QJsonValue& value : accounts) {
                const QJsonObject account = value.toObject();
                const QString id = core::json::firstText(account, {u"account_id", u"id"});
                m_accounts.append(
                    {id, joinedLabel({core::json::firstText(account, {u"account_alias", u"name"}),
                                      core::json::firstText(account,
                                                            {u"masked_account_no", u"account_no"})},
                                     id)});
            }
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastWarning(this, failureText(error, u"收款账户加载失败"_s));
        }
        if (!self)
            co_return;
    }
    if (m_action == BusinessAction::PayablePayment) {
        const QString payee = payeeLabel();
        try {
            const QString action =
                goodsPayee() ? u"list-goods-suppliers"_s : u"list-ground-agents"_s;
            const QJsonArray payees = co_await listThrough(gateway, action, activeFirstHundred());
            if (!self)
                co_return;
            for (const QJsonValue& value : payees) {
                const QJsonObject agent = value.toObject();
                const QString id =
                    core::json::firstText(agent, {u"supplier_id", u"agent_id", u"id"});
                m_payees.append(
                    {id, joinedLabel({core::json::firstText(
                                         agent, {u"name", u"agent_name", u"company_name"})},
                                     id)});
            }
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastWarning(this, failureText(error, payee + u"列表加载失败"_s));
        }
        if (!self)
            co_return;
        // The payee whose name is the row's counterparty, when it is in the list.
        for (const auto& [id, label] : m_payees) {
            if (m_row && label == m_row->counterpartyName) {
                buildFields();
                m_form->setValue(u"payeeAgentID"_s, id);
                co_return;
            }
        }
    }
    if (m_action == BusinessAction::PayableCreate) {
        try {
            QueryList query = activeFirstHundred();
            // Removes the trailing status pair, leaving only page 1 and 100 per page.
            query.removeLast();  // departures of every status
            const QJsonArray departures =
                co_await listThrough(gateway, u"list-tour-departures"_s, query);
            if (!self)
                co_return;
            for (const QJsonValue& value : departures) {
                const QJsonObject departure = value.toObject();
                const QString id = core::json::firstText(departure, {u"departure_id", u"id"});
                m_departures.append(
                    {id,
                     joinedLabel({core::json::firstText(
                                      departure, {u"departure_name", u"product_name", u"name"}),
                                  core::json::firstText(departure, {u"departure_no", u"group_no"})},
                                 id)});
            }
        } catch (const core::ApiRequestError& error) {
            if (self)
                ui::toastWarning(this, failureText(error, u"团期列表加载失败"_s));
        }
        if (!self)
            co_return;
    }
    // Final rebuild so the loaded options appear, keeping any values already entered.
    buildFields();
}

// Fetches the chosen payee's bank accounts from the goods-supplier or ground-agent endpoint and
// preselects an account flagged as default.
QCoro::Task<void> FinanceBusinessActionForm::loadPayeeAccounts(QString payeeId) {
    const QPointer<FinanceBusinessActionForm> self(this);
    FinanceGateway& gateway = *m_gateway;
    const QString payee = payeeLabel();
    try {
        // Goods suppliers keep their accounts apart from ground agents.
        const QJsonObject payload = goodsPayee() ? QJsonObject{{u"supplierID"_s, payeeId}}
                                                 : QJsonObject{{u"agentID"_s, payeeId}};
        const QString action = goodsPayee() ? u"list-goods-supplier-bank-accounts"_s
                                            : u"list-ground-agent-bank-accounts"_s;
        const QJsonValue answer = co_await gateway.call(action, payload);
        const QJsonArray accounts = answer.toArray();
        // The answer is dropped when the form has closed or the user has picked a different payee
        // meanwhile.
        if (!self || text(u"payeeAgentID"_s) != payeeId)
            co_return;
        QString chosen;
        m_payeeAccounts.clear();
        for (const QJsonValue& value : accounts) {
            const QJsonObject account = value.toObject();
            const QString id = core::json::firstText(account, {u"account_id", u"id"});
            m_payeeAccounts.append(
                {id,
                 joinedLabel({core::json::firstText(account, {u"bank_name", u"bank"}),
                              core::json::firstText(
                                  account, {u"account_holder", u"holder_name", u"account_name"}),
                              core::json::firstText(account, {u"masked_account_no", u"account_no",
                                                              u"account_number"})},
                             id)});
            // When more than one account is flagged as default, the last one in the list is
            // chosen.
            if (core::json::isSet(account.value(u"is_default"_s)))
                chosen = id;
        }
        // Rebuilt before the default is set, so the option exists when it is selected.
        buildFields();
        if (!chosen.isEmpty())
            m_form->setValue(u"payeeAccountID"_s, chosen);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, failureText(error, payee + u"收款账户加载失败"_s));
    }
}

// Returns the first failing message in this order: no row, a non-positive amount, no date, no
// method, then no account for bank transfer. Other methods need no account.
std::optional<QString> FinanceBusinessActionForm::paymentCheck() const {
    if (!m_row)
        return u"未找到业务单据"_s;
    if (!(amount(u"amount"_s) > 0))
        return u"请输入大于 0 的金额"_s;
    if (text(u"paymentDate"_s).isEmpty())
        return u"请选择付款日期"_s;
    const QString method = text(u"paymentMethod"_s);
    if (method.isEmpty())
        return u"请选择支付方式"_s;
    if (method == u"bank_transfer"_s && text(u"paymentAccountID"_s).isEmpty())
        return m_action == BusinessAction::ReceivablePayment ? u"请选择实际入账账户"_s
                                                             : u"请选择实际付款账户"_s;
    return std::nullopt;
}

void FinanceBusinessActionForm::setSubmitting(bool submitting) {
    m_submitting = submitting;
    m_submit->setEnabled(!submitting);
    // Both buttons are locked while submitting, so the form cannot be cancelled mid-request.
    m_submit->setText(submitting ? u"提交中…"_s : actionSubmitText(m_action));
    m_cancel->setEnabled(!submitting);
    Q_EMIT submittingChanged(submitting);
}

QCoro::Task<void> FinanceBusinessActionForm::submit() {
    // One submission at a time.
    if (m_submitting)
        co_return;
    const QPointer<FinanceBusinessActionForm> self(this);
    // The right is checked again on each submit, and a refusal here leaves the buttons unlocked.
    if (!core::hasPermission(m_context.store<core::SessionStore>().user(),
                             actionPermission(m_action))) {
        ui::toastWarning(this, u"当前账号暂无"_s + actionTitle(m_action) + u"权限"_s);
        co_return;
    }
    setSubmitting(true);
    const QString title = actionTitle(m_action);
    try {
        // run's own refusals and the gateway's errors both end in the catch below.
        co_await run();
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        setSubmitting(false);
        ui::toastWarning(this, failureText(error, title + u"失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    setSubmitting(false);
    ui::toastSuccess(this, title + u"已提交"_s);
    // A dialog window tells the main window's finance centre to reload.
    const QString changedId = m_row && !m_row->id.isEmpty() ? m_row->id : m_idempotencyKey;
    announceFinanceUpdate(m_context, QJsonObject{{u"id"_s, changedId}});
    Q_EMIT completed();
}

QCoro::Task<void> FinanceBusinessActionForm::run() {
    const QPointer<FinanceBusinessActionForm> self(this);
    // Local validation throws with code 0, so it takes the same path as an API error: submit
    // unlocks the form and shows a warning, and the entered values stay in place.
    const auto refuse = [](const QString& message) { throw core::ApiRequestError(message, 0); };
    FinanceGateway& gateway = *m_gateway;
    const FinanceRow row = m_row.value_or(FinanceRow{});
    const QString method = text(u"paymentMethod"_s);
    const bool bank = method == u"bank_transfer"_s;
    switch (m_action) {
        case BusinessAction::ReceivablePayment: {
            if (const auto failure = paymentCheck())
                refuse(*failure);
            if (row.businessID.isEmpty())
                refuse(u"该回款节点缺少订单标识，请刷新后重试"_s);
            // The amount is rounded with core::roundYuan, and the payment carries an empty
            // attachment list.
            QJsonObject payment{{u"amount"_s, roundedAmount(amount(u"amount"_s))},
                                {u"payment_method"_s, method},
                                {u"payment_date"_s, text(u"paymentDate"_s)},
                                {u"payer_name"_s, text(u"payerName"_s)},
                                {u"receipt_no"_s, text(u"receiptNo"_s)},
                                {u"remark"_s, text(u"remark"_s)},
                                {u"attachments"_s, QJsonArray()},
                                {u"idempotency_key"_s, m_idempotencyKey}};
            // The receiving account is sent only for bank transfer, even though the field is also
            // shown for other methods.
            if (bank)
                payment.insert(u"receiving_account_id"_s, text(u"paymentAccountID"_s));
            const QJsonObject request{{u"orderID"_s, row.businessID}, {u"payment"_s, payment}};
            co_await gateway.call(u"create-order-payment"_s, request);
            break;
        }
        case BusinessAction::PayableCreate: {
            if (text(u"departureID"_s).isEmpty())
                refuse(u"请选择关联团期"_s);
            if (text(u"counterpartyName"_s).isEmpty())
                refuse(u"请填写对手方"_s);
            if (!(amount(u"amount"_s) > 0))
                refuse(u"应付金额必须大于 0"_s);
            // A manual bill gets a source id made from the current time in milliseconds and a
            // "manual" counterparty type; other sources send both fields empty.
            const bool manual = text(u"sourceType"_s) == u"manual"_s;
            const double value = roundedAmount(amount(u"amount"_s));
            // Planned and confirmed amounts are the same rounded value, and the bill is created
            // already confirmed.
            const QJsonObject payable{
                {u"source_type"_s, text(u"sourceType"_s)},
                {u"cost_category"_s, text(u"costCategory"_s)},
                {u"source_id"_s, manual ? u"desktop-manual-"_s +
                                              QString::number(QDateTime::currentMSecsSinceEpoch())
                                        : QString()},
                {u"departure_id"_s, text(u"departureID"_s)},
                {u"counterparty_type"_s, manual ? u"manual"_s : QString()},
                {u"counterparty_name"_s, text(u"counterpartyName"_s)},
                {u"planned_amount"_s, value},
                {u"confirmed_amount"_s, value},
                {u"status"_s, u"confirmed"_s},
                {u"due_date"_s, text(u"dueDate"_s)},
                {u"remark"_s, text(u"remark"_s)},
                {u"idempotency_key"_s, m_idempotencyKey}};
            const QJsonObject request{{u"payable"_s, payable}};
            co_await gateway.call(u"create-payable-bill"_s, request);
            break;
        }
        case BusinessAction::PayablePayment: {
            if (const auto failure = paymentCheck())
                refuse(*failure);
            if (row.id.isEmpty())
                refuse(u"缺少应付单标识"_s);
            if (bank && text(u"payeeAgentID"_s).isEmpty())
                refuse(u"请选择"_s + payeeLabel());
            if (bank && text(u"payeeAccountID"_s).isEmpty())
                refuse(u"请选择"_s + payeeLabel() + u"收款账户"_s);
            // A voucher is always required here, whatever the payment method.
            if (!m_upload->file())
                refuse(u"请上传付款凭证"_s);
            const ui::ChosenFile& chosen = *m_upload->file();
            m_upload->setUploading(10);
            VoucherAttachment attachment;
            // A named voucher: GCC 12 destroys a braced temporary inside a co_await expression
            // twice.
            const VoucherFile voucher{chosen.fileName, chosen.contentType, chosen.content};
            try {
                auto uploaded =
                    co_await uploadVoucher(gateway, voucher, u"finance_payable_payment"_s);
                attachment = std::move(uploaded);
            } catch (const core::ApiRequestError& error) {
                if (self)
                    m_upload->setFailed(error.message());
                // Rethrown after the control shows the failure, so submit unlocks the form and
                // shows a warning as well.
                throw;
            }
            if (!self)
                co_return;
            m_upload->setDone();
            QJsonObject payment{{u"amount"_s, roundedAmount(amount(u"amount"_s))},
                                {u"payment_method"_s, method},
                                {u"payment_reference"_s, text(u"receiptNo"_s)},
                                {u"paid_at"_s, text(u"paymentDate"_s)},
                                {u"voucher_attachments"_s, QJsonArray{attachment.toJson()}},
                                {u"remark"_s, text(u"remark"_s)},
                                {u"idempotency_key"_s, m_idempotencyKey}};
            // Bank transfer adds the paying account, the payee's type and id, and the payee's
            // account.
            if (bank) {
                payment.insert(u"payment_account_id"_s, text(u"paymentAccountID"_s));
                payment.insert(u"payee_supplier_type"_s,
                               goodsPayee() ? u"goods_supplier"_s : u"ground_agent"_s);
                payment.insert(u"payee_agent_id"_s, text(u"payeeAgentID"_s));
                payment.insert(u"payee_account_id"_s, text(u"payeeAccountID"_s));
            }
            const QJsonObject request{{u"billID"_s, row.id}, {u"payment"_s, payment}};
            co_await gateway.call(u"create-payable-bill-payment"_s, request);
            break;
        }
        case BusinessAction::RefundConfirm: {
            if (const auto failure = paymentCheck())
                refuse(*failure);
            if (row.id.isEmpty())
                refuse(u"缺少退款财务记录"_s);
            // An original-route refund uploads nothing, sends an empty attachment list and leaves
            // out ticket_no.
            const bool originalRoute = method == u"original_route"_s;
            QJsonArray attachments;
            if (!originalRoute) {
                if (!m_upload->file())
                    refuse(u"请上传付款凭证"_s);
                const ui::ChosenFile& chosen = *m_upload->file();
                m_upload->setUploading(10);
                // A named voucher: GCC 12 destroys a braced temporary inside a co_await expression
                // twice.
                const VoucherFile voucher{chosen.fileName, chosen.contentType, chosen.content};
                try {
                    auto uploaded =
                        co_await uploadVoucher(gateway, voucher, u"finance_refund_payment"_s);
                    attachments.append(uploaded.toJson());
                } catch (const core::ApiRequestError& error) {
                    if (self)
                        m_upload->setFailed(error.message());
                    throw;
                }
                if (!self)
                    co_return;
                m_upload->setDone();
            }
            QJsonObject confirmation{{u"payment_method"_s, method},
                                     {u"payment_date"_s, text(u"paymentDate"_s)},
                                     {u"payment_attachments"_s, attachments},
                                     {u"audit_remark"_s, text(u"remark"_s)},
                                     {u"idempotency_key"_s, m_idempotencyKey}};
            if (bank)
                confirmation.insert(u"payment_account_id"_s, text(u"paymentAccountID"_s));
            if (!originalRoute)
                confirmation.insert(u"ticket_no"_s, text(u"receiptNo"_s));
            const QJsonObject request{{u"recordID"_s, row.id}, {u"confirmation"_s, confirmation}};
            co_await gateway.call(u"confirm-financial-refund"_s, request);
            break;
        }
        case BusinessAction::InvoiceCreate: {
            if (text(u"invoiceTitle"_s).isEmpty())
                refuse(u"请填写购方名称"_s);
            if (!(amount(u"amount"_s) > 0))
                refuse(u"开票金额必须大于 0"_s);
            // The invoice type is sent under both "type" and "invoice_type", with the applicant
            // taken from the session user and auto_approve set to true.
            const QJsonObject invoice{
                {u"type"_s, text(u"invoiceType"_s)},
                {u"invoice_type"_s, text(u"invoiceType"_s)},
                {u"amount"_s, roundedAmount(amount(u"amount"_s))},
                {u"title"_s, text(u"invoiceTitle"_s)},
                {u"tax_no"_s, text(u"taxNo"_s)},
                {u"order_no"_s, text(u"orderNo"_s)},
                {u"applicant_name"_s, m_context.store<core::SessionStore>().user().name},
                {u"remark"_s, text(u"remark"_s)},
                {u"auto_approve"_s, true}};
            const QJsonObject request{{u"invoice"_s, invoice}};
            co_await gateway.call(u"create-invoice-application"_s, request);
            break;
        }
        case BusinessAction::InvoiceIssue: {
            if (row.id.isEmpty())
                refuse(u"缺少开票申请标识"_s);
            if (text(u"invoiceNo"_s).isEmpty())
                refuse(u"请填写发票号码"_s);
            if (text(u"issueDate"_s).isEmpty())
                refuse(u"请选择开票日期"_s);
            // Approval follows the service's own status: an approved application is not approved
            // again (its display status is "pending" too).
            if (row.rawStatus == u"pending"_s) {
                // A pending application costs two calls, approval first, then issue.
                const QJsonObject approval{{u"remark"_s, u"桌面端确认开具"_s}};
                const QJsonObject request{{u"applicationID"_s, row.id}, {u"approval"_s, approval}};
                co_await gateway.call(u"approve-invoice-application"_s, request);
                if (!self)
                    co_return;
            }
            // The chosen date is sent as midnight with a +08:00 offset.
            const QJsonObject issue{{u"invoice_no"_s, text(u"invoiceNo"_s)},
                                    {u"issue_date"_s, text(u"issueDate"_s) + u"T00:00:00+08:00"_s},
                                    {u"remark"_s, text(u"remark"_s)}};
            const QJsonObject request{{u"applicationID"_s, row.id}, {u"issue"_s, issue}};
            co_await gateway.call(u"issue-invoice-application"_s, request);
            break;
        }
        case BusinessAction::InvoiceVoid: {
            if (row.id.isEmpty())
                refuse(u"缺少开票申请标识"_s);
            if (text(u"reason"_s).isEmpty())
                refuse(u"请填写作废原因"_s);
            // The reason sent is the trimmed text from the form.
            const QJsonObject voidRequest{{u"reason"_s, text(u"reason"_s)}};
            const QJsonObject request{{u"applicationID"_s, row.id},
                                      {u"voidRequest"_s, voidRequest}};
            co_await gateway.call(u"void-invoice-application"_s, request);
            break;
        }
    }
}

}  // namespace xianyue::finance
