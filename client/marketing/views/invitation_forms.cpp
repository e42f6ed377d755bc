/*
 * Implements the two small invitation forms and what they share: the JSON round trip of
 * ActivityWindowFacts, the cancel/submit footer, and a remark box capped at kRemarkLimit
 * characters. Each form lays its inputs on a grid and bounds the date to the event's days. On
 * submit it runs check(), which returns the first failing message, shown as a warning toast, or
 * fills the value struct that submitted() carries. Cancel only emits cancelled(), and setBusy()
 * only enables or disables the submit button.
 */
#include "client/marketing/views/invitation_forms.h"

#include "client/marketing/views/activity_widgets.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace xianyue::marketing::activity {

// activityId goes out under the key "recordId"; fromJson reads it back from the same key.
QJsonObject ActivityWindowFacts::toJson() const {
    return {{u"recordId"_s, activityId},
            {u"startDate"_s, startDate},
            {u"endDate"_s, endDate},
            {u"upcoming"_s, upcoming}};
}

// Missing keys read as empty strings and false. The brace order follows the struct's field order.
ActivityWindowFacts ActivityWindowFacts::fromJson(const QJsonObject& object) {
    return {object.value(u"recordId"_s).toString(), object.value(u"startDate"_s).toString(),
            object.value(u"endDate"_s).toString(), object.value(u"upcoming"_s).toBool()};
}

// form->layout() must already be a QBoxLayout, since it is cast without a check. The footer is
// appended after everything already in that layout. cancel may be null when the caller does not
// need the cancel button.
QPushButton* addFormFooter(QWidget* form, const QString& submitText, QPushButton** cancel) {
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancelButton = new QPushButton(u"取消"_s, form);
    cancelButton->setAccessibleName(u"取消"_s);
    auto* submit = new QPushButton(submitText, form);
    submit->setAccessibleName(submitText);
    submit->setProperty("variant", u"primary"_s);
    submit->setDefault(true);
    footer->addWidget(cancelButton);
    footer->addWidget(submit);
    static_cast<QBoxLayout*>(form->layout())->addLayout(footer);
    if (cancel)
        *cancel = cancelButton;
    return submit;
}

namespace {

// The limit is enforced while typing. Example: pasting 205 characters leaves the first 200 with
// the cursor at the end. The setPlainText call raises textChanged again, but the text is then
// within the limit, so it does not repeat.
ui::TextArea* remarkInput(QWidget* parent, const QString& placeholder) {
    auto* remark = new ui::TextArea(parent);
    remark->setRows(3);
    remark->setPlaceholderText(placeholder);
    // At most 200 characters: longer text is cut as it is typed.
    QObject::connect(remark, &ui::TextArea::textChanged, remark, [remark] {
        const QString text = remark->toPlainText();
        if (text.size() > kRemarkLimit) {
            remark->setPlainText(text.left(kRemarkLimit));
            remark->moveCursor(QTextCursor::End);
        }
    });
    return remark;
}

}  // namespace

// The store count is kept for check(): a store is required only when there are two or more.
TemporaryInvitationForm::TemporaryInvitationForm(const ActivityWindowFacts& facts,
                                                 const QList<StoreChoice>& stores,
                                                 const QString& submitText, QWidget* parent)
    : QWidget(parent), m_storeCount(int(stores.size())) {
    setObjectName(u"temporaryInvitationForm"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* gridHost = new QWidget(this);
    auto* grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(12);
    layout->addWidget(gridHost);
    m_name = new QLineEdit;
    m_name->setPlaceholderText(u"请输入客户姓名"_s);
    m_phone = new QLineEdit;
    m_phone->setPlaceholderText(u"请输入手机号"_s);
    m_store = new ui::SelectInput;
    QList<ui::SelectOption> options;
    for (const StoreChoice& store : stores)
        options.append({store.name, store.id});
    m_store->setOptions(options);
    m_store->setPlaceholder(u"请选择门店"_s);
    // A single store is preselected, so check() never asks for it.
    if (stores.size() == 1)
        m_store->setValue(stores.first().id);
    m_date = new ui::DateInput;
    m_date->setValue(facts.startDate);
    boundDateInput(m_date, facts.startDate, facts.endDate);
    m_period = periodSelect(nullptr);
    m_checkIn = new QCheckBox(u"保存后立即签到"_s);
    m_checkIn->setAccessibleName(u"保存后立即签到"_s);
    // "立即签到" starts ticked unless the event is still upcoming.
    m_checkIn->setChecked(!facts.upcoming);
    m_remark = remarkInput(nullptr, u"可选，如：现场临时到访"_s);
    addLabelled(grid, 0, 0, u"客户姓名"_s, m_name);
    addLabelled(grid, 1, 0, u"联系电话"_s, m_phone);
    addLabelled(grid, 2, 0, u"归属门店"_s, m_store);
    addLabelled(grid, 3, 0, u"参加日期"_s, m_date);
    addLabelled(grid, 4, 0, u"参加时段"_s, m_period);
    grid->addWidget(m_checkIn, 5, 0);
    m_checkIn->setParent(gridHost);
    addLabelled(grid, 6, 0, u"备注"_s, m_remark);
    layout->addStretch(1);
    QPushButton* cancel = nullptr;
    m_submit = addFormFooter(this, submitText, &cancel);
    connect(cancel, &QPushButton::clicked, this, &TemporaryInvitationForm::cancelled);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        TemporaryInvitation values;
        if (const std::optional<QString> failure = check(&values)) {
            ui::toastWarning(this, *failure);
            return;
        }
        Q_EMIT submitted(values);
    });
}

// The checks run in order: name and phone, then date and period, then the store (only with more
// than one store). With zero or one store an empty storeId passes. The remark is trimmed and cut
// to kRemarkLimit again here. With a null values pointer the form is only validated.
std::optional<QString> TemporaryInvitationForm::check(TemporaryInvitation* values) const {
    TemporaryInvitation form{m_name->text().trimmed(),
                             m_phone->text().trimmed(),
                             m_store->value(),
                             m_date->value(),
                             m_period->value(),
                             m_checkIn->isChecked(),
                             m_remark->toPlainText().trimmed().left(kRemarkLimit)};
    if (form.customerName.isEmpty() || form.customerPhone.isEmpty())
        return u"请填写客户姓名和联系电话"_s;
    if (form.attendanceDate.isEmpty() || form.attendancePeriod.isEmpty())
        return attendanceMissingText();
    if (m_storeCount > 1 && form.storeId.isEmpty())
        return u"请选择归属门店"_s;
    if (values)
        *values = form;
    return std::nullopt;
}

void TemporaryInvitationForm::setBusy(bool busy) {
    m_submit->setEnabled(!busy);
}

// The invitation id comes from current and is never edited. An empty current period shows as
// "morning".
InvitationEditForm::InvitationEditForm(const ActivityWindowFacts& facts,
                                       const InvitationChange& current, const QString& submitText,
                                       QWidget* parent)
    : QWidget(parent), m_invitationId(current.invitationId) {
    setObjectName(u"invitationEditForm"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* gridHost = new QWidget(this);
    auto* grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(12);
    layout->addWidget(gridHost);
    m_date = new ui::DateInput;
    m_date->setValue(current.attendanceDate);
    boundDateInput(m_date, facts.startDate, facts.endDate);
    m_period = periodSelect(nullptr);
    m_period->setValue(current.attendancePeriod.isEmpty() ? u"morning"_s
                                                          : current.attendancePeriod);
    m_remark = remarkInput(nullptr, u"请输入备注"_s);
    m_remark->setPlainText(current.remark);
    addLabelled(grid, 0, 0, u"参加日期"_s, m_date);
    addLabelled(grid, 1, 0, u"参加时段"_s, m_period);
    addLabelled(grid, 2, 0, u"备注"_s, m_remark);
    layout->addStretch(1);
    QPushButton* cancel = nullptr;
    m_submit = addFormFooter(this, submitText, &cancel);
    connect(cancel, &QPushButton::clicked, this, &InvitationEditForm::cancelled);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        InvitationChange values;
        if (const std::optional<QString> failure = check(&values)) {
            ui::toastWarning(this, *failure);
            return;
        }
        Q_EMIT submitted(values);
    });
}

// Same contract as the temporary form's check(): the first failure message, or the filled change
// with the original invitation id.
std::optional<QString> InvitationEditForm::check(InvitationChange* values) const {
    InvitationChange change{m_invitationId, m_date->value(), m_period->value(),
                            m_remark->toPlainText().trimmed().left(kRemarkLimit)};
    if (change.attendanceDate.isEmpty() || change.attendancePeriod.isEmpty())
        return attendanceMissingText();
    if (values)
        *values = change;
    return std::nullopt;
}

// Disables only the submit button; the inputs stay editable.
void InvitationEditForm::setBusy(bool busy) {
    m_submit->setEnabled(!busy);
}

}  // namespace xianyue::marketing::activity
