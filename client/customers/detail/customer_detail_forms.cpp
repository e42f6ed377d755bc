/*
 * Builds the small forms the customer detail view opens for tags, owner, merge and relatives, all
 * sharing the layout and behaviour of DetailFormBase. The base lays out a fields area, a hidden
 * red problem label and a cancel/confirm row. Each subclass adds its inputs to fields_ through
 * addField, then calls finish to label the confirm button. A confirm click first clears any old
 * problem and then calls the subclass's confirm, which either shows a problem or emits submitted
 * with the chosen value. Cancel emits cancelled without validating.
 */
#include "client/customers/detail/customer_detail_forms.h"

#include "client/customers/customer_pickers.h"
#include "client/customers/customer_relatives.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// Plain text keeps label contents, such as customer names, from being read as rich-text markup.
QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The caption is parented to the input's own parent and made its buddy. The input's accessible
// name is set to the caption text, so assistive tools and tests can find an input by its visible
// label.
void addField(QVBoxLayout* layout, const QString& label, QWidget* input) {
    auto* parent = input->parentWidget();
    QLabel* caption = fieldLabel(label, parent);
    caption->setBuddy(input);
    input->setAccessibleName(label);
    layout->addWidget(caption);
    layout->addWidget(input);
}

}  // namespace

// The vertical order is fields, problem label, stretch, then buttons, so the stretch pushes the
// buttons to the bottom. The confirm button starts without text until a subclass calls finish.
DetailFormBase::DetailFormBase(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    // Created without a parent; addLayout below reparents it into this widget's layout.
    fields_ = new QVBoxLayout;
    fields_->setSpacing(6);
    layout->addLayout(fields_);
    problem_ = fieldLabel(QString(), this);
    problem_->setObjectName(u"formProblem"_s);
    problem_->setStyleSheet(u"color: #dc2626;"_s);
    problem_->hide();
    layout->addWidget(problem_);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(u"取消"_s, this);
    cancel_->setAccessibleName(u"取消"_s);
    confirm_ = new QPushButton(this);
    confirm_->setProperty("variant", u"primary"_s);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &DetailFormBase::cancelled);
    // Clearing first stops a message from an earlier failed attempt from lingering after the user
    // corrects the input, while confirm can still set a fresh one.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        showProblem(QString());
        confirm();
    });
}

// Text and accessible name are set together, so the button can be found by its caption. Every
// subclass constructor here calls this last.
void DetailFormBase::finish(const QString& confirmText) {
    confirm_->setText(confirmText);
    confirm_->setAccessibleName(confirmText);
    confirm_->setDefault(true);
}

// An empty text hides the label and raises no toast; any other text shows the label and also pops
// a warning toast.
void DetailFormBase::showProblem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        ui::toastWarning(this, text);
}

QString DetailFormBase::problem() const {
    return problem_->text();
}

// Only confirm is disabled while busy, so the user can still cancel during a pending request.
void DetailFormBase::setBusy(bool busy) {
    confirm_->setEnabled(!busy);
}

CustomerTagsForm::CustomerTagsForm(const QList<ReferenceOption>& options, const QStringList& chosen,
                                   QWidget* parent)
    : DetailFormBase(parent), input_(new ui::MultiSelectInput(this)) {
    // An option with an empty label falls back to showing its value, so it never appears as a
    // blank row.
    QList<ui::SelectOption> choices;
    for (const ReferenceOption& option : options)
        choices.append({option.label.isEmpty() ? option.value : option.label, option.value});
    input_->setOptions(choices);
    input_->setPlaceholder(u"请选择客户标签"_s);
    // Values are applied after setOptions so the chosen tags have matching options to select.
    input_->setValues(chosen);
    addField(fields_, u"客户标签"_s, input_);
    finish(u"保存"_s);
}

void CustomerTagsForm::confirm() {
    Q_EMIT submitted(input_->values());
}

CustomerOwnerForm::CustomerOwnerForm(const QList<OwnerCandidate>& owners,
                                     const QString& currentOwnerId, QWidget* parent)
    : DetailFormBase(parent), input_(new ui::SelectInput(this)) {
    QList<ui::SelectOption> choices;
    for (const OwnerCandidate& owner : owners)
        choices.append({owner.name, owner.id});
    input_->setOptions(choices);
    input_->setPlaceholder(u"请选择已开通账号且在职的员工"_s);
    input_->setValue(currentOwnerId);
    addField(fields_, u"负责人"_s, input_);
    finish(u"确认分配"_s);
}

void CustomerOwnerForm::confirm() {
    // An empty selection is rejected with a message and nothing is emitted.
    if (input_->value().isEmpty()) {
        showProblem(u"请选择负责人"_s);
        return;
    }
    Q_EMIT submitted(input_->value());
}

CustomerMergeForm::CustomerMergeForm(core::WindowContext& context, const QString& customerId,
                                     QWidget* parent)
    : DetailFormBase(parent), picker_(new CustomerRemoteSelect(context, this)) {
    auto* warning =
        fieldLabel(u"合并后，重复客户的资料与业务记录会归入当前客户，原客户不可恢复。"_s, this);
    warning->setWordWrap(true);
    warning->setStyleSheet(
        u"color: #b45309; background: #fff7e6; padding: 8px; border-radius: 6px;"_s);
    fields_->addWidget(warning);
    // The current customer's id is passed as the excluded id, so the customer cannot be picked to
    // merge into itself.
    picker_->setExcludedId(customerId);
    picker_->setPlaceholder(u"请选择要合并的客户"_s);
    addField(fields_, u"重复客户"_s, picker_);
    finish(u"确认合并"_s);
}

void CustomerMergeForm::confirm() {
    if (picker_->value().isEmpty()) {
        showProblem(u"请选择要合并的重复客户"_s);
        return;
    }
    Q_EMIT submitted(picker_->value());
}

CustomerRelationDialog::CustomerRelationDialog(const CustomerRecord& customer,
                                               const QJsonObject& relative, QWidget* parent)
    : DetailFormBase(parent), original_(relative) {
    auto* notice =
        fieldLabel(u"当前主客户：%1（%2）"_s.arg(customer.customerName, customer.customerId), this);
    notice->setWordWrap(true);
    notice->setStyleSheet(
        u"color: #1d4ed8; background: #eef4ff; padding: 8px; border-radius: 6px;"_s);
    fields_->addWidget(notice);
    auto* grid = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // Both columns get stretch 1, so they share the width equally; the fields below alternate
    // between left and right.
    grid->addLayout(left, 1);
    grid->addSpacing(16);
    grid->addLayout(right, 1);
    fields_->addLayout(grid);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(u"请输入姓名"_s);
    addField(left, u"姓名"_s, name_);
    relation_ = new ui::SelectInput(this);
    QList<ui::SelectOption> relations;
    for (const RelationGroup& group : relationGroups()) {
        // Each group contributes a dashed header row with a value prefixed "group:", followed by
        // that group's relation options in order.
        relations.append({u"—— %1 ——"_s.arg(group.label), u"group:"_s + group.label, true});
        for (const RelationOption& option : group.options)
            relations.append({option.label, option.code});
    }
    relation_->setOptions(relations);
    relation_->setPlaceholder(u"请选择关系"_s);
    addField(right, u"关系"_s, relation_);
    gender_ = new ui::SelectInput(this);
    gender_->setOptions({{u"男"_s, u"male"_s}, {u"女"_s, u"female"_s}, {u"其他"_s, u"other"_s}});
    addField(left, u"性别"_s, gender_);
    birthday_ = new ui::DateInput(this);
    addField(right, u"生日"_s, birthday_);
    idCard_ = new QLineEdit(this);
    idCard_->setMaxLength(18);
    addField(left, u"身份证号"_s, idCard_);
    passport_ = new QLineEdit(this);
    addField(right, u"护照号"_s, passport_);
    phone_ = new QLineEdit(this);
    phone_->setMaxLength(11);
    addField(left, u"联系电话"_s, phone_);
    remark_ = new ui::TextArea(this);
    remark_->setRows(3);
    addField(fields_, u"备注"_s, remark_);
    // Runs only after every input exists and the relation and gender options are set, so stored
    // values can be matched to options.
    setValue(relative);
    finish(u"保存"_s);
}

// A missing or empty relative_id gives the "add" title; any non-empty id gives "edit". For
// example, {} gives the add title and {"relative_id":"r1"} gives the edit title.
QString CustomerRelationDialog::title() const {
    return original_.value(u"relative_id"_s).toString().isEmpty() ? u"添加关系人"_s
                                                                  : u"编辑关系人"_s;
}

void CustomerRelationDialog::setValue(const QJsonObject& relative) {
    name_->setText(relative.value(u"name"_s).toString());
    relation_->setValue(relative.value(u"relation"_s).toString());
    gender_->setValue(relative.value(u"gender"_s).toString());
    birthday_->setValue(relative.value(u"birthday"_s).toString());
    idCard_->setText(relative.value(u"id_card"_s).toString());
    passport_->setText(relative.value(u"passport"_s).toString());
    phone_->setText(relative.value(u"phone"_s).toString());
    remark_->setPlainText(relative.value(u"remark"_s).toString());
}

// Starting from original_ carries every key the form does not edit, such as relative_id, into the
// result. For example, {"relative_id":"r1","name":"A"} with the name changed to B becomes
// {"relative_id":"r1","name":"B",…} plus the other seven fields.
QJsonObject CustomerRelationDialog::value() const {
    QJsonObject relative = original_;
    relative.insert(u"name"_s, name_->text());
    relative.insert(u"relation"_s, relation_->value());
    relative.insert(u"gender"_s, gender_->value());
    relative.insert(u"birthday"_s, birthday_->value());
    relative.insert(u"id_card"_s, idCard_->text());
    relative.insert(u"passport"_s, passport_->text());
    relative.insert(u"phone"_s, phone_->text());
    relative.insert(u"remark"_s, remark_->toPlainText());
    return relative;
}

// relativeInputProblem returns an empty string when the input is acceptable. Any other text blocks
// the submit and is shown to the user.
void CustomerRelationDialog::confirm() {
    const QJsonObject relative = value();
    if (const QString problem = relativeInputProblem(relative); !problem.isEmpty()) {
        showProblem(problem);
        return;
    }
    Q_EMIT submitted(relative);
}

}  // namespace xianyue::customers
