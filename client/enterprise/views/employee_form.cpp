/*
 * Builds the dialog payloads for adding or editing an employee and for resetting a password, turns
 * submitted form values into a request body, and adds employee-specific behaviour to each employee
 * form dialog. registerEmployeeFormBehaviour registers a factory under the employees page key and
 * the save-employee action label. That factory creates an EmployeeFormBehaviour as a child of each
 * dialog. The behaviour caps editor lengths and refills identity fields when the id number loses
 * focus. It keeps the primary store in step with the chosen stores, shows the scope box, and
 * routes submission through guardedSubmit. guardedSubmit checks the form with employeeFormRefusal
 * and asks for confirmation of organisation changes before it calls the dialog's submit.
 */
#include "client/enterprise/views/employee_form.h"

#include "client/core/common/dates.h"
#include "client/modules/dialogs/action_form_extensions.h"
#include "client/modules/dialogs/module_action_dialog.h"
#include "client/ui/confirm_box.h"
#include "client/ui/form_builder.h"
#include "client/ui/toast.h"

#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {
namespace {

// Turns each named option into a select option, with the trimmed name as the label and the id as
// the value. Order and duplicates are kept as given.
QList<modules::Option> optionsOf(const QList<NamedOption>& list) {
    QList<modules::Option> options;
    for (const NamedOption& entry : list)
        options.append({entry.name.trimmed(), entry.id});
    return options;
}

// When the value is undefined, f.value is left untouched, so the fields of a new employee keep
// FormField's default value rather than an explicit undefined.
modules::FormField field(const QString& key, const QString& label, modules::FieldType type,
                         const QString& placeholder, const QJsonValue& value, bool required) {
    modules::FormField f;
    f.key = key;
    f.label = label;
    f.type = type;
    f.placeholder = placeholder;
    if (!value.isUndefined())
        f.value = value;
    f.required = required;
    return f;
}

// A missing key or a non-string value yields an empty string, so callers treat it the same as a
// blank entry.
QString text(const QJsonObject& values, const QString& key) {
    return values.value(key).toString().trimmed();
}

// Keeps trimmed, non-empty strings in first-seen order and drops repeats. For example, [" a", "b",
// "a", ""] becomes ["a", "b"]. A non-array value gives an empty list.
QStringList textList(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue entry : value.toArray()) {
        const QString item = entry.toString().trimmed();
        if (!item.isEmpty() && !list.contains(item))
            list.append(item);
    }
    return list;
}

// A primary store missing from store_ids is appended, so comparisons see the same membership the
// body will send. For example, stores [s1] with primary s2 become [s1, s2].
Organisation organisationOf(const QVariantMap& values) {
    Organisation organisation;
    organisation.departmentId = values.value(u"department_id"_s).toString();
    organisation.storeIds = values.value(u"store_ids"_s).toStringList();
    organisation.primaryStoreId = values.value(u"primary_store_id"_s).toString();
    if (!organisation.primaryStoreId.isEmpty() &&
        !organisation.storeIds.contains(organisation.primaryStoreId))
        organisation.storeIds.append(organisation.primaryStoreId);
    return organisation;
}

// Maps option value to label for every description whose key matches. If several descriptions
// share a key, their options are merged, and a later label wins for the same value.
QHash<QString, QString> labelsOf(const ui::FormBuilder& form, const QString& key) {
    QHash<QString, QString> labels;
    for (const ui::FormFieldDescription& description : form.fields()) {
        if (description.key != key)
            continue;
        for (const ui::SelectOption& option : description.options)
            labels.insert(option.value, option.label);
    }
    return labels;
}

// The page's additions to one employee form; it lives as long as the form.
class EmployeeFormBehaviour : public QObject {
public:
    // Because the dialog is the parent, this object is destroyed with the dialog, and m_form is
    // read once from it here.
    explicit EmployeeFormBehaviour(modules::ModuleActionDialog& dialog)
        : QObject(&dialog), m_dialog(&dialog), m_form(dialog.form()) {
        const QVariantMap initial = m_form->values();
        // Only an edited record has an earlier organisation to compare against. When adding,
        // m_before stays empty, which later turns off the change confirmation.
        if (dialog.payload().recordId)
            m_before = organisationOf(initial);
        m_departments = labelsOf(*m_form, u"department_id"_s);
        m_stores = labelsOf(*m_form, u"store_ids"_s);
        // Phone numbers are capped at 11 characters and the id number at 18. The cap is applied
        // only where the editor really is a QLineEdit.
        for (const auto& [key, length] : {std::pair{u"phone"_s, 11}, std::pair{u"id_card"_s, 18},
                                          std::pair{u"emergency_phone"_s, 11}}) {
            if (auto* edit = qobject_cast<QLineEdit*>(m_form->editor(key)))
                edit->setMaxLength(length);
        }
        // The filter lets eventFilter see focus-out on the id editor and run the identity fill
        // then.
        if (QWidget* idCard = m_form->editor(u"id_card"_s))
            idCard->installEventFilter(this);
        buildScopeBox();
        connect(m_form, &ui::FormBuilder::valueChanged, this,
                [this](const QString& key, const QVariant&) { onValueChanged(key); });
        // Submitting goes through the checks and the confirmation below first.
        QObject::disconnect(m_form, &ui::FormBuilder::submitRequested, m_dialog, nullptr);
        // Both the form's submit signal and the primary button are first cut from the dialog's own
        // handlers. Otherwise those handlers would still run alongside guardedSubmit.
        QObject::disconnect(dialog.primaryButton(), &QPushButton::clicked, m_dialog, nullptr);
        connect(m_form, &ui::FormBuilder::submitRequested, this, [this] { guardedSubmit(); });
        connect(dialog.primaryButton(), &QPushButton::clicked, this, [this] { guardedSubmit(); });
    }

    QLabel* scopeBox() const { return m_scope; }

protected:
    // The event is still passed to the base filter afterwards, so the editor processes its
    // focus-out normally.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && watched == m_form->editor(u"id_card"_s))
            applyIdentityFill();
        return QObject::eventFilter(watched, event);
    }

private:
    // The box is inserted directly below the form, but only when the form's parent uses a
    // QVBoxLayout. The text is filled at once from the initial values.
    void buildScopeBox() {
        auto* box = new QWidget;
        box->setObjectName(u"employeeScopeBox"_s);
        box->setStyleSheet(
            u"#employeeScopeBox { background: #f0f6ff; border: 1px solid #cfe0fb; "
            "border-radius: 8px; }"_s);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(14, 10, 14, 10);
        auto* heading = new QLabel(u"保存影响范围"_s, box);
        heading->setStyleSheet(u"font-weight: 600;"_s);
        layout->addWidget(heading);
        m_scope = new QLabel(box);
        m_scope->setObjectName(u"employeeScopeLines"_s);
        m_scope->setWordWrap(true);
        m_scope->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_scope);
        if (auto* body = qobject_cast<QVBoxLayout*>(m_form->parentWidget()->layout()))
            body->insertWidget(body->indexOf(m_form) + 1, box);
        updateScope();
    }

    // Recomputes the lines from m_before, which is empty when adding, and the current
    // organisation. The department and store label maps gathered at construction are passed along
    // with them.
    void updateScope() {
        const QStringList lines =
            saveScopeLines(m_before, organisationOf(m_form->values()), m_departments, m_stores);
        m_scope->setText(lines.join(u"\n"_s));
    }

    // When the chosen stores change, primaryStoreAfter picks the primary store. The result is
    // written back only when it differs from the current one.
    void onValueChanged(const QString& key) {
        if (key == u"store_ids"_s) {
            const QStringList chosen = m_form->value(u"store_ids"_s).toStringList();
            const QString primary = m_form->value(u"primary_store_id"_s).toString();
            const QString next = primaryStoreAfter(chosen, primary);
            if (next != primary && !(primary.isEmpty() && next.isEmpty()))
                m_form->setValue(u"primary_store_id"_s, next);
        }
        // The scope text depends only on these three organisation keys, so other edits skip the
        // refresh.
        if (key == u"department_id"_s || key == u"store_ids"_s || key == u"primary_store_id"_s)
            updateScope();
    }

    // fillFromIdentity receives the id, birthday, gender and today's Shanghai date. Each field is
    // written back only when its value differs, so untouched fields are not set again.
    void applyIdentityFill() {
        const IdentityFill fill = fillFromIdentity(
            m_form->value(u"id_card"_s).toString(), m_form->value(u"birthday"_s).toString(),
            m_form->value(u"gender"_s).toString(), core::todayInShanghai());
        if (fill.idCard != m_form->value(u"id_card"_s).toString())
            m_form->setValue(u"id_card"_s, fill.idCard);
        if (fill.birthday != m_form->value(u"birthday"_s).toString())
            m_form->setValue(u"birthday"_s, fill.birthday);
        if (fill.gender != m_form->value(u"gender"_s).toString())
            m_form->setValue(u"gender"_s, fill.gender);
    }

    void guardedSubmit() {
        // m_asking blocks a second confirmation box while one is open. A missing or busy dialog
        // also ends the call.
        if (!m_dialog || m_dialog->isBusy() || m_asking)
            return;
        applyIdentityFill();
        // The window path keeps the primary store among the chosen stores.
        const QStringList chosen = m_form->value(u"store_ids"_s).toStringList();
        const QString primary = m_form->value(u"primary_store_id"_s).toString();
        // For example, stores [a] with primary b become [a, b] before validation.
        if (!primary.isEmpty() && !chosen.contains(primary))
            m_form->setValue(u"store_ids"_s, QStringList(chosen) << primary);
        // The values are read after the identity fill and the store fix, so the check and the
        // submit both see the corrected form.
        const QJsonObject values = m_dialog->values();
        if (const auto refusal = employeeFormRefusal(values)) {
            ui::toastWarning(m_dialog, *refusal);
            return;
        }
        // When adding, m_before is empty, so changes is empty and the form is submitted without
        // confirmation.
        const QStringList changes =
            m_before ? organisationChangeLines(*m_before, organisationOf(m_form->values()),
                                               m_departments, m_stores)
                     : QStringList();
        if (changes.isEmpty()) {
            m_dialog->submit();
            return;
        }
        ui::ConfirmOptions options;
        options.title = u"确认组织关系变更"_s;
        options.message = changes.join(u"\n"_s);
        options.confirmText = u"确认保存"_s;
        options.cancelText = u"返回修改"_s;
        options.danger = true;
        // The flag is set before the box opens and cleared in finished, whatever the answer.
        m_asking = true;
        ui::ConfirmBox* box = ui::ConfirmBox::open(m_dialog, options);
        // The QPointer copy lets the callback skip submit if the dialog was destroyed while the
        // box was open.
        const QPointer<modules::ModuleActionDialog> dialog(m_dialog);
        connect(box, &ui::ConfirmBox::finished, this, [this, dialog](bool confirmed) {
            m_asking = false;
            if (confirmed && dialog)
                dialog->submit();
        });
    }

    // m_form is owned by the dialog, and m_before holds the organisation at opening for an edited
    // record. m_asking is true only while a confirmation box is open.
    QPointer<modules::ModuleActionDialog> m_dialog;
    ui::FormBuilder* m_form;
    std::optional<Organisation> m_before;
    QHash<QString, QString> m_departments;
    QHash<QString, QString> m_stores;
    QLabel* m_scope = nullptr;
    bool m_asking = false;
};

}  // namespace

// With no employee, the value lambda returns Undefined, so each field keeps its default. Otherwise
// it reads the given member, so value(&Employee::name) becomes QJsonValue(e->name).
modules::ActionDialogPayload employeeFormPayload(const EmployeeFormContext& context,
                                                 const EmployeeFormChoices& choices) {
    using modules::FieldType;
    const std::optional<Employee>& e = context.employee;
    const auto value = [&e](auto member) -> QJsonValue {
        return e ? QJsonValue((*e).*member) : QJsonValue(QJsonValue::Undefined);
    };
    modules::ActionDialogPayload payload;
    payload.title = e ? u"编辑员工"_s : u"添加员工"_s;
    payload.subtitle = u"员工的组织归属、门店范围和登录账号由服务端统一校验。"_s;
    payload.width = u"900px"_s;
    payload.primaryText = u"保存"_s;
    payload.pageKey = kEmployeesPageKey.toString();
    payload.actionLabel = kSaveEmployeeAction.toString();
    payload.actionKind = u"employee-form"_s;
    if (e)
        payload.recordId = e->id;

    QList<modules::FormField>& f = payload.fields;
    modules::FormField avatar =
        field(u"avatar"_s, u"头像"_s, FieldType::Image, u"支持 PNG、JPG、WEBP，最大 5MB。"_s,
              value(&Employee::avatar), false);
    f.append(avatar);
    f.append(field(u"name"_s, u"姓名"_s, FieldType::Text, u"请输入姓名"_s, value(&Employee::name),
                   true));
    modules::FormField gender = field(u"gender"_s, u"性别"_s, FieldType::Select, u"请选择性别"_s,
                                      value(&Employee::gender), true);
    gender.options = {{u"男"_s, u"male"_s}, {u"女"_s, u"female"_s}};
    f.append(gender);
    f.append(field(u"phone"_s, u"电话"_s, FieldType::Text, u"请输入手机号"_s,
                   value(&Employee::phone), true));
    f.append(field(u"email"_s, u"邮箱"_s, FieldType::Text, u"请输入邮箱"_s, value(&Employee::email),
                   false));
    // left(10) keeps only the first ten characters, the date part of a longer timestamp string.
    f.append(field(u"birthday"_s, u"出生日期"_s, FieldType::Date, QString(),
                   e ? QJsonValue(e->birthday.left(10)) : QJsonValue(QJsonValue::Undefined),
                   false));
    f.append(field(u"id_card"_s, u"身份证号"_s, FieldType::Text, u"请输入18位身份证号"_s,
                   value(&Employee::idCard), false));
    modules::FormField department = field(u"department_id"_s, u"部门"_s, FieldType::Select,
                                          u"请选择部门"_s, value(&Employee::departmentId), true);
    department.options = optionsOf(choices.departments);
    f.append(department);

    // Stores lock only when editing without the store permission. A new employee can always choose
    // stores.
    const bool storesLocked = e && !context.canAssignStores;
    QList<NamedOption> stores = choices.stores;
    if (e) {
        // Stores the employee belongs to stay choosable even when no longer active.
        for (const QString& id : storeMembership(*e)) {
            // A membership id missing from the active list is appended. Its label is the primary
            // store name when it is the primary store and that name is known, and the bare id
            // otherwise.
            const bool known = std::any_of(stores.cbegin(), stores.cend(),
                                           [&id](const NamedOption& o) { return o.id == id; });
            if (!known)
                stores.append({id,
                               id == e->primaryStoreId && !e->primaryStoreName.isEmpty()
                                   ? e->primaryStoreName
                                   : id,
                               {}});
        }
    }
    modules::FormField storeIds =
        field(u"store_ids"_s, u"所属门店"_s, FieldType::MultiSelect, u"请选择所属门店"_s,
              e ? QJsonValue(QJsonArray::fromStringList(storeMembership(*e)))
                : QJsonValue(QJsonValue::Undefined),
              true);
    // Both store fields share the extended list, so an inactive current primary store can still be
    // shown and selected.
    storeIds.options = optionsOf(stores);
    storeIds.disabled = storesLocked;
    f.append(storeIds);
    modules::FormField primary = field(u"primary_store_id"_s, u"主门店"_s, FieldType::Select,
                                       u"请选择主门店"_s, value(&Employee::primaryStoreId), true);
    primary.options = optionsOf(stores);
    primary.disabled = storesLocked;
    f.append(primary);
    modules::FormField role = field(u"role_id"_s, u"角色"_s, FieldType::Select, u"请选择角色"_s,
                                    value(&Employee::roleId), true);
    role.options = optionsOf(choices.roles);
    f.append(role);
    // A new employee starts as "active". An edited one shows employeeStatusCode of the record.
    modules::FormField status =
        field(u"status"_s, u"员工状态"_s, FieldType::Select, u"请选择员工状态"_s,
              e ? QJsonValue(employeeStatusCode(*e)) : QJsonValue(u"active"_s), true);
    status.options = {{u"在职"_s, u"active"_s},
                      {u"试用期"_s, u"probation"_s},
                      {u"离职"_s, u"resigned"_s},
                      {u"停职"_s, u"suspended"_s}};
    f.append(status);
    // Account fields appear only for an edited employee who has a userId, and only with
    // canUpdateAccount. Any account status other than "disabled" is shown as "active".
    if (e && !e->userId.isEmpty() && context.canUpdateAccount) {
        f.append(field(u"username"_s, u"登录账号"_s, FieldType::Text, u"请输入登录账号"_s,
                       e->username, true));
        modules::FormField account =
            field(u"account_status"_s, u"账号状态"_s, FieldType::Select, QString(),
                  accountStatusCode(*e) == u"disabled"_s ? u"disabled"_s : u"active"_s, false);
        account.options = {{u"已激活"_s, u"active"_s}, {u"不可用"_s, u"disabled"_s}};
        f.append(account);
    }
    f.append(field(u"entry_date"_s, u"入职日期"_s, FieldType::Date, QString(),
                   e ? QJsonValue(e->entryDate.left(10)) : QJsonValue(QJsonValue::Undefined),
                   false));
    modules::FormField education = field(u"education"_s, u"学历"_s, FieldType::Select,
                                         u"请选择学历"_s, value(&Employee::education), false);
    // The value of each education option equals its label.
    for (const QString& level : {u"高中"_s, u"大专"_s, u"本科"_s, u"硕士"_s, u"博士"_s})
        education.options.append({level, level});
    f.append(education);
    f.append(field(u"address"_s, u"地址"_s, FieldType::Text, u"请输入地址"_s,
                   value(&Employee::address), false));
    f.append(field(u"emergency_contact"_s, u"紧急联系人"_s, FieldType::Text, u"请输入紧急联系人"_s,
                   value(&Employee::emergencyContact), false));
    f.append(field(u"emergency_phone"_s, u"紧急联系电话"_s, FieldType::Text,
                   u"请输入紧急联系电话"_s, value(&Employee::emergencyPhone), false));
    return payload;
}

// Two required password fields with no initial values. The length and character rules named in the
// subtitle are not checked in this function.
modules::ActionDialogPayload resetPasswordPayload(const Employee& employee) {
    modules::ActionDialogPayload payload;
    payload.title = u"重置密码"_s;
    payload.subtitle = u"新密码需为 8-72 位，并包含大小写字母和数字。"_s;
    payload.width = u"440px"_s;
    payload.primaryText = u"确认重置"_s;
    payload.pageKey = kEmployeesPageKey.toString();
    payload.actionLabel = kResetPasswordAction.toString();
    payload.actionKind = u"reset-password"_s;
    payload.recordId = employee.id;
    payload.fields = {field(u"new_password"_s, u"新密码"_s, modules::FieldType::Password,
                            u"8-72 位，包含大小写字母和数字"_s, QJsonValue::Undefined, true),
                      field(u"confirm_password"_s, u"确认新密码"_s, modules::FieldType::Password,
                            u"请再次输入新密码"_s, QJsonValue::Undefined, true)};
    return payload;
}

// Gender is checked first with its own message. The five other required keys share one message,
// and the first empty one ends the check. A value of only spaces counts as empty.
std::optional<QString> employeeFormRefusal(const QJsonObject& values) {
    if (text(values, u"gender"_s).isEmpty())
        return u"请选择性别"_s;
    for (const QString& key :
         {u"name"_s, u"phone"_s, u"department_id"_s, u"role_id"_s, u"primary_store_id"_s}) {
        if (text(values, key).isEmpty())
            return u"请完整填写员工姓名、手机号、部门、角色和主门店"_s;
    }
    return std::nullopt;
}

// fillFromIdentity is applied to the id, birthday and gender before anything else, and the body
// takes gender and id_card from its result.
QJsonObject employeeBody(const QJsonObject& values, bool withAccount, const QDate& today) {
    const IdentityFill fill = fillFromIdentity(
        text(values, u"id_card"_s), text(values, u"birthday"_s), text(values, u"gender"_s), today);
    QJsonObject body;
    // These keys are always sent trimmed, even when empty, so clearing a field sends an empty
    // string.
    for (const QString& key :
         {u"name"_s, u"phone"_s, u"email"_s, u"department_id"_s, u"primary_store_id"_s,
          u"role_id"_s, u"education"_s, u"address"_s, u"emergency_contact"_s, u"emergency_phone"_s})
        body.insert(key, text(values, key));
    body.insert(u"gender"_s, fill.gender);
    body.insert(u"id_card"_s, fill.idCard);
    if (!fill.birthday.isEmpty())
        body.insert(u"birthday"_s, fill.birthday);
    // Empty entry and birth dates are left out of the body rather than sent as empty strings.
    if (const QString entry = text(values, u"entry_date"_s); !entry.isEmpty())
        body.insert(u"entry_date"_s, entry);
    const QString status = text(values, u"status"_s);
    // A missing status defaults to "active", matching the form's default for new employees.
    body.insert(u"status"_s, status.isEmpty() ? u"active"_s : status);
    QStringList stores = textList(values.value(u"store_ids"_s));
    const QString primary = text(values, u"primary_store_id"_s);
    // The primary store is appended to the deduplicated store list when it is missing. This
    // repeats the store fix of guardedSubmit for values that did not pass through it.
    if (!primary.isEmpty() && !stores.contains(primary))
        stores.append(primary);
    body.insert(u"store_ids"_s, QJsonArray::fromStringList(stores));
    // A value that is not an image data address, including an empty one, passes through
    // scaledAvatar unchanged.
    body.insert(u"avatar"_s, scaledAvatar(text(values, u"avatar"_s)));
    if (withAccount) {
        body.insert(u"username"_s, text(values, u"username"_s));
        // Any account status other than "disabled" is sent as "active".
        body.insert(u"account_status"_s, text(values, u"account_status"_s) == u"disabled"_s
                                             ? u"disabled"_s
                                             : u"active"_s);
    }
    return body;
}

// The input is returned unchanged when it is not an image data address, has no comma, cannot be
// decoded or already fits. Otherwise it is scaled to fit keeping its aspect ratio and always
// re-encoded as PNG. For example, 1024×512 with maxSide 256 becomes 256×128.
QString scaledAvatar(const QString& dataUrl, int maxSide) {
    const qsizetype comma = dataUrl.indexOf(u',');
    if (!dataUrl.startsWith(u"data:image/"_s) || comma < 0)
        return dataUrl;
    QImage image;
    // Only the base64 part after the first comma is decoded. QImage guesses the format from the
    // decoded bytes.
    if (!image.loadFromData(QByteArray::fromBase64(dataUrl.mid(comma + 1).toLatin1())))
        return dataUrl;
    if (image.width() <= maxSide && image.height() <= maxSide)
        return dataUrl;
    const QImage scaled =
        image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(bytes.toBase64());
}

// Each dialog opened for this page and action gets a new behaviour object, owned by that dialog
// through its parent.
void registerEmployeeFormBehaviour() {
    modules::registerActionFormBehaviour(
        kEmployeesPageKey.toString(), kSaveEmployeeAction.toString(),
        [](modules::ModuleActionDialog& dialog) { new EmployeeFormBehaviour(dialog); });
}

}  // namespace xianyue::enterprise
