/*
 * Shows a customer's balance ledger as a paged table and offers a manual balance adjustment form.
 * setCustomer resets the panel, and ensureLoaded or reload fetch a page; every fetch takes a new
 * ticket, so only the newest request's answer is shown. Outside the main window the adjustment
 * opens as a separate window, and when that window closes the panel reloads the ledger and the
 * available balance. In the main window it opens in the page, and submitInPage posts the values,
 * emits balanceChanged and reloads. The adjust button is visible only when the session user has
 * kBalanceAdjustPermission.
 */
#include "client/customers/detail/customer_balance_panel.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_balance_requests.h"
#include "client/customers/detail/customer_detail_rules.h"
#include "client/modules/dialogs/action_dialog_payload.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/orders/detail/detail_widgets.h"
#include "client/orders/order_amounts.h"
#include "client/orders/views/order_form_services.h"
#include "client/ui/pagination.h"
#include "client/ui/toast.h"
#include "host/window_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;
using namespace std::chrono_literals;

namespace {

// Keeps the amount text as the service sent it, only trimmed. A missing or blank value shows
// "0.00".
QString moneyText(const QJsonObject& row, const QString& key) {
    const QString text = json::toText(row.value(key)).value_or(QString()).trimmed();
    return text.isEmpty() ? u"0.00"_s : text;
}

}  // namespace

CustomerBalancePanel::CustomerBalancePanel(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* body = nullptr;
    layout->addWidget(orders::detail::sectionCard(u"余额记录"_s, this, &body));
    auto* head = new QHBoxLayout;
    head->addWidget(orders::detail::plainLabel(u"记录手工调整、售后退款等客户余额变动。"_s,
                                               u"orderDetailHint"_s, this));
    head->addStretch();
    adjust_ = new QPushButton(u"调整余额"_s, this);
    adjust_->setAccessibleName(u"调整余额"_s);
    adjust_->setProperty("variant", u"primary"_s);
    adjust_->setVisible(
        core::hasPermission(context_.store<core::SessionStore>().user(), kBalanceAdjustPermission));
    connect(adjust_, &QPushButton::clicked, this, &CustomerBalancePanel::openAdjustment);
    head->addWidget(adjust_);
    body->addLayout(head);
    table_ = new orders::detail::RowsTable(u"余额记录"_s,
                                           {{u"type"_s, u"类型"_s, Qt::AlignLeft, 100},
                                            {u"delta"_s, u"变动"_s, Qt::AlignRight, 110},
                                            {u"balance"_s, u"余额"_s, Qt::AlignRight, 110},
                                            {u"reason"_s, u"原因"_s, Qt::AlignLeft, 220},
                                            {u"time"_s, u"时间"_s, Qt::AlignLeft, 170}},
                                           u"暂无余额记录"_s, this);
    body->addWidget(table_);
    pager_ = new ui::DesktopPagination(this);
    // A single page size, so the pager offers only kPageSize.
    pager_->setPageSizes({kPageSize});
    pager_->setState(1, kPageSize, 0);
    connect(pager_, &ui::DesktopPagination::pageChosen, this, [this](int page) { reload(page); });
    body->addWidget(pager_);
    layout->addStretch();
    // A window's adjustment form saves in the main window: reload once it has closed.
    if (host::WindowService* windows = context_.windows()) {
        // Only the window opened by this panel's latest openAdjustment counts, and an empty label
        // never matches. Clearing adjustWindow_ makes the reload run once per window.
        connect(windows, &host::WindowService::windowClosed, this, [this](const QString& label) {
            if (label.isEmpty() || label != adjustWindow_)
                return;
            adjustWindow_.clear();
            reload(1);
            reloadBalance();
        });
    }
}

void CustomerBalancePanel::setCustomer(const QString& customerId) {
    // The same id changes nothing. A new id clears loaded_ so ensureLoaded fetches again, raises
    // the ticket so an answer still pending for the previous customer is dropped, and empties the
    // table.
    if (customerId == customerId_)
        return;
    customerId_ = customerId;
    loaded_ = false;
    ++ticket_;
    showRows({});
}

void CustomerBalancePanel::ensureLoaded() {
    // Loads page 1 lazily, once per customer.
    if (!loaded_)
        reload(1);
}

void CustomerBalancePanel::reload(int page) {
    // Without a customer nothing is fetched. loaded_ is set before the answer arrives, so a second
    // ensureLoaded does not start another request.
    if (customerId_.isEmpty())
        return;
    loaded_ = true;
    load(page, ++ticket_);
}

QCoro::Task<void> CustomerBalancePanel::load(int page, quint64 ticket) {
    // The QPointer catches a panel destroyed during the await. On failure the error is logged, the
    // table is emptied and the pager is left as it was. ledgersShown is emitted on both paths.
    const QPointer<CustomerBalancePanel> self(this);
    try {
        const LedgerPage answer =
            co_await loadBalanceLedgers(context_, customerId_, page, kPageSize);
        if (!self || ticket != ticket_)
            co_return;  // an older answer: a newer page or another customer was asked since
        page_ = page;
        pager_->setState(page, kPageSize, answer.total);
        showRows(answer.rows);
        Q_EMIT ledgersShown();
    } catch (const core::ApiRequestError& error) {
        if (!self || ticket != ticket_)
            co_return;
        qWarning().noquote() << u"加载余额记录失败"_s << error.message();
        showRows({});
        Q_EMIT ledgersShown();
    }
}

void CustomerBalancePanel::showRows(const QJsonArray& rows) {
    QList<ui::TableRow> tableRows;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        // Each row is keyed by ledger_id, else id. Its reason shows "-" when missing.
        tableRows.append(orders::detail::textRow(
            json::firstText(row, {u"ledger_id", u"id"}),
            {ledgerTypeLabel(json::firstText(row, {u"ledger_type"})), moneyText(row, u"delta"_s),
             moneyText(row, u"balance_after"_s), json::firstText(row, {u"reason"}, u"-"_s),
             detailDateTimeText(json::firstText(row, {u"created_at"}))}));
    }
    table_->setRows(tableRows);
}

// Routes the form to kAdjustBalanceAction on the premium-customers page, with the customer as
// record id. The direction defaults to increase.
modules::ActionDialogPayload CustomerBalancePanel::adjustmentForm(const QString& customerId) {
    modules::ActionDialogPayload form;
    form.title = u"调整余额"_s;
    form.subtitle = u"仅手工调账，不登记收款方式，也不生成待确认收入。"_s;
    form.width = u"480px"_s;
    form.primaryText = u"保存"_s;
    form.pageKey = u"premium-customers"_s;
    form.actionLabel = kAdjustBalanceAction.toString();
    form.actionKind = u"action"_s;
    form.recordId = customerId;
    // One key for the form's life: a retry after a lost answer adjusts once.
    form.idempotencyKey = newBalanceRequestId();
    modules::FormField direction;
    direction.key = u"direction"_s;
    direction.label = u"方向"_s;
    direction.type = modules::FieldType::Select;
    direction.options = {{u"增加"_s, u"increase"_s}, {u"减少"_s, u"decrease"_s}};
    direction.value = u"increase"_s;
    direction.required = true;
    modules::FormField amount;
    amount.key = u"amount"_s;
    amount.label = u"金额"_s;
    amount.placeholder = u"最多两位小数"_s;
    amount.required = true;
    modules::FormField reason;
    reason.key = u"reason"_s;
    reason.label = u"原因"_s;
    reason.type = modules::FieldType::Textarea;
    form.fields = {direction, amount, reason};
    return form;
}

void CustomerBalancePanel::openAdjustment() {
    // Outside the main window the form opens as its own window with a 30s limit, and its label is
    // remembered for windowClosed. If the window fails to open, only a toast appears.
    if (customerId_.isEmpty())
        return;
    const modules::ActionDialogPayload form = adjustmentForm(customerId_);
    if (!context_.isMainWindow()) {
        const std::optional<QString> label = modules::openModuleActionWindow(
            context_, form, 30s, modules::ActionWindowSize{{520, 520}, {440, 400}});
        if (label) {
            adjustWindow_ = *label;
            return;
        }
        ui::toastError(this, u"调整失败"_s);
        return;
    }
    // The callback holds only a QPointer. If the panel is gone when the form is submitted, it
    // answers with a failure and sends no request.
    const QPointer<CustomerBalancePanel> panel(this);
    modules::openModuleActionDialogInPage(
        this, form,
        [panel](modules::ActionDialogPayload dialog,
                QJsonObject values) -> QCoro::Task<modules::ActionResult> {
            if (!panel)
                return []() -> QCoro::Task<modules::ActionResult> {
                    co_return modules::ActionResult{false, u"调整失败"_s, {}};
                }();
            return panel->submitInPage(std::move(dialog), std::move(values));
        },
        &context_);
}

QCoro::Task<modules::ActionResult> CustomerBalancePanel::submitInPage(
    modules::ActionDialogPayload form, QJsonObject values) {
    const QPointer<CustomerBalancePanel> self(this);
    // customer_id and client_request_id are added to the entered values. The request id is the
    // form's key, so every submit of the same dialog shares it.
    values.insert(u"customer_id"_s, form.recordId.value_or(QString()));
    values.insert(u"client_request_id"_s, form.idempotencyKey);
    try {
        // balanceChanged carries the available balance the adjustment returns. Page 1 is reloaded
        // only while the panel still exists.
        const QString available = co_await adjustCustomerBalance(context_, values);
        if (self) {
            Q_EMIT balanceChanged(available);
            reload(1);
        }
        co_return modules::ActionResult{true, u"已调整"_s, {}};
    } catch (const core::ApiRequestError& error) {
        const QString message = error.message().trimmed();
        // A blank service message falls back to "调整失败".
        co_return modules::ActionResult{false, message.isEmpty() ? u"调整失败"_s : message, {}};
    }
}

QCoro::Task<void> CustomerBalancePanel::reloadBalance() {
    const QPointer<CustomerBalancePanel> self(this);
    try {
        // The available balance comes back in fen and is emitted as decimal text. A failure is
        // only logged, and the shown balance stays as it was.
        const core::Fen available =
            co_await orders::views::loadCustomerBalance(context_, customerId_);
        if (self)
            Q_EMIT balanceChanged(core::fenToDecimalText(available));
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载客户可用余额失败"_s << error.message();
    }
}

}  // namespace xianyue::customers
