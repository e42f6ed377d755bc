/*
 * Builds the leave-quota form and the employee picker that both it and the management view use.
 * The draft's mode (create, edit, batch, generate) decides which widgets exist. Edit shows the
 * employee as fixed text and disables year and type; generate drops the type field and changes the
 * total's label, minimum and note. draft() reads the widgets back over the initial draft. submit()
 * validates that draft with leaveQuotaDraftRefusal, hands it to the saver and emits saved only
 * when the save succeeds.
 */
#include "client/office/views/leave_quota_form.h"

#include "client/ui/form_builder.h"
#include "client/ui/remote_select.h"
#include "client/ui/toast.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace {

// Adapts a QuotaUserPage to the picker's page: the total is narrowed to int, and each user becomes
// an option labelled with the name and valued by the id.
QCoro::Task<ui::RemotePage> searchPage(LeaveQuotaForm::UserSearch search, QString keyword,
                                       int page) {
    const QuotaUserPage users = co_await search(page, keyword);
    ui::RemotePage result;
    result.total = int(users.total);
    for (const QuotaUser& user : users.users)
        result.options.append({user.name, user.id});
    co_return result;
}

}  // namespace

ui::RemoteSelect* makeQuotaUserPicker(LeaveQuotaForm::UserSearch search, bool multiple,
                                      QWidget* parent) {
    auto* picker = new ui::RemoteSelect(parent);
    picker->setPlaceholder(u"搜索并选择员工（含管理员）"_s);
    picker->setAccessibleName(u"员工"_s);
    picker->setMultiple(multiple);
    picker->setPageSize(20);
    // The picker passes keyword, page and page size; the size is ignored, and search takes page
    // before keyword.
    picker->setFetch([search](QString keyword, int page, int) {
        return searchPage(search, std::move(keyword), page);
    });
    return picker;
}

LeaveQuotaForm::LeaveQuotaForm(LeaveQuotaDraft draft, UserSearch search, Saver save,
                               QWidget* parent)
    : QWidget(parent),
      m_initial(std::move(draft)),
      m_save_(std::move(save)),
      m_form(new ui::FormBuilder),
      m_cancel(new QPushButton(u"取消"_s)),
      m_save(new QPushButton(m_initial.mode == u"generate" ? u"生成配额"_s : u"保存配额"_s)) {
    setObjectName(u"LeaveQuotaForm"_s);
    const bool edit = m_initial.mode == u"edit";
    const bool generate = m_initial.mode == u"generate";
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* employeeLabel = new QLabel(u"员工"_s, this);
    layout->addWidget(employeeLabel);
    // Edit has no picker, so m_picker stays null and draft() keeps the initial users; with no user
    // the label falls back to a placeholder name.
    if (edit) {
        const QString name =
            m_initial.users.isEmpty() ? u"未命名员工"_s : m_initial.users.first().name;
        auto* fixed = new QLabel(name, this);
        fixed->setObjectName(u"quotaEmployee"_s);
        layout->addWidget(fixed);
    } else {
        // Only batch allows several employees; create and generate pick one. The initial users are
        // shown as already chosen.
        m_picker = makeQuotaUserPicker(std::move(search), m_initial.mode == u"batch", this);
        QList<ui::SelectOption> chosen;
        for (const QuotaUser& user : m_initial.users)
            chosen.append({user.name, user.id});
        m_picker->setSelectedOptions(chosen);
        layout->addWidget(m_picker);
    }

    using ui::FieldType;
    QList<ui::FormFieldDescription> fields;
    ui::FormFieldDescription year{u"year"_s, u"年份"_s, FieldType::Number};
    year.min = 1;
    year.max = 9999;
    year.value = m_initial.year;
    year.required = true;
    year.disabled = edit;
    fields.append(year);
    // Generate has no type field, so draft() keeps the type from the initial draft.
    if (!generate) {
        ui::FormFieldDescription type{u"type"_s, u"假期类型"_s, FieldType::Select};
        for (const QString& code : leaveTypeCodes())
            type.options.append({leaveTypeLabel(code), code});
        type.value = m_initial.type;
        type.required = true;
        type.disabled = edit;
        fields.append(type);
    }
    ui::FormFieldDescription total{
        u"total_days"_s, generate ? u"年假总额度（天）"_s : u"总额度（天）"_s, FieldType::Number};
    // Generate needs a total above zero, while the other modes accept 0. All modes step by 0.5 and
    // show one decimal.
    total.min = generate ? 0.1 : 0;
    total.max = 9999.9;
    total.step = 0.5;
    total.precision = 1;
    total.value = m_initial.totalDays;
    total.required = true;
    fields.append(total);
    m_form->setColumns(1);
    m_form->setFields(fields);
    layout->addWidget(m_form);
    auto* note = new QLabel(
        generate
            ? u"为所选员工补建该年份缺少的年假、病假（5 天）、事假（3 天）配额；已有配额保持不变。"_s
            : u"调整总额度不会修改请假审批产生的已用与预占天数。"_s,
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAccessibleName(u"取消"_s);
    m_save->setAccessibleName(m_save->text());
    m_save->setProperty("variant", u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &LeaveQuotaForm::cancelled);
    connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
}

LeaveQuotaDraft LeaveQuotaForm::draft() const {
    // Starts from the initial draft, so fields without a widget (quota id, used and reserved days)
    // pass through unchanged.
    LeaveQuotaDraft draft = m_initial;
    if (m_picker) {
        draft.users.clear();
        for (const ui::SelectOption& option : m_picker->selectedOptions())
            draft.users.append({option.value, option.label});
    }
    // The number editor yields a double, which is rounded to a whole year.
    draft.year = qRound(m_form->value(u"year"_s).toDouble());
    // editor(type) is null in generate mode, where that field was never added.
    if (m_form->editor(u"type"_s))
        draft.type = m_form->value(u"type"_s).toString();
    // Rounded to one decimal, e.g. 7.26 → 72.6 → 73 → 7.3.
    draft.totalDays = std::round(m_form->value(u"total_days"_s).toDouble() * 10) / 10;
    return draft;
}

QCoro::Task<void> LeaveQuotaForm::submit() {
    // m_busy drops a second click while a save is awaited; the save button is disabled for the
    // same span.
    if (m_busy)
        co_return;
    const QPointer<LeaveQuotaForm> self(this);
    // The draft is read and checked before busy is set, so a refusal leaves the form ready to
    // edit.
    const LeaveQuotaDraft current = draft();
    if (const auto refusal = leaveQuotaDraftRefusal(current)) {
        ui::toastWarning(this, *refusal);
        co_return;
    }
    m_busy = true;
    m_save->setEnabled(false);
    // The saver is copied into the frame so the awaited call does not read the member; the
    // QPointer then decides whether the form may be touched.
    const Saver save = m_save_;
    const ActionOutcome outcome = co_await save(current);
    if (!self)
        co_return;
    m_busy = false;
    m_save->setEnabled(true);
    // On failure every field keeps its value; an empty message is replaced by a default text.
    if (!outcome.ok) {
        ui::toastWarning(this, outcome.message.isEmpty() ? u"保存配额失败"_s : outcome.message);
        co_return;
    }
    // saved is emitted after busy is cleared and the button is re-enabled, so a handler may close
    // the form.
    Q_EMIT saved(outcome);
}

}  // namespace xianyue::office
