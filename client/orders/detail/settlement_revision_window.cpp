/*
 * A view for a separate window that collects a settlement revision's reason and remark and relays
 * them as an event to the window that opened it. That origin window, named in the payload, carries
 * out the revision and replies with a result event. The payload must carry both an order id and
 * the origin window's label; otherwise the view shows only an empty state and never creates a
 * form. On submit the view sets up a wait that matches only this order's result addressed to this
 * window, sends the request, and suspends until an answer arrives, the time limit runs out or the
 * origin window closes. It reports every ending through `answered` and a toast, and it closes
 * itself only on success.
 */
#include "client/orders/detail/settlement_revision_window.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/window_event_wait.h"
#include "client/core/window/window_context.h"
#include "client/orders/detail/settlement_forms.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"
#include "host/event_hub.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace {

// The longest time submit waits for the origin window's result before it reports a timeout.
constexpr std::chrono::milliseconds kRevisionRelayLimit{30'000};

}  // namespace

SettlementRevisionWindowView::SettlementRevisionWindowView(core::WindowContext& context,
                                                           const QJsonValue& payload,
                                                           QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"settlementRevisionWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(8);
    const QJsonObject object = payload.toObject();
    m_orderId = object.value(u"orderID"_s).toString();
    m_originLabel = object.value(u"originWindowLabel"_s).toString();
    // In this case `m_form` stays null, so `form()` returns nullptr and nothing can be submitted.
    if (m_orderId.isEmpty() || m_originLabel.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到结算修订数据"_s));
        return;
    }
    auto* heading = new QLabel(u"创建结算修订"_s, this);
    heading->setStyleSheet(u"font-size: 16px; font-weight: 600;"_s);
    layout->addWidget(heading);
    auto* note = new QLabel(u"新版本将保留原结算版本及其审计记录。"_s, this);
    note->setStyleSheet(u"color: #6b7280;"_s);
    layout->addWidget(note);
    // Four remark rows and a close button make up the window variant of the form.
    m_form = new SettlementRevisionForm(4, true, this);
    layout->addWidget(m_form, 1);
    connect(m_form, &SettlementRevisionForm::refused, this,
            [this](const QString& message) { ui::toastWarning(this, message); });
    connect(m_form, &SettlementRevisionForm::cancelled, this, [this] { window()->close(); });
    connect(m_form->closeButton(), &QPushButton::clicked, this, [this] { window()->close(); });
    connect(m_form, &SettlementRevisionForm::submitted, this,
            [this](const QString& reason, const QString& remark) { submit(reason, remark); });
}

// Returns the view without a parent, so the caller must take ownership of it.
QWidget* SettlementRevisionWindowView::create(core::WindowContext& context,
                                              const QJsonValue& payload) {
    return new SettlementRevisionWindowView(context, payload);
}

QCoro::Task<void> SettlementRevisionWindowView::submit(QString reason, QString remark) {
    // The window can be closed and this view destroyed during the `co_await`. The guard is checked
    // after it so that no member is touched on a deleted object.
    QPointer<SettlementRevisionWindowView> self(this);
    host::EventHub* events = m_context.events();
    // This window's own label goes out as `replyTo`. Without it the origin window could not
    // address its result back here.
    if (m_context.label().isEmpty()) {
        ui::toastError(this, u"桌面窗口通信尚未就绪，请稍后重试"_s);
        co_return;
    }
    if (!events) {
        ui::toastError(this, u"无法提交结算修订，请检查桌面端连接后重试"_s);
        co_return;
    }
    const QString label = m_context.label();
    const QString orderId = m_orderId;
    // The filter accepts only results for this order that are addressed to this window, so an
    // answer meant for another revision window is ignored.
    core::WindowEventWait wait(m_context,
                               core::windowEventName(u"order-settlement:revision:result"),
                               [orderId, label](const QJsonObject& result) {
                                   return result.value(u"orderID"_s).toString() == orderId &&
                                          result.value(u"replyTo"_s).toString() == label;
                               });
    // There are two endings without an answer: the 30-second limit runs out, or the origin window
    // closes.
    wait.startTimeLimit(kRevisionRelayLimit);
    wait.endWhenPeerCloses(m_originLabel);
    m_form->setBusy(true);
    // The request goes only to the origin window. Its `orderID` and `replyTo` are the same values
    // the wait's filter matches.
    events->emitTo(m_originLabel, core::windowEventName(u"order-settlement:revision:request"),
                   QJsonObject{{u"orderID"_s, m_orderId},
                               {u"reason"_s, reason},
                               {u"remark"_s, remark},
                               {u"replyTo"_s, label}},
                   label);
    co_await wait.settled();
    if (!self) {
        co_return;
    }
    m_form->setBusy(false);
    // Any ending other than a received answer emits `answered(false, …)` but leaves the window
    // open, with the inputs kept for another try.
    if (wait.outcome() != core::WindowEventWait::Outcome::Received) {
        // Without an answer in time the revision may still have been made: say so, rather than
        // inviting a second revision as if the first had failed.
        const QString message =
            wait.outcome() == core::WindowEventWait::Outcome::TimedOut
                ? u"主窗口未完成结算修订，请关闭后重新打开订单详情核对结算版本"_s
                : u"无法提交结算修订，请检查桌面端连接后重试"_s;
        ui::toastError(this, message);
        Q_EMIT answered(false, message);
        co_return;
    }
    // A missing `success` field reads as false, and an empty message is replaced by a default that
    // matches the outcome.
    const bool success = wait.payload().value(u"success"_s).toBool();
    QString message = wait.payload().value(u"message"_s).toString();
    if (message.isEmpty()) {
        message = success ? u"已创建新的结算修订版本"_s : u"结算修订失败"_s;
    }
    Q_EMIT answered(success, message);
    // On failure the window stays open and the form keeps its inputs, so the user can correct them
    // and resubmit.
    if (success) {
        ui::toastSuccess(this, message);
        window()->close();
    } else {
        ui::toastError(this, message);
    }
}

}  // namespace xianyue::orders::detail
