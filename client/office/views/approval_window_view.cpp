/*
 * Builds the window of kind office-approval from its payload's mode: the create form, the
 * type-settings table or one request's detail. A mode is built only when its data parses, so
 * anything else gets a header and an empty-state notice instead. Writes go through free relay
 * functions that send a label and values to the main window's approvals page, while type reloads
 * go straight to ApprovalStore. A decision on a detail first passes through askDecision, then
 * decide sends it and, when it succeeds, swaps in the record returned in the answer.
 */
#include "client/office/views/approval_window_view.h"

#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/window/window_context.h"
#include "client/office/approval_store.h"
#include "client/office/views/approval_create_dialog.h"
#include "client/office/views/approval_detail_dialog.h"
#include "client/office/views/approval_type_setting_dialog.h"
#include "client/office/views/decision_prompt.h"
#include "client/ui/page_header.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace {

// The relay calls of a window, as free functions: the window may close while one waits.
QCoro::Task<ActionOutcome> relayAction(core::WindowContext* context, QString label,
                                       QJsonObject values) {
    // Label and values are taken by value, so the coroutine frame owns them for as long as the
    // relay is awaited.
    co_return co_await submitToMainWindow(*context, kApprovalsPageKey.toString(), label, values,
                                          kOfficeSaveTimeLimit, u"审批操作失败"_s);
}

// Same relay as relayAction, but with the fixed label 提交审批 and values produced by the draft's
// toValues.
QCoro::Task<ActionOutcome> relayDraft(core::WindowContext* context, ApprovalDraft draft) {
    co_return co_await submitToMainWindow(*context, kApprovalsPageKey.toString(), u"提交审批"_s,
                                          draft.toValues(), kOfficeSaveTimeLimit,
                                          u"发起审批失败"_s);
}

// Holds only the store pointer, so the settings dialog's reload does not depend on this view.
QCoro::Task<QList<ApprovalType>> reloadTypes(ApprovalStore* store) {
    co_return co_await store->loadTypes();
}

// Factory that registerApprovalWindow binds to the window kind; the constructor reads the payload.
QWidget* createApprovalWindowView(core::WindowContext& context, const QJsonValue& payload) {
    return new ApprovalWindowView(context, payload);
}

}  // namespace

// Exactly one of m_create, m_types or m_detail is set, or none of them for the empty state; the
// accessors return null for the others.
ApprovalWindowView::ApprovalWindowView(core::WindowContext& context, const QJsonValue& payload,
                                       QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"ApprovalWindowView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    const QString mode = object.value(u"mode"_s).toString();
    // Example: mode create without an approvalTypes array, or mode detail whose record fails
    // approvalFromService, falls through to the empty state.
    if (mode == u"create"_s && object.value(u"approvalTypes"_s).isArray())
        buildCreate(object);
    else if (mode == u"type-settings"_s && object.value(u"approvalTypes"_s).isArray())
        buildTypeSettings(object);
    else if (mode == u"detail"_s && approvalFromService(object.value(u"record"_s).toObject()))
        buildDetail(object);
    else {
        layout->addWidget(new ui::DesktopPageHeader(u"审批管理"_s, QString(), this));
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到窗口数据"_s), 1);
    }
}

void ApprovalWindowView::buildCreate(const QJsonObject& payload) {
    // The draft callback captures the context pointer rather than this, so submitting does not
    // read the view.
    core::WindowContext* context = &m_context;
    m_create = new ApprovalCreateDialog(
        m_context.store<ApprovalStore>(),
        approvalTypesFromService(payload.value(u"approvalTypes"_s)),
        payload.value(u"applicant"_s).toString(), payload.value(u"contactPhone"_s).toString(),
        [context](ApprovalDraft draft) { return relayDraft(context, std::move(draft)); }, this);
    layout()->addWidget(m_create);
    connect(m_create, &ApprovalCreateDialog::cancelled, this, [this] { window()->close(); });
    // The toast is shown on this view before the window closes.
    connect(m_create, &ApprovalCreateDialog::created, this, [this](const ActionOutcome& outcome) {
        ui::toastSuccess(this, outcome.message);
        window()->close();
    });
}

void ApprovalWindowView::buildTypeSettings(const QJsonObject& payload) {
    core::WindowContext* context = &m_context;
    ApprovalStore* store = &m_context.store<ApprovalStore>();
    // Changes from the table go to relayAction with the dialog's own label, and the list is read
    // back through the store.
    m_types = new ApprovalTypeSettingDialog(
        approvalTypesFromService(payload.value(u"approvalTypes"_s)),
        [context](QString label, QJsonObject values) {
            return relayAction(context, std::move(label), std::move(values));
        },
        [store] { return reloadTypes(store); }, this);
    layout()->addWidget(m_types);
}

void ApprovalWindowView::buildDetail(const QJsonObject& payload) {
    ApprovalStore* store = &m_context.store<ApprovalStore>();
    // The constructor already checked that this parse yields a record, so the dereference holds.
    m_detail = new ApprovalDetailDialog(
        *approvalFromService(payload.value(u"record"_s).toObject()),
        [store](const QString& address) { return store->resolveAttachment(address); }, this);
    layout()->addWidget(m_detail);
    connect(m_detail, &ApprovalDetailDialog::closeRequested, this, [this] { window()->close(); });
    connect(m_detail, &ApprovalDetailDialog::decisionRequested, this, [this](const QString& label) {
        // The prompt can outlive the view, so the answer is dropped if the view is gone by then.
        const QPointer<ApprovalWindowView> self(this);
        askDecision(this, label, [self, label](const QString& remark) {
            if (self)
                self->decide(label, remark);
        });
    });
}

void ApprovalWindowView::decide(const QString& label, const QString& remark) {
    // m_deciding blocks a second decision while one is in flight; m_detail is null when the window
    // was built in another mode.
    if (m_deciding || !m_detail)
        return;
    m_deciding = true;
    m_detail->setBusy(true);
    const QPointer<ApprovalWindowView> self(this);
    // The decision label itself is the action label; the values carry only the record id and the
    // remark.
    const QJsonObject values{{u"recordID"_s, m_detail->record().id}, {u"remark"_s, remark}};
    // Capture-less coroutine with its arguments by value, so its frame never reads this; the
    // QPointer shows after the await whether the view still exists.
    [](QPointer<ApprovalWindowView> view, core::WindowContext* context, QString action,
       QJsonObject data) -> QCoro::Task<void> {
        const ActionOutcome outcome = co_await relayAction(context, action, data);
        if (!view)
            co_return;
        // Busy state is cleared before the result is checked, so a failed decision leaves the
        // detail usable for a retry.
        view->m_deciding = false;
        view->m_detail->setBusy(false);
        if (!outcome.ok) {
            ui::toastWarning(view, outcome.message);
            co_return;
        }
        // If the answer has no parsable record, the old one stays on screen and only the toast
        // appears.
        if (auto fresh = approvalFromService(outcome.data))
            view->m_detail->setRecord(std::move(*fresh));
        ui::toastSuccess(view, outcome.message);
    }(self, &m_context, label, values);
}

// Binds the window kind to the factory so dialog windows of this kind build an ApprovalWindowView.
void registerApprovalWindow() {
    core::registerDialogWindowView(kApprovalWindowKind.toString(), &createApprovalWindowView);
}

}  // namespace xianyue::office
