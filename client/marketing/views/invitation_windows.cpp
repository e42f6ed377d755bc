/*
 * Builds the content of the three invitation windows and relays each submission to the window
 * named by the payload's replyTo, then waits for that window's answer. The constructor reads the
 * payload, picks one of three forms by kind, and connects that form's submitted signal to send
 * with its own topic and fields. send marks the view busy and emits the event with recordId,
 * replyTo and a fresh requestID. It then waits for a matching result, the time limit, or the
 * target window closing, and only a success answer closes this window. registerInvitationWindows
 * maps each kind name to a factory that builds this view.
 */
#include "client/marketing/views/invitation_windows.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/window_event_wait.h"
#include "client/core/window/window_context.h"
#include "client/marketing/views/activity_detail_panel.h"
#include "client/marketing/views/invitation_customer_picker.h"
#include "client/marketing/views/invitation_forms.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include "host/event_hub.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::marketing::activity {

InvitationWindowView::InvitationWindowView(core::WindowContext& context, QString kind,
                                           const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(std::move(kind)), m_payload(payload.toObject()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    const ActivityWindowFacts facts = ActivityWindowFacts::fromJson(m_payload);
    // Without an activity id or a replyTo target there is nowhere to send a result, so only an
    // empty state is shown. All three form pointers then stay null, and setBusy checks each one
    // before use.
    if (facts.activityId.isEmpty() || m_payload.value(u"replyTo"_s).toString().isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到活动信息"_s));
        return;
    }
    // Used by every form's cancelled signal; it closes the top-level window that hosts this view,
    // not only the widget.
    const auto closeWindow = [this] { window()->close(); };
    // Any kind other than the first two, including an unknown name, falls through to the edit form
    // in the final branch.
    if (m_kind == kInvitationsWindowKind) {
        m_picker = new InvitationCustomerPicker(m_context, facts, u"确认添加"_s, this);
        layout->addWidget(m_picker);
        connect(m_picker, &InvitationCustomerPicker::cancelled, this, closeWindow);
        connect(m_picker, &InvitationCustomerPicker::submitted, this,
                [this](const QStringList& ids, const QString& day, const QString& period) {
                    // The returned task is not awaited. The toast text counts the ids, so three
                    // selected customers give "已选择 3 位邀约客户".
                    send(u"activity:invitation-selection"_s,
                         {{u"customerIDs"_s, QJsonArray::fromStringList(ids)},
                          {u"attendanceDate"_s, day},
                          {u"attendancePeriod"_s, period}},
                         u"已选择 %1 位邀约客户"_s.arg(ids.size()),
                         u"无法将邀约客户同步回活动详情窗口"_s);
                });
    } else if (m_kind == kTemporaryInvitationWindowKind) {
        // A missing stores array gives an empty list; entries without id or name give empty
        // strings.
        QList<StoreChoice> stores;
        for (const QJsonValue& store : m_payload.value(u"stores"_s).toArray())
            stores.append({store.toObject().value(u"id"_s).toString(),
                           store.toObject().value(u"name"_s).toString()});
        m_walkIn = new TemporaryInvitationForm(facts, stores, u"确认临时邀约"_s, this);
        layout->addWidget(m_walkIn);
        connect(m_walkIn, &TemporaryInvitationForm::cancelled, this, closeWindow);
        connect(m_walkIn, &TemporaryInvitationForm::submitted, this,
                [this](const TemporaryInvitation& values) {
                    send(u"activity:temporary-invitation-submit"_s,
                         {{u"customerName"_s, values.customerName},
                          {u"customerPhone"_s, values.customerPhone},
                          {u"storeID"_s, values.storeId},
                          {u"attendanceDate"_s, values.attendanceDate},
                          {u"attendancePeriod"_s, values.attendancePeriod},
                          {u"autoCheckin"_s, values.checkInNow},
                          {u"remark"_s, values.remark}},
                         u"已提交临时邀约"_s, u"无法将临时邀约同步回活动详情窗口"_s);
                });
    } else {
        // The edit form starts from the invitation's current values carried in the payload;
        // missing keys become empty strings.
        const InvitationChange current{m_payload.value(u"invitationId"_s).toString(),
                                       m_payload.value(u"attendanceDate"_s).toString(),
                                       m_payload.value(u"attendancePeriod"_s).toString(),
                                       m_payload.value(u"remark"_s).toString()};
        m_edit = new InvitationEditForm(facts, current, u"保存"_s, this);
        layout->addWidget(m_edit);
        connect(m_edit, &InvitationEditForm::cancelled, this, closeWindow);
        connect(m_edit, &InvitationEditForm::submitted, this,
                [this](const InvitationChange& values) {
                    send(u"activity:invitation-edit-submit"_s,
                         {{u"invitationId"_s, values.invitationId},
                          {u"attendanceDate"_s, values.attendanceDate},
                          {u"attendancePeriod"_s, values.attendancePeriod},
                          {u"remark"_s, values.remark}},
                         u"邀约信息已更新"_s, u"更新邀约信息失败"_s);
                });
    }
}

void InvitationWindowView::setBusy(bool busy) {
    // m_waiting is the flag send checks, so a second submission during a pending one is dropped.
    // The picker only has its submit button disabled, while the other two forms handle busy
    // themselves.
    m_waiting = busy;
    if (m_picker)
        m_picker->submitButton()->setEnabled(!busy);
    if (m_walkIn)
        m_walkIn->setBusy(busy);
    if (m_edit)
        m_edit->setBusy(busy);
}

QCoro::Task<void> InvitationWindowView::send(QString topic, QJsonObject values, QString sentText,
                                             QString failureText) {
    // Guards against the view being destroyed during the co_await; after resuming, no member is
    // touched unless self is still set.
    const QPointer<InvitationWindowView> self(this);
    // A submission arriving while another is waiting returns at once, with no toast and no
    // answered signal.
    if (m_waiting)
        co_return;
    host::EventHub* events = m_context.events();
    const QString target = m_payload.value(u"replyTo"_s).toString();
    // With no event hub or no own label, no answer could be addressed back, so only the failure
    // toast shows. Nothing is sent and answered is not emitted.
    if (!events || m_context.label().isEmpty()) {
        ui::toastError(this, failureText);
        co_return;
    }
    const QString requestId = core::makeRequestId(u"activity-window");
    const QString label = m_context.label();
    // The wait is created before the emit so an early answer is observed. It accepts only results
    // whose requestID is this request's and whose replyTo is this window's label, so answers for
    // other windows or earlier requests are ignored.
    core::WindowEventWait wait(
        m_context, core::windowEventName(MarketingActivityDetailPanel::windowResultTopic()),
        [requestId, label](const QJsonObject& result) {
            return result.value(u"requestID"_s).toString() == requestId &&
                   result.value(u"replyTo"_s).toString() == label;
        });
    // Besides a matching answer, the wait also settles when the 30 s limit runs out or when the
    // target window closes.
    wait.startTimeLimit(kPanelAnswerLimit);
    wait.endWhenPeerCloses(target);
    // These three keys are inserted after the form's values, so they overwrite any same-named form
    // keys.
    values.insert(u"recordId"_s, m_payload.value(u"recordId"_s));
    values.insert(u"replyTo"_s, target);
    values.insert(u"requestID"_s, requestId);
    // Busy spans the whole wait; it is cleared only after settling and only if the view still
    // exists.
    setBusy(true);
    events->emitTo(target, core::windowEventName(topic), values, label);
    co_await wait.settled();
    if (!self)
        co_return;
    setBusy(false);
    if (wait.outcome() != core::WindowEventWait::Outcome::Received) {
        // The detail is gone or did not answer: the input stays for another try.
        ui::toastError(this, failureText);
        Q_EMIT answered(false, failureText);
        co_return;
    }
    // A missing success key reads as false, so such an answer counts as a failure.
    const bool success = wait.payload().value(u"success"_s).toBool();
    const QString message = wait.payload().value(u"message"_s).toString();
    if (!success) {
        // The detail window's message is shown when it is non-empty, otherwise the caller's
        // failure text.
        const QString shown = message.isEmpty() ? failureText : message;
        ui::toastError(this, shown);
        Q_EMIT answered(false, shown);
        co_return;
    }
    ui::toastSuccess(this, sentText);
    Q_EMIT answered(true, sentText);
    // Closing only on success keeps the form's input for another try on every failure path above.
    window()->close();
}

void registerInvitationWindows() {
    for (const QStringView kind :
         {kInvitationsWindowKind, kTemporaryInvitationWindowKind, kInvitationEditWindowKind}) {
        const QString name = kind.toString();
        core::registerDialogWindowView(
            name, [name](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
                return new InvitationWindowView(context, name, payload);
            });
    }
}

}  // namespace xianyue::marketing::activity
