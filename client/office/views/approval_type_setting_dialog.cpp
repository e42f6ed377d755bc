/*
 * Lists approval types in a six-column table and edits one type at a time in the form below it.
 * Each save, status toggle or delete is sent through the Runner callback under an action label; on
 * success, refresh fetches the list again through the Reloader and redraws the table. m_editingId
 * holds the id of the type loaded into the form and is empty when the form describes a new type.
 * m_busy is set while a save, toggle or delete call is pending, and each of those checks it on
 * entry. Every coroutine keeps a QPointer to the dialog and checks it after each await, because
 * the dialog can be destroyed while a call is pending.
 */
#include "client/office/views/approval_type_setting_dialog.h"

#include "client/core/api/api_error.h"
#include "client/ui/confirm_box.h"
#include "client/ui/form_builder.h"
#include "client/ui/switch_input.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {

// The table starts with zero rows and fillTable adds them. Calling startNew last leaves the form
// ready for a new type, with a suggested sort value derived from the types passed in.
ApprovalTypeSettingDialog::ApprovalTypeSettingDialog(QList<ApprovalType> types, Runner run,
                                                     Reloader reload, QWidget* parent)
    : QWidget(parent),
      m_types(std::move(types)),
      m_run(std::move(run)),
      m_reload(std::move(reload)),
      m_table(new QTableWidget(0, 6)),
      m_form(new ui::FormBuilder),
      m_new(new QPushButton(u"新建审批类型"_s)),
      m_cancelEdit(new QPushButton(u"取消编辑"_s)),
      m_save(new QPushButton(u"保存类型"_s)) {
    setObjectName(u"ApprovalTypeSettingDialog"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* top = new QHBoxLayout;
    auto* intro =
        new QLabel(u"维护本企业可用的审批类型，新建类型会立即出现在发起审批表单中。"_s, this);
    intro->setWordWrap(true);
    top->addWidget(intro, 1);
    m_new->setAccessibleName(m_new->text());
    top->addWidget(m_new);
    layout->addLayout(top);

    m_table->setHorizontalHeaderLabels(
        {u"类型名称"_s, u"编码"_s, u"排序"_s, u"状态"_s, u"类别"_s, u"操作"_s});
    m_table->setAccessibleName(u"审批类型"_s);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (const auto& [column, width] : {std::pair{1, 130}, std::pair{2, 80}, std::pair{3, 100},
                                        std::pair{4, 80}, std::pair{5, 140}})
        m_table->setColumnWidth(column, width);
    m_table->setMinimumHeight(220);
    layout->addWidget(m_table, 1);

    using ui::FieldType;
    ui::FormFieldDescription name{u"name"_s, u"类型名称"_s, FieldType::Text, u"如：用车申请"_s};
    name.required = true;
    ui::FormFieldDescription code{u"code"_s, u"类型编码"_s, FieldType::Text,
                                  u"如：vehicle_apply"_s};
    ui::FormFieldDescription sort{u"sort"_s, u"排序"_s, FieldType::Number};
    sort.min = 0;
    sort.max = 9999;
    sort.step = 10;
    ui::FormFieldDescription enabled{u"enabled"_s, u"启用状态"_s, FieldType::Switch};
    enabled.value = true;
    m_form->setFields({name, code, sort, enabled});
    layout->addWidget(m_form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelEdit->setAccessibleName(m_cancelEdit->text());
    m_save->setAccessibleName(m_save->text());
    m_save->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_cancelEdit);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(m_new, &QPushButton::clicked, this, &ApprovalTypeSettingDialog::startNew);
    // Cancelling an edit and starting a new type do the same thing: clear m_editingId and reset
    // the form.
    connect(m_cancelEdit, &QPushButton::clicked, this, &ApprovalTypeSettingDialog::startNew);
    // save returns a task, so the lambda starts it and discards the returned task; the coroutine
    // keeps running on its own.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    fillTable();
    startNew();
}

// The returned pointer points into m_types and stays valid only until setTypes replaces that list.
const ApprovalType* ApprovalTypeSettingDialog::find(const QString& id) const {
    for (const ApprovalType& type : m_types) {
        if (type.id == id)
            return &type;
    }
    return nullptr;
}

void ApprovalTypeSettingDialog::setTypes(QList<ApprovalType> types) {
    m_types = std::move(types);
    // If the type being edited is missing from the new list, the form is reset to a new type so
    // that a later save does not send an id the list no longer contains.
    if (!m_editingId.isEmpty() && !find(m_editingId))
        startNew();
    fillTable();
}

void ApprovalTypeSettingDialog::fillTable() {
    // setRowCount keeps any existing rows, and the setItem and setCellWidget calls below replace
    // their old contents, so the table is fully redrawn from m_types.
    m_table->setRowCount(int(m_types.size()));
    for (int row = 0; row < m_types.size(); ++row) {
        const ApprovalType& type = m_types.at(row);
        m_table->setItem(row, 0, new QTableWidgetItem(type.name));
        // An empty code is shown as "-" rather than as an empty cell.
        m_table->setItem(row, 1, new QTableWidgetItem(type.code.isEmpty() ? u"-"_s : type.code));
        m_table->setItem(row, 2, new QTableWidgetItem(QString::number(type.sort)));
        auto* enabledSwitch = new ui::SwitchInput;
        enabledSwitch->setStateTexts(u"启用"_s, u"停用"_s);
        enabledSwitch->setChecked(type.enabled);
        enabledSwitch->setAccessibleName(type.name + u" 启用状态"_s);
        // The lambdas capture the type's id instead of the row index, so each button still targets
        // the same type after the table has been redrawn.
        const QString id = type.id;
        // The switch shows the service's state: a toggle only takes effect through the call.
        connect(enabledSwitch, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
        m_table->setCellWidget(row, 3, enabledSwitch);
        m_table->setItem(row, 4, new QTableWidgetItem(type.system ? u"系统"_s : u"自定义"_s));
        auto* actions = new QWidget;
        auto* actionsLayout = new QHBoxLayout(actions);
        actionsLayout->setContentsMargins(4, 0, 4, 0);
        auto* edit = new QPushButton(u"编辑"_s, actions);
        edit->setAccessibleName(u"编辑 "_s + type.name);
        edit->setProperty("variant", u"text"_s);
        auto* remove = new QPushButton(u"删除"_s, actions);
        remove->setAccessibleName(u"删除 "_s + type.name);
        remove->setProperty("variant", u"text"_s);
        // System types cannot be deleted from the table; remove also refuses them.
        remove->setEnabled(!type.system);
        actionsLayout->addWidget(edit);
        actionsLayout->addWidget(remove);
        connect(edit, &QPushButton::clicked, this, [this, id] { startEdit(id); });
        connect(remove, &QPushButton::clicked, this, [this, id] { this->remove(id); });
        m_table->setCellWidget(row, 5, actions);
    }
}

void ApprovalTypeSettingDialog::startNew() {
    m_editingId.clear();
    // Clears errors left over from an earlier validation. startEdit does not clear them.
    m_form->clearErrors();
    m_form->setValue(u"name"_s, QString());
    m_form->setValue(u"code"_s, QString());
    m_form->setValue(u"sort"_s, nextApprovalTypeSort(m_types));
    m_form->setValue(u"enabled"_s, true);
}

void ApprovalTypeSettingDialog::startEdit(const QString& id) {
    const ApprovalType* type = find(id);
    if (!type)
        return;
    m_editingId = id;
    m_form->setValue(u"name"_s, type->name);
    m_form->setValue(u"code"_s, type->code);
    m_form->setValue(u"sort"_s, type->sort);
    m_form->setValue(u"enabled"_s, type->enabled);
}

QCoro::Task<void> ApprovalTypeSettingDialog::refresh() {
    const QPointer<ApprovalTypeSettingDialog> self(this);
    // The reloader is copied to a local so the callable stays alive during the await even if the
    // dialog is destroyed. Only ApiRequestError is caught here; any other exception propagates to
    // the caller.
    const Reloader reload = m_reload;
    try {
        auto types = co_await reload();
        if (self)
            setTypes(std::move(types));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message());
    }
}

QCoro::Task<void> ApprovalTypeSettingDialog::save() {
    if (m_busy)
        co_return;
    const QPointer<ApprovalTypeSettingDialog> self(this);
    const QString name = m_form->value(u"name"_s).toString().trimmed();
    const QString code = normalisedApprovalTypeCode(m_form->value(u"code"_s).toString());
    // approvalTypeRefusal returns a message when the name or code is unacceptable; that message is
    // shown and nothing is sent.
    if (const auto refusal = approvalTypeRefusal(name, code)) {
        ui::toastWarning(this, *refusal);
        co_return;
    }
    ApprovalType type;
    // An empty id here marks the type as new; otherwise it is the id of the type being edited.
    type.id = m_editingId;
    type.name = name;
    type.code = code;
    bool isNumber = false;
    type.sort = m_form->value(u"sort"_s).toDouble(&isNumber);
    // A sort value that does not parse as a number is sent as 0. For example, "abc" sets isNumber
    // to false, so sort becomes 0.
    if (!isNumber)
        type.sort = 0;
    type.enabled = m_form->value(u"enabled"_s).toBool();
    // The whole type goes in one "type" field, as compact JSON text.
    const QJsonObject values{
        {u"type"_s,
         QString::fromUtf8(QJsonDocument(type.toJson()).toJson(QJsonDocument::Compact))}};
    m_busy = true;
    m_save->setEnabled(false);
    const Runner run = m_run;
    const ActionOutcome outcome = co_await run(u"保存审批类型"_s, values);
    // If the dialog is gone, the function returns at once without touching m_busy or m_save,
    // because both belong to the destroyed object.
    if (!self)
        co_return;
    m_busy = false;
    m_save->setEnabled(true);
    if (!outcome.ok) {
        ui::toastError(this, outcome.message.isEmpty() ? u"保存审批类型失败"_s : outcome.message);
        co_return;
    }
    ui::toastSuccess(this, outcome.message);
    // The form is reset before the reload, so the new list is shown with an empty form.
    startNew();
    co_await refresh();
}

QCoro::Task<void> ApprovalTypeSettingDialog::toggle(QString id) {
    const QPointer<ApprovalTypeSettingDialog> self(this);
    if (m_busy) {
        // The click has already flipped the switch. Redrawing from m_types puts it back to the
        // last known state, because the toggle was not sent.
        fillTable();
        co_return;
    }
    m_busy = true;
    const Runner run = m_run;
    const QJsonObject values{{u"typeID"_s, id}};
    const ActionOutcome outcome = co_await run(u"切换审批类型状态"_s, values);
    if (!self)
        co_return;
    m_busy = false;
    if (!outcome.ok) {
        ui::toastError(this,
                       outcome.message.isEmpty() ? u"更新审批类型状态失败"_s : outcome.message);
        // On failure the redraw puts the switch back to its state in m_types. On success, refresh
        // redraws the table from the service's answer instead.
        fillTable();
        co_return;
    }
    ui::toastSuccess(this, outcome.message);
    co_await refresh();
}

QCoro::Task<void> ApprovalTypeSettingDialog::remove(QString id) {
    const QPointer<ApprovalTypeSettingDialog> self(this);
    const ApprovalType* found = find(id);
    if (!found || m_busy)
        co_return;
    // This check also covers calls that do not come from the disabled table button.
    if (found->system) {
        ui::toastWarning(this, u"系统审批类型不能删除"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"删除审批类型"_s;
    options.message = u"删除“%1”后将不能再用于新建审批，确定继续吗？"_s.arg(found->name);
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    // The user's answer is awaited first, so the dialog may be gone by then; nothing is sent if it
    // is gone or the user declined.
    if (!self || !confirmed)
        co_return;
    m_busy = true;
    const Runner run = m_run;
    const QJsonObject values{{u"typeID"_s, id}};
    const ActionOutcome outcome = co_await run(u"删除审批类型"_s, values);
    if (!self)
        co_return;
    m_busy = false;
    if (!outcome.ok) {
        ui::toastError(this, outcome.message.isEmpty() ? u"删除审批类型失败"_s : outcome.message);
        co_return;
    }
    // If the deleted type was loaded in the form, the form is reset so that a later save does not
    // carry the removed id.
    if (m_editingId == id)
        startNew();
    ui::toastSuccess(this, outcome.message);
    co_await refresh();
}

}  // namespace xianyue::office
