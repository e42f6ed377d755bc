/*
 * Builds the form for starting an approval request: a scroll area holds the generated fields, a
 * day-count label and the attachment list, with cancel and submit buttons below. buildFields
 * regenerates the whole field list from a value map, and onValueChanged calls it again only when
 * the chosen type crosses between leave and non-leave, carrying the entered values over. submit
 * checks the draft, uploads the attachments through the store, then awaits the Sender and emits
 * created only on success. m_busy blocks overlapping submits, and QPointer checks stop work after
 * the widget is destroyed during an await.
 */
#include "client/office/views/approval_create_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/office/approval_store.h"
#include "client/office/views/approval_attachments.h"
#include "client/ui/form_builder.h"
#include "client/ui/toast.h"
#include "client/ui/upload_control.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace {

// Each label serves as both the shown text and the stored value, so a saved department or approver
// is the label text itself.
QList<ui::SelectOption> optionsOf(const QStringList& labels) {
    QList<ui::SelectOption> options;
    for (const QString& label : labels)
        options.append({label, label});
    return options;
}

QString textOf(const QVariantMap& values, const QString& key) {
    return values.value(key).toString();
}

// Has the single-file signature uploadAll is handed through std::bind; the file is a by-value
// parameter, so it stays in the coroutine frame while the upload is awaited.
QCoro::Task<QString> uploadWith(ApprovalStore* store, ui::ChosenFile file) {
    co_return co_await store->uploadAttachment(file.fileName, file.content, file.contentType);
}

}  // namespace

// m_types keeps only what offeredApprovalTypes returns; the widgets created here without a parent
// get one when they are added to the layouts below.
ApprovalCreateDialog::ApprovalCreateDialog(ApprovalStore& store, QList<ApprovalType> types,
                                           QString applicant, QString contactPhone, Sender send,
                                           QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_types(offeredApprovalTypes(types)),
      m_send(std::move(send)),
      m_form(new ui::FormBuilder),
      m_days(new QLabel),
      m_attachments(new ApprovalAttachmentList),
      m_cancel(new QPushButton(u"取消"_s)),
      m_submit(new QPushButton(u"提交审批"_s)) {
    setObjectName(u"ApprovalCreateDialog"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_form);
    m_days->setObjectName(u"leaveDays"_s);
    bodyLayout->addWidget(m_days);
    auto* attachmentsTitle = new QLabel(u"附件"_s, body);
    attachmentsTitle->setObjectName(u"sectionTitle"_s);
    bodyLayout->addWidget(attachmentsTitle);
    bodyLayout->addWidget(m_attachments);
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAccessibleName(u"取消"_s);
    m_submit->setAccessibleName(u"提交审批"_s);
    m_submit->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);

    // No type_id is preset, so the first build finds no leave type and lays out the amount
    // variant.
    QVariantMap initial;
    initial.insert(u"applicant"_s, applicant);
    initial.insert(u"contact_phone"_s, contactPhone);
    initial.insert(u"leave_type"_s, u"年假"_s);
    buildFields(initial);
    // The changed value itself is ignored; onValueChanged reads the form again.
    connect(m_form, &ui::FormBuilder::valueChanged, this,
            [this](const QString& key, const QVariant&) { onValueChanged(key); });
    connect(m_cancel, &QPushButton::clicked, this, &ApprovalCreateDialog::cancelled);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    // A retry from the attachment list reruns the whole submit, including validation; the m_busy
    // check there keeps it from overlapping a running submit.
    connect(m_attachments, &ApprovalAttachmentList::retryRequested, this, [this] { submit(); });
}

// Returns false when no type is chosen or the chosen id is not among m_types, which the amount
// variant also uses.
bool ApprovalCreateDialog::isLeaveSelected() const {
    const QString id = m_form->value(u"type_id"_s).toString();
    for (const ApprovalType& type : m_types) {
        if (type.id == id)
            return type.isLeave();
    }
    return false;
}

// If the chosen type is no longer offered, type_id is emptied before rebuilding so the select does
// not keep a stale id; every other entered value is carried into the new fields.
void ApprovalCreateDialog::setTypes(QList<ApprovalType> types) {
    m_types = offeredApprovalTypes(types);
    QVariantMap values = m_form->values();
    const QString chosen = values.value(u"type_id"_s).toString();
    if (std::none_of(m_types.cbegin(), m_types.cend(),
                     [&chosen](const ApprovalType& type) { return type.id == chosen; }))
        values.insert(u"type_id"_s, QString());
    buildFields(values);
}

// Any field whose key is missing from values starts empty, except leave_type, which falls back to
// 年假.
void ApprovalCreateDialog::buildFields(const QVariantMap& values) {
    using ui::FieldType;
    QList<ui::SelectOption> typeOptions;
    for (const ApprovalType& type : m_types)
        typeOptions.append({type.name, type.id});
    QList<ui::FormFieldDescription> fields;
    ui::FormFieldDescription type{u"type_id"_s,
                                  u"审批类型"_s,
                                  FieldType::Select,
                                  u"请选择审批类型"_s,
                                  values.value(u"type_id"_s),
                                  typeOptions};
    type.required = true;
    fields.append(type);
    ui::FormFieldDescription applicant{u"applicant"_s, u"申请人"_s, FieldType::Text,
                                       u"请输入申请人姓名"_s, values.value(u"applicant"_s)};
    applicant.required = true;
    fields.append(applicant);
    ui::FormFieldDescription department{
        u"department"_s,
        u"所属部门"_s,
        FieldType::Select,
        u"请选择所属部门"_s,
        values.value(u"department"_s),
        optionsOf({u"运营部"_s, u"销售部"_s, u"计调部"_s, u"财务部"_s, u"综合部"_s})};
    department.allowCreate = true;
    fields.append(department);
    fields.append({u"approver"_s, u"当前审批人"_s, FieldType::Select, u"请选择审批人"_s,
                   values.value(u"approver"_s),
                   optionsOf({u"部门经理"_s, u"财务组"_s, u"企业管理员"_s})});
    ui::FormFieldDescription title{u"title"_s, u"审批标题"_s, FieldType::Text, u"请输入审批标题"_s,
                                   values.value(u"title"_s)};
    title.required = true;
    fields.append(title);

    // Which fields follow depends on the chosen type: leave or an amount.
    const QString chosen = values.value(u"type_id"_s).toString();
    // m_leaveShown records which variant was built; onValueChanged compares it with the current
    // choice to decide whether a rebuild is needed.
    m_leaveShown = std::any_of(m_types.cbegin(), m_types.cend(),
                               [&chosen](const auto& t) { return t.id == chosen && t.isLeave(); });
    if (m_leaveShown) {
        ui::FormFieldDescription kind{
            u"leave_type"_s,
            u"请假类型"_s,
            FieldType::Select,
            u"请选择请假类型"_s,
            values.value(u"leave_type"_s, u"年假"_s),
            optionsOf({u"年假"_s, u"事假"_s, u"病假"_s, u"婚假"_s, u"其他"_s})};
        kind.required = true;
        fields.append(kind);
        ui::FormFieldDescription start{u"start_date"_s, u"请假日期"_s, FieldType::Date,
                                       u"开始日期"_s, values.value(u"start_date"_s)};
        start.required = true;
        fields.append(start);
        fields.append(
            {u"end_date"_s, u"至"_s, FieldType::Date, u"结束日期"_s, values.value(u"end_date"_s)});
        ui::FormFieldDescription handover{u"handover"_s, u"工作交接人"_s, FieldType::Text,
                                          u"请输入交接人姓名"_s, values.value(u"handover"_s)};
        handover.required = true;
        fields.append(handover);
        fields.append({u"contact_phone"_s, u"紧急联系电话"_s, FieldType::Text, u"请输入联系电话"_s,
                       values.value(u"contact_phone"_s)});
    } else {
        // Amount accepts 0 up to 1e10 with two decimals, and the spinner steps by 100.
        ui::FormFieldDescription amount{u"amount"_s, u"申请金额"_s, FieldType::Number,
                                        u"请输入申请金额"_s, values.value(u"amount"_s)};
        amount.required = true;
        amount.min = 0;
        amount.max = 1e10;
        amount.precision = 2;
        amount.step = 100;
        fields.append(amount);
    }
    ui::FormFieldDescription description{u"description"_s, u"审批说明"_s, FieldType::Textarea,
                                         u"请填写审批事由、关联业务及需要说明的事项"_s,
                                         values.value(u"description"_s)};
    description.required = true;
    // The leave variant gets a four-row description box, the amount variant three.
    description.rows = m_leaveShown ? 4 : 3;
    fields.append(description);
    m_form->setFields(fields);
    // Lengths are set only after setFields, because the editors exist only then. qobject_cast
    // yields null for a field that was not built (handover and contact_phone in the amount
    // variant) or is not a line edit, so those are skipped.
    for (const auto& [key, limit] :
         {std::pair{u"applicant"_s, 50}, std::pair{u"title"_s, 100}, std::pair{u"handover"_s, 50},
          std::pair{u"contact_phone"_s, 30}}) {
        if (auto* line = qobject_cast<QLineEdit*>(m_form->editor(key)))
            line->setMaxLength(limit);
    }
    // Called after every build so the label matches the new variant; in the amount variant it is
    // hidden.
    updateDays();
}

// Switching between two non-leave types, or between two leave types, keeps the current fields
// untouched; only a change of variant rebuilds. Date edits only recount days.
void ApprovalCreateDialog::onValueChanged(const QString& key) {
    if (key == u"type_id"_s) {
        const QVariantMap values = m_form->values();
        if (isLeaveSelected() != m_leaveShown)
            buildFields(values);
        return;
    }
    if (key == u"start_date"_s || key == u"end_date"_s)
        updateDays();
}

// The label reads "共 N 天" only for a positive count; in the amount variant, or when the count is
// zero or less, it is emptied and hidden.
void ApprovalCreateDialog::updateDays() {
    const int days = m_leaveShown ? inclusiveLeaveDays(m_form->value(u"start_date"_s).toString(),
                                                       m_form->value(u"end_date"_s).toString())
                                  : 0;
    m_days->setText(days > 0 ? u"共 "_s + QString::number(days) + u" 天"_s : QString());
    m_days->setVisible(days > 0);
}

// Reads whichever fields are currently built. Amount is set only when that field exists and is
// formatted with two decimals, e.g. 1234.5 becomes "1234.50". leave_type falls back to 年假 even in
// the amount variant.
ApprovalDraft ApprovalCreateDialog::draft() const {
    const QVariantMap values = m_form->values();
    ApprovalDraft draft;
    draft.typeId = textOf(values, u"type_id"_s);
    draft.title = textOf(values, u"title"_s);
    draft.applicant = textOf(values, u"applicant"_s);
    draft.department = textOf(values, u"department"_s);
    draft.approver = textOf(values, u"approver"_s);
    draft.description = textOf(values, u"description"_s);
    if (values.contains(u"amount"_s))
        draft.amount = QString::number(values.value(u"amount"_s).toDouble(), 'f', 2);
    draft.leaveType = values.value(u"leave_type"_s, u"年假"_s).toString();
    draft.startDate = textOf(values, u"start_date"_s);
    draft.endDate = textOf(values, u"end_date"_s);
    draft.handover = textOf(values, u"handover"_s);
    draft.contactPhone = textOf(values, u"contact_phone"_s);
    return draft;
}

// Only submit is disabled; cancel stays usable while busy.
void ApprovalCreateDialog::setBusy(bool busy) {
    m_busy = busy;
    m_submit->setEnabled(!busy);
    m_submit->setText(busy ? u"提交中…"_s : u"提交审批"_s);
}

QCoro::Task<void> ApprovalCreateDialog::submit() {
    if (m_busy)
        co_return;
    // Used after each await to detect that the dialog was deleted meanwhile.
    const QPointer<ApprovalCreateDialog> self(this);
    ApprovalDraft draft = this->draft();
    // The refusal check uses the currently chosen type rather than m_leaveShown.
    if (const auto refusal = approvalDraftRefusal(draft, isLeaveSelected())) {
        ui::toastWarning(this, *refusal);
        co_return;
    }
    setBusy(true);
    // The store pointer is bound into uploadWith so the upload callable does not reach the store
    // through this.
    ApprovalStore* store = &m_store;
    try {
        auto uploaded =
            co_await m_attachments->uploadAll(std::bind(&uploadWith, store, std::placeholders::_1));
        draft.attachments = std::move(uploaded);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        setBusy(false);
        ui::toastWarning(this, error.message().isEmpty() ? u"附件上传失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    // The Sender is copied so the callable outlives the await even if the dialog is destroyed
    // meanwhile.
    const Sender send = m_send;
    const ActionOutcome outcome = co_await send(draft);
    if (!self)
        co_return;
    setBusy(false);
    // On failure busy is already cleared and the content kept; created is emitted only for a
    // successful outcome.
    if (!outcome.ok) {
        ui::toastWarning(this, outcome.message.isEmpty() ? u"发起审批失败"_s : outcome.message);
        co_return;
    }
    Q_EMIT created(outcome);
}

}  // namespace xianyue::office
