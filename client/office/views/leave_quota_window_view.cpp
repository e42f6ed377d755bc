/*
 * Builds the "leave-quota" window: it reads the payload's mode and draft, shows a LeaveQuotaForm,
 * and gives the form two callbacks that send employee searches and saves to the main window's
 * leave quota page through submitToMainWindow. A search answer is turned back into a
 * QuotaUserPage, and a refused search is thrown as an ApiRequestError so the form sees a failed
 * request. A save returns the outcome unchanged. The window closes on cancel, and also after a
 * successful save, following a success toast. The factory can only be reached once
 * registerLeaveQuotaWindow has added it under kLeaveQuotaWindowKind.
 */
#include "client/office/views/leave_quota_window_view.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/window/window_context.h"
#include "client/office/views/leave_quota_form.h"
#include "client/office/views/leave_quota_management_view.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace {

QCoro::Task<QuotaUserPage> relaySearch(core::WindowContext* context, int page, QString keyword) {
    const QJsonObject values{{u"page"_s, page}, {u"keyword"_s, keyword}};
    const ActionOutcome outcome =
        co_await submitToMainWindow(*context, kLeaveQuotasPageKey.toString(), u"查询配额员工"_s,
                                    values, kOfficeLookupTimeLimit, u"操作失败"_s);
    // A failed outcome is thrown rather than returned as an empty page, so the form can tell "no
    // matching employees" from "the lookup failed".
    if (!outcome.ok)
        throw core::ApiRequestError(outcome.message, 0);
    QuotaUserPage users;
    // A missing or non-integer "total" counts as 0.
    users.total = core::json::toInteger(outcome.data.value(u"total"_s)).value_or(0);
    for (const QJsonValue& row : core::json::toArray(outcome.data.value(u"data"_s))) {
        // Rows that quotaUserFromService rejects are dropped, so `users` can hold fewer entries
        // than the page returned.
        if (auto user = quotaUserFromService(core::json::toObject(row)))
            users.users.append(*user);
    }
    co_return users;
}

QCoro::Task<ActionOutcome> relaySave(core::WindowContext* context, LeaveQuotaDraft draft) {
    // The draft travels as a compact JSON string under "draft" rather than as a nested object,
    // with the mode beside it.
    const QJsonObject values{
        {u"mode"_s, draft.mode},
        {u"draft"_s,
         QString::fromUtf8(QJsonDocument(draft.toJson()).toJson(QJsonDocument::Compact))}};
    co_return co_await submitToMainWindow(*context, kLeaveQuotasPageKey.toString(), u"保存配额"_s,
                                          values, kOfficeSaveTimeLimit, u"操作失败"_s);
}

QWidget* createLeaveQuotaWindowView(core::WindowContext& context, const QJsonValue& payload) {
    return new LeaveQuotaWindowView(context, payload);
}

}  // namespace

LeaveQuotaWindowView::LeaveQuotaWindowView(core::WindowContext& context, const QJsonValue& payload,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"LeaveQuotaWindowView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    const QString mode = object.value(u"mode"_s).toString();
    static const QStringList modes = {u"create"_s, u"edit"_s, u"batch"_s, u"generate"_s};
    // Any mode other than the four listed, or a payload without a draft object, shows an empty
    // state asking the user to reopen the window. In that case m_form stays null.
    if (!modes.contains(mode) || !object.value(u"draft"_s).isObject()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"窗口信息已失效，请关闭后重新打开"_s));
        return;
    }
    LeaveQuotaDraft draft = LeaveQuotaDraft::fromJson(object.value(u"draft"_s).toObject());
    // The payload's mode replaces whatever mode fromJson read from the draft object.
    draft.mode = mode;
    // The callbacks capture only the context pointer, not this view.
    core::WindowContext* window = &context;
    m_form = new LeaveQuotaForm(
        draft,
        [window](int page, QString keyword) {
            return relaySearch(window, page, std::move(keyword));
        },
        [window](LeaveQuotaDraft value) { return relaySave(window, std::move(value)); }, this);
    layout->addWidget(m_form);
    // window() is the top-level widget, so cancelling closes the whole dialog window, not just
    // this view.
    connect(m_form, &LeaveQuotaForm::cancelled, this, [this] { this->window()->close(); });
    connect(m_form, &LeaveQuotaForm::saved, this, [this](const ActionOutcome& outcome) {
        ui::toastSuccess(this, outcome.message);
        this->window()->close();
    });
}

void registerLeaveQuotaWindow() {
    core::registerDialogWindowView(kLeaveQuotaWindowKind.toString(), &createLeaveQuotaWindowView);
}

}  // namespace xianyue::office
