/*
 * Collects money on one order by QR code. reload/load fetch the order, its payment channels and
 * receivable nodes. The form page then lets the user pick a channel, an amount in fen up to a cap
 * and an optional node. generate/create ask the service for a payment intent, whose code is drawn
 * and handed to OnlinePaymentPoller until paid or ended. refresh() is the single step that brings
 * both stacked pages and the footer buttons in line with the state, and it runs after every
 * change. m_loadSequence drops stale loads, QPointer guards every resume after co_await, and m_key
 * is the idempotency key of the current attempt.
 */
#include "client/orders/payment/order_online_payment_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/orders/order_amounts.h"
#include "client/orders/payment/payment_poller.h"
#include "client/orders/payment/payment_requests.h"
#include "client/ui/confirm_box.h"
#include "client/ui/inputs.h"
#include "client/ui/qr_code_view.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::payment {

namespace json = core::json;

namespace {

// A code longer than this is rejected by showIntent and ignored by onIntentUpdated.
constexpr int kMaxCodeLength = 4096;
constexpr int kQrWidth = 280;

// Rules select on object names and the dynamic properties "tone" (set by notice) and "paid" (set
// in refreshIntent). Property selectors are not re-evaluated on their own, hence the repolish
// there.
const QString kDialogStyle =
    uR"(
    QLabel#paymentNotice { border-radius: 8px; padding: 10px 14px; }
    QLabel#paymentNotice[tone="info"] { background: #f4f8ff; border: 1px solid #c9dafc;
                                        color: #1d4ed8; }
    QLabel#paymentNotice[tone="warning"] { background: #fff7e6; border: 1px solid #f5d9a8;
                                           color: #92400e; }
    QLabel#paymentNotice[tone="danger"] { background: #fdecec; border: 1px solid #f4c2c2;
                                          color: #b91c1c; }
    QFrame#paymentSummary { background: #f7f9fc; border: 1px solid #e4e8ef; border-radius: 8px; }
    QLabel#paymentSummaryLabel, QLabel#paymentHint { color: #6b7280; }
    QLabel#paymentSummaryValue { color: #1f2937; font-weight: 600; }
    QLabel#paymentHeading { font-size: 16px; font-weight: 600; color: #111827; }
    QLabel#paymentHeading[paid="true"] { color: #15803d; }
    QLabel#paymentText { color: #4b5563; }
)"_s;

// A confirmation the user must answer with one of its buttons.
class EscapeBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true stops a pressed Escape from ever reaching the watched box; every other event
    // goes on to the default handling.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// Plain text format keeps service-supplied text, such as error messages and channel labels, from
// being read as rich text.
QLabel* plain(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* notice(const QString& tone, QWidget* parent) {
    QLabel* label = plain(QString(), u"paymentNotice"_s, parent);
    label->setProperty("tone", tone);
    label->setWordWrap(true);
    return label;
}

// Label over value pairs in `columns` columns; returns the value labels.
QList<QLabel*> summaryGrid(QFrame* frame, const QStringList& labels, int columns) {
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(10);
    QList<QLabel*> values;
    for (int i = 0; i < labels.size(); ++i) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(plain(labels.at(i), u"paymentSummaryLabel"_s, frame));
        QLabel* value = plain(u"-"_s, u"paymentSummaryValue"_s, frame);
        value->setAccessibleDescription(labels.at(i));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cell->addWidget(value);
        grid->addLayout(cell, i / columns, i % columns);
        values.append(value);
    }
    return values;
}

// Empty or whitespace-only text shows as "-"; any other text is shown untrimmed.
QString shown(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

}  // namespace

OrderOnlinePaymentDialog::OrderOnlinePaymentDialog(core::WindowContext& context,
                                                   OnlinePaymentOptions options, QWidget* parent)
    : QWidget(parent), m_context(context), m_options(std::move(options)) {
    setObjectName(u"orderOnlinePaymentDialog"_s);
    setAccessibleName(u"线上二维码收款"_s);
    setStyleSheet(kDialogStyle);
    // A Qt child of the dialog. Its signals drive the intent page: updates replace the shown
    // intent, paid finishes, and ended only needs a refresh so the text leaves the detecting
    // branch.
    m_poller = new OnlinePaymentPoller(context, this);
    connect(m_poller, &OnlinePaymentPoller::intentUpdated, this,
            &OrderOnlinePaymentDialog::onIntentUpdated);
    connect(m_poller, &OnlinePaymentPoller::paid, this, &OrderOnlinePaymentDialog::onPaid);
    connect(m_poller, &OnlinePaymentPoller::ended, this, [this] { refresh(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 12);
    layout->setSpacing(14);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    QLabel* batches = notice(u"info"_s, content);
    batches->setText(
        u"支持分批多次收款\n可按本次实收金额生成二维码；单次金额不能超过当前待收款上限。"
        u"支付完成后刷新订单详情，再发起下一次收款。"_s);
    layout->addWidget(batches);
    m_errorLabel = notice(u"danger"_s, content);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    // Two pages: refresh switches to the intent page whenever m_intent is non-empty and to the
    // form page otherwise.
    m_pages = new QStackedWidget(content);
    m_formPage = buildForm();
    m_intentPage = buildIntent();
    m_pages->addWidget(m_formPage);
    m_pages->addWidget(m_intentPage);
    layout->addWidget(m_pages);
    layout->addStretch(1);

    auto* footer = new QFrame(this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(24, 12, 24, 16);
    footerLayout->addStretch(1);
    m_close = new QPushButton(u"关闭"_s, footer);
    m_regenerate = new QPushButton(u"重新生成二维码"_s, footer);
    m_generate = new QPushButton(u"生成收款二维码"_s, footer);
    m_generate->setProperty("variant", u"primary"_s);
    // autoDefault is off, so pressing Enter in the amount field does not click a footer button.
    for (QPushButton* button : {m_close, m_regenerate, m_generate}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
        footerLayout->addWidget(button);
    }
    // Closing only emits closeRequested; the widget that hosts the dialog decides what to do with
    // it.
    connect(m_close, &QPushButton::clicked, this, &OrderOnlinePaymentDialog::closeRequested);
    connect(m_regenerate, &QPushButton::clicked, this, &OrderOnlinePaymentDialog::startOver);
    connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
    outer->addWidget(footer);

    // Starts the first load; the form shows its loading state until load() returns.
    reload();
}

OrderOnlinePaymentDialog::~OrderOnlinePaymentDialog() = default;

QWidget* OrderOnlinePaymentDialog::buildForm() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* summary = new QFrame(page);
    summary->setObjectName(u"paymentSummary"_s);
    m_orderValues = summaryGrid(summary, {u"订单号"_s, u"订单待收"_s, u"本次可收上限"_s}, 3);
    layout->addWidget(summary);

    // Shown in place of the form fields once loading has ended with no channel usable for orders.
    m_noChannel = notice(u"warning"_s, page);
    m_noChannel->setText(
        u"暂无可用于订单收款的支付渠道\n请由管理员在支付配置中启用“订单收款”渠道，"
        u"并确认当前账号拥有查看支付渠道和创建支付订单权限。"_s);
    layout->addWidget(m_noChannel);

    m_formFields = new QWidget(page);
    auto* form = new QFormLayout(m_formFields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    // Puts a hint under a field. hintOut receives the hint label when the caller needs to change
    // its text later, as the amount hint does.
    const auto withHint = [this](QWidget* field, QLabel** hintOut, const QString& hint) {
        auto* box = new QWidget(m_formFields);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(4);
        boxLayout->addWidget(field);
        QLabel* hintLabel = plain(hint, u"paymentHint"_s, box);
        hintLabel->setWordWrap(true);
        boxLayout->addWidget(hintLabel);
        if (hintOut)
            *hintOut = hintLabel;
        return box;
    };
    m_channelInput = new ui::SelectInput(m_formFields);
    m_channelInput->setAccessibleName(u"支付配置"_s);
    m_channelInput->setPlaceholder(u"请选择本次收款使用的支付配置"_s);
    // m_updating is true while refreshForm writes options and values. Without this guard its own
    // writes would come back as user choices, and chooseNode would reset the amount on every
    // refresh.
    connect(m_channelInput, &ui::SelectInput::valueChanged, this, [this](const QString& value) {
        if (!m_updating)
            chooseChannel(value);
    });
    form->addRow(u"* 支付配置"_s, withHint(m_channelInput, nullptr,
                                           u"有多个支付配置时，请明确选择本次要收款的商户"_s));
    m_amountInput = new ui::NumberInput(m_formFields);
    m_amountInput->setAccessibleName(u"本次收款金额"_s);
    m_amountInput->setDecimals(2);
    m_amountInput->setSingleStep(0.01);
    // Zero cannot be shown; when there is no amount, refreshForm displays 0.01 while m_amount
    // stays empty.
    m_amountInput->setMinimum(0.01);
    // The input is in yuan and m_amount is kept in fen.
    connect(m_amountInput, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_updating) {
            m_amount = core::fenFromYuan(value);
            refresh();
        }
    });
    form->addRow(u"* 本次收款金额"_s, withHint(m_amountInput, &m_amountHint, QString()));
    m_nodeInput = new ui::SelectInput(m_formFields);
    m_nodeInput->setAccessibleName(u"回款节点（选填）"_s);
    m_nodeInput->setPlaceholder(u"不指定时按订单待收上限校验金额"_s);
    connect(m_nodeInput, &ui::SelectInput::valueChanged, this, [this](const QString& value) {
        if (!m_updating)
            chooseNode(value);
    });
    form->addRow(u"回款节点（选填）"_s, m_nodeInput);
    layout->addWidget(m_formFields);
    return page;
}

QWidget* OrderOnlinePaymentDialog::buildIntent() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_qr = new ui::QrCodeView(page);
    m_qr->setAccessibleName(u"订单收款二维码"_s);
    m_qr->setFixedSize(kQrWidth, kQrWidth);
    layout->addWidget(m_qr, 0, Qt::AlignHCenter);
    m_qrPending = plain(u"二维码生成中"_s, u"paymentHint"_s, page);
    m_qrPending->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_qrPending);
    m_heading = plain(QString(), u"paymentHeading"_s, page);
    m_heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_heading);
    m_intentText = plain(QString(), u"paymentText"_s, page);
    m_intentText->setAlignment(Qt::AlignCenter);
    m_intentText->setWordWrap(true);
    layout->addWidget(m_intentText);
    auto* summary = new QFrame(page);
    summary->setObjectName(u"paymentSummary"_s);
    // An embedded dialog lays the six intent values out in one column, otherwise in two.
    m_intentValues = summaryGrid(
        summary,
        {u"订单号"_s, u"本次收款"_s, u"支付渠道"_s, u"支付状态"_s, u"有效期至"_s, u"币种"_s},
        m_options.embedded ? 1 : 2);
    layout->addWidget(summary);
    return page;
}

// Raising the sequence makes any load still running drop its answer. The intent, code, amount,
// polling and key are cleared before refresh, so the form shows the loading state rather than
// stale data.
void OrderOnlinePaymentDialog::reload() {
    ++m_loadSequence;
    m_loading = true;
    m_error.clear();
    m_intent = {};
    m_qr->clear();
    m_amount.reset();
    m_poller->stop();
    m_key = makePaymentKey();
    refresh();
    load();
}

QCoro::Task<void> OrderOnlinePaymentDialog::load() {
    // The dialog may be destroyed while the request is pending; self is checked before any member
    // is touched after the await.
    QPointer<OrderOnlinePaymentDialog> self(this);
    const quint64 sequence = m_loadSequence;
    std::optional<CollectionSetup> setup;
    QString failure;
    try {
        // Only ApiRequestError is caught here; any other exception leaves the coroutine.
        auto answer = co_await loadCollectionSetup(m_context, m_options.orderId);
        setup = std::move(answer);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().isEmpty() ? u"加载线上收款配置失败"_s : error.message();
    }
    // Answers for a destroyed dialog, or for a load that a later reload superseded, change
    // nothing.
    if (!self || sequence != m_loadSequence)
        co_return;
    if (setup) {
        m_order = CollectionOrder::fromJson(setup->order);
        m_channels.clear();
        for (const QJsonValue entry : setup->channels)
            m_channels.append(PaymentChannel::fromJson(entry.toObject()));
        m_nodes.clear();
        for (const QJsonValue entry : setup->receivableNodes)
            m_nodes.append(ReceivableNode::fromJson(entry.toObject()));
        // Qualified to reach the free function rather than the member of the same name; it picks
        // from the fresh channels, using the preferred binding and the current choice.
        m_channel = payment::chooseChannel(m_channels, m_options.preferredBindingId, m_channel);
        const QList<ReceivableNode> nodes = offered();
        // A chosen node that the new setup no longer offers is dropped, so the cap falls back to
        // the order-level limit.
        if (std::none_of(nodes.cbegin(), nodes.cend(),
                         [this](const ReceivableNode& node) { return node.id == m_node; }))
            m_node.clear();
        // The cap is recorded before the amount is set, so applyCapChange in the coming refresh
        // sees no change and keeps the initial amount.
        m_lastCap = cap();
        m_amount = initialAmount(m_options.amount, m_lastCap);
    } else {
        setError(failure);
        m_channels.clear();
        m_nodes.clear();
        m_amount.reset();
    }
    m_loading = false;
    refresh();
    Q_EMIT loaded();
    // Automatic creation only when nothing is shown yet and every precondition of canCreate holds.
    if (m_options.autoCreate && m_intent.isEmpty() && canCreate())
        generate();
}

core::Fen OrderOnlinePaymentDialog::cap() const {
    return collectableCap(m_order, offered(), m_node);
}

bool OrderOnlinePaymentDialog::channelUsable() const {
    return std::any_of(m_channels.cbegin(), m_channels.cend(), [this](const PaymentChannel& c) {
        return c.bindingId == m_channel && c.usableForOrders();
    });
}

// A cap of zero blocks creation even when the amount would otherwise pass.
bool OrderOnlinePaymentDialog::canCreate() const {
    return !m_loading && !m_creating && channelUsable() && isValidAmount(m_amount, cap()) &&
           cap() > 0 && m_intent.isEmpty();
}

void OrderOnlinePaymentDialog::setAmount(std::optional<core::Fen> amount) {
    m_amount = amount;
    refresh();
}

void OrderOnlinePaymentDialog::chooseChannel(const QString& bindingId) {
    m_channel = bindingId;
    refresh();
}

void OrderOnlinePaymentDialog::chooseNode(const QString& nodeId) {
    // Example: choosing a node whose cap is 500.00 sets the amount to 500.00; a node with a zero
    // cap leaves the amount empty.
    m_node = nodeId;
    // Another node has another cap: the amount starts over from it.
    m_lastCap = cap();
    m_amount = m_lastCap > 0 ? std::optional<core::Fen>(m_lastCap) : std::nullopt;
    refresh();
}

// Acts only when the cap differs from the last one seen. A smaller amount is kept and a larger or
// missing one is clamped. Example: cap 1000 fen with amount 300, cap drops to 200, amount becomes
// 200; if the cap rises to 1500, the amount stays 300.
void OrderOnlinePaymentDialog::applyCapChange() {
    const core::Fen current = cap();
    if (current == m_lastCap)
        return;
    m_lastCap = current;
    if (!m_amount || *m_amount > current)
        m_amount = current > 0 ? std::optional<core::Fen>(current) : std::nullopt;
}

QCoro::Task<void> OrderOnlinePaymentDialog::generate() {
    // Busy or already showing an intent: returns silently, with no warning.
    if (m_loading || m_creating || !m_intent.isEmpty())
        co_return;
    if (!canCreate()) {
        ui::toastWarning(this, generationRefusal(channelUsable(), m_amount, cap()));
        co_return;
    }
    // The node is checked again against the nodes offered now, since the setup may have changed
    // after it was chosen.
    if (!m_node.isEmpty()) {
        const QList<ReceivableNode> nodes = offered();
        if (std::none_of(nodes.cbegin(), nodes.cend(),
                         [this](const ReceivableNode& node) { return node.id == m_node; })) {
            ui::toastWarning(this, u"请选择有效的回款节点"_s);
            co_return;
        }
    }
    co_await create(false);
}

// afterReplace is true only when called from askToReplace, so a second "already has an unpaid
// code" answer becomes an error instead of another question.
QCoro::Task<void> OrderOnlinePaymentDialog::create(bool afterReplace) {
    QPointer<OrderOnlinePaymentDialog> self(this);
    m_creating = true;
    setError(QString());
    refresh();
    // The key stays the same across retries of one attempt and is renewed only by reload,
    // startOver and a replacement.
    QJsonObject body{{u"callback_binding_id"_s, m_channel},
                     {u"amount"_s, yuanNumber(m_amount.value_or(0))},
                     {u"idempotency_key"_s, m_key}};
    if (!m_node.isEmpty())
        body.insert(u"receivable_node_id"_s, m_node);
    std::optional<QJsonObject> intent;
    QString failure;
    try {
        auto answer = co_await createPaymentIntent(m_context, m_options.orderId, std::move(body));
        intent = std::move(answer);
    } catch (const core::ApiRequestError& error) {
        failure = error.message();
    }
    // m_creating is cleared only after confirming the dialog still exists.
    if (!self)
        co_return;
    m_creating = false;
    if (intent) {
        showIntent(*intent);
    } else if (!afterReplace && failure.contains(u"已有待支付二维码")) {
        refresh();
        co_await askToReplace();
        co_return;
    } else {
        setError(failure.isEmpty() ? u"生成收款二维码失败"_s : failure);
    }
    refresh();
}

QCoro::Task<void> OrderOnlinePaymentDialog::askToReplace() {
    QPointer<OrderOnlinePaymentDialog> self(this);
    ui::ConfirmOptions options;
    options.title = u"已有待支付二维码"_s;
    options.message =
        u"该订单已有未支付的收款二维码。生成新二维码会立即关闭旧二维码，"
        u"客户不能再使用旧码付款。是否继续？"_s;
    options.confirmText = u"生成新二维码"_s;
    options.cancelText = u"保留旧二维码"_s;
    // ask has already opened the question, so the loop finds it among the unfinished boxes. Each
    // blocker is parented to its box and is deleted with it.
    auto question = ui::ConfirmBox::ask(this, options);
    // The question is open now; only its buttons answer it.
    for (ui::ConfirmBox* box : window()->findChildren<ui::ConfirmBox*>()) {
        if (!box->isFinished())
            box->installEventFilter(new EscapeBlocker(box));
    }
    const bool replace = co_await std::move(question);
    if (!self)
        co_return;
    // Keeping the old code is no error: only a toast, and the intent page is not shown.
    if (!replace) {
        ui::toastInfo(this, u"已保留原待支付二维码"_s);
        co_return;
    }
    m_creating = true;
    refresh();
    QString failure;
    try {
        co_await replacePaymentIntent(m_context, m_options.orderId);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().isEmpty() ? u"生成收款二维码失败"_s : error.message();
    }
    if (!self)
        co_return;
    m_creating = false;
    if (!failure.isEmpty()) {
        setError(failure);
        refresh();
        co_return;
    }
    // The replaced code is another attempt: a new key, so the service does not answer the old
    // intent again.
    m_key = makePaymentKey();
    co_await create(true);
}

// m_intent is set only after the id, the code, its length and the QR encoding all pass; on failure
// the form page stays with an error. An intent that is already paid finishes at once without
// polling.
bool OrderOnlinePaymentDialog::showIntent(const QJsonObject& intent) {
    const QString id = json::firstText(intent, {u"payment_order_id"});
    const QString code = json::firstText(intent, {u"code_url"});
    if (id.isEmpty() || code.isEmpty()) {
        setError(u"后端未返回有效的收款二维码"_s);
        return false;
    }
    // setText returning false means the code could not be drawn; the view is cleared so no partial
    // matrix remains.
    if (code.size() > kMaxCodeLength || !m_qr->setText(code)) {
        m_qr->clear();
        setError(u"收款二维码内容无效"_s);
        return false;
    }
    m_intent = intent;
    refresh();
    if (isIntentPaid(intent)) {
        onPaid(intent);
        return true;
    }
    ui::toastSuccess(this, u"收款二维码已生成，正在检测支付结果"_s);
    m_poller->start(m_options.orderId, intent);
    return true;
}

// A new code is drawn only when it is non-empty, different and within the length limit; otherwise
// the old drawing stays, while the intent itself is always replaced.
void OrderOnlinePaymentDialog::onIntentUpdated(const QJsonObject& intent) {
    const QString code = json::firstText(intent, {u"code_url"});
    if (!code.isEmpty() && code != m_qr->text() && code.size() <= kMaxCodeLength)
        m_qr->setText(code);
    m_intent = intent;
    refresh();
}

void OrderOnlinePaymentDialog::onPaid(const QJsonObject& intent) {
    m_intent = intent;
    refresh();
    ui::toastSuccess(this, u"线上支付已完成"_s);
    Q_EMIT paid(intent);
}

// Behind the regenerate button: polling stops, a new key is made and the amount restarts at the
// full cap of the current choices.
void OrderOnlinePaymentDialog::startOver() {
    m_poller->stop();
    m_intent = {};
    m_qr->clear();
    m_key = makePaymentKey();
    m_lastCap = cap();
    m_amount = m_lastCap > 0 ? std::optional<core::Fen>(m_lastCap) : std::nullopt;
    setError(QString());
    refresh();
}

// Keeps m_error and the label in step; empty text hides the label.
void OrderOnlinePaymentDialog::setError(const QString& text) {
    m_error = text;
    m_errorLabel->setText(text);
    m_errorLabel->setVisible(!text.isEmpty());
}

// applyCapChange runs first, so the form shows the clamped amount. Generate is hidden while an
// unpaid intent is shown and stays disabled once any intent, paid or not, exists.
void OrderOnlinePaymentDialog::refresh() {
    applyCapChange();
    const bool withIntent = !m_intent.isEmpty();
    m_pages->setCurrentWidget(withIntent ? m_intentPage : m_formPage);
    if (withIntent)
        refreshIntent();
    else
        refreshForm();
    const bool unpaidIntent = withIntent && !isIntentPaid(m_intent);
    m_regenerate->setVisible(unpaidIntent);
    m_generate->setVisible(!unpaidIntent);
    m_generate->setEnabled(!m_creating && !m_loading && !withIntent);
    m_regenerate->setEnabled(!m_creating);
    m_close->setEnabled(!m_creating);
}

void OrderOnlinePaymentDialog::refreshForm() {
    // Cleared again at the end; signals from the writes below are ignored in between.
    m_updating = true;
    // The order number falls back to the order's id and then to the id the dialog was opened with.
    const QString orderNo = m_order.orderNo.isEmpty() ? m_order.id : m_order.orderNo;
    m_orderValues.at(0)->setText(shown(orderNo.isEmpty() ? m_options.orderId : orderNo));
    m_orderValues.at(1)->setText(collectionMoney(m_order.outstanding()));
    const core::Fen limit = cap();
    m_orderValues.at(2)->setText(collectionMoney(limit));

    QList<ui::SelectOption> channelOptions;
    for (const PaymentChannel& channel : m_channels) {
        if (channel.usableForOrders())
            channelOptions.append({channel.label(), channel.bindingId});
    }
    const bool noChannel = !m_loading && channelOptions.isEmpty();
    m_noChannel->setVisible(noChannel);
    m_formFields->setVisible(!noChannel);
    // The options are rewritten only when their count or the chosen value differs; a change of
    // labels that keeps both is not applied.
    if (m_channelInput->options().size() != channelOptions.size() ||
        m_channelInput->value() != m_channel) {
        m_channelInput->setOptions(channelOptions);
        m_channelInput->setValue(m_channel);
    }

    // The maximum never drops below the 0.01 minimum; with a zero cap the input is disabled
    // instead.
    m_amountInput->setMaximum(std::max(yuanNumber(limit), 0.01));
    m_amountInput->setEnabled(limit > 0 && !m_loading);
    // Setting the value rewrites the text under the cursor: only when it really differs, so
    // typing is never disturbed.
    const double shownAmount = m_amount ? yuanNumber(*m_amount) : 0.01;
    // Compared in fen, so rounding noise such as 12.3 against 12.3000001 (both 1230 fen) causes no
    // write.
    if (core::fenFromYuan(m_amountInput->value()) != core::fenFromYuan(shownAmount))
        m_amountInput->setValue(shownAmount);
    m_amountHint->setText(u"上限 %1；可小于上限以便分批收款"_s.arg(collectionMoney(limit)));

    // An empty id stands for no node, the same value m_node holds when cleared.
    QList<ui::SelectOption> nodeOptions{{u"不指定回款节点"_s, QString()}};
    for (const ReceivableNode& node : offered())
        nodeOptions.append({node.label(), node.id});
    m_nodeInput->setOptions(nodeOptions);
    m_nodeInput->setValue(m_node);
    m_updating = false;
}

void OrderOnlinePaymentDialog::refreshIntent() {
    const bool paid = isIntentPaid(m_intent);
    // Until a matrix exists, the pending label takes the place of the code.
    const bool hasCode = !m_qr->matrix().isEmpty();
    m_qr->setVisible(hasCode);
    m_qrPending->setVisible(!hasCode);
    m_heading->setText(paid ? u"支付已完成"_s : u"请使用对应支付工具扫码付款"_s);
    m_heading->setProperty("paid", paid);
    // Repolishing makes the paid property selector of the style sheet take effect.
    m_heading->style()->unpolish(m_heading);
    m_heading->style()->polish(m_heading);
    QString text;
    if (paid) {
        text = u"订单收款已到账，可关闭此窗口继续处理订单。"_s;
    } else if (m_poller->isPolling()) {
        text = u"二维码不会通过链接或第三方图片服务传输。正在自动检测支付结果。"_s;
    } else if (isIntentFinal(m_intent) || isIntentExpired(m_intent, core::currentDateTime())) {
        text = u"二维码不会通过链接或第三方图片服务传输。该二维码已失效，请重新生成二维码。"_s;
    } else {
        text = u"二维码不会通过链接或第三方图片服务传输。"_s;
    }
    m_intentText->setText(text);

    const QString orderNo = m_order.orderNo.isEmpty() ? m_order.id : m_order.orderNo;
    m_intentValues.at(0)->setText(shown(orderNo.isEmpty() ? m_options.orderId : orderNo));
    // amount_fen is read as a double and rounded to whole fen; a missing value shows "-".
    const std::optional<double> fen = json::firstNumber(m_intent, {u"amount_fen"});
    m_intentValues.at(1)->setText(fen ? collectionMoney(core::Fen(std::llround(*fen))) : u"-"_s);
    m_intentValues.at(2)->setText(shown(json::firstText(m_intent, {u"channel"})));
    m_intentValues.at(3)->setText(intentStatusLabel(intentStatus(m_intent)));
    m_intentValues.at(4)->setText(
        core::formatShanghaiDateTime(json::firstText(m_intent, {u"expires_at"})));
    m_intentValues.at(5)->setText(shown(json::firstText(m_intent, {u"currency"})));
}

}  // namespace xianyue::orders::payment
