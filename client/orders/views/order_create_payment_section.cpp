/*
 * Drives the payment part of the order form: collection status, deposit, payment method, the
 * customer-balance and balance-plus-other split, ticket numbers and the amount summary. Every user
 * change runs through a handler that first clears the fields the new choice makes meaningless,
 * then calls refreshState to set visibility, enabled state and notes, then emits changed. The
 * section never loads the balance itself: it emits balanceRequested, and the owner reports back
 * through setBalanceLoading and setBalance. The owner also pushes the amount being registered in
 * through setRegistered and the order totals through showAmounts. The updating_ flag marks
 * programmatic writes so the value-changed handlers do not react to them.
 */
#include "client/orders/views/order_create_payment_section.h"

#include "client/orders/order_amounts.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace {

// The offline methods, used as the starting list for both the main method selector and the "other"
// selector of a mixed payment; refreshMethods appends the balance, online and mixed entries to
// copies of it.
const QList<ui::SelectOption> kBaseMethods{{u"现金"_s, u"cash"_s},
                                           {u"微信"_s, u"wechat"_s},
                                           {u"支付宝"_s, u"alipay"_s},
                                           {u"刷卡"_s, u"credit_card"_s},
                                           {u"转账"_s, u"bank_transfer"_s}};

QString money(core::Fen fen) {
    return core::formatFullWidthYuan(fen);
}

// Values are read back through roundedCents and written through yuanNumber; the range is 0 to
// 99,999,999 with two decimals, and each arrow step adds 100.
ui::NumberInput* amountInput(const QString& name) {
    auto* input = new ui::NumberInput;
    input->setAccessibleName(name);
    input->setDecimals(2);
    input->setMinimum(0);
    input->setMaximum(99'999'999);
    input->setSingleStep(100);
    return input;
}

}  // namespace

// editMode and mayCollectOnline are fixed here and only decide which options refreshMethods
// offers; the channel list is likewise kept for building the online QR options.
OrderCreatePaymentSection::OrderCreatePaymentSection(bool editMode, QList<OnlineChannel> channels,
                                                     bool mayCollectOnline, QWidget* parent)
    : QWidget(parent),
      editMode_(editMode),
      channels_(std::move(channels)),
      mayCollectOnline_(mayCollectOnline) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    collection_ = new ui::SelectInput;
    collection_->setAccessibleName(u"收款状态"_s);
    collection_->setOptions({{u"未收款"_s, u"unpaid"_s},
                             {u"已登记定金"_s, u"deposit"_s},
                             {u"已登记全款"_s, u"full"_s}});
    // collection() also treats an empty value as unpaid, so the form starts in the same state
    // either way.
    collection_->setValue(u"unpaid"_s);
    form->addRow(u"收款状态"_s, collection_);
    deposit_ = amountInput(u"定金金额"_s);
    form->addRow(u"定金金额"_s, deposit_);
    // depositBox_ is the deposit input itself; refreshState hides it and, separately, its form
    // label.
    depositBox_ = deposit_;

    method_ = new ui::SelectInput;
    method_->setAccessibleName(u"支付方式"_s);
    form->addRow(u"支付方式"_s, method_);

    balanceBox_ = new QWidget;
    auto* balanceRow = new QHBoxLayout(balanceBox_);
    balanceRow->setContentsMargins(0, 0, 0, 0);
    balanceText_ = new QLabel(u"--"_s);
    balanceRow->addWidget(new QLabel(u"客户可用余额"_s));
    balanceRow->addWidget(balanceText_);
    auto* refresh = new QPushButton(u"刷新余额"_s);
    refresh->setAccessibleName(refresh->text());
    // The button only asks for a balance; setBalance is what stores the answer.
    connect(refresh, &QPushButton::clicked, this, &OrderCreatePaymentSection::balanceRequested);
    balanceRow->addWidget(refresh);
    balanceRow->addStretch();
    form->addRow(QString(), balanceBox_);

    mixedBox_ = new QWidget;
    auto* mixed = new QFormLayout(mixedBox_);
    mixed->setContentsMargins(0, 0, 0, 0);
    balancePart_ = amountInput(u"余额支付金额"_s);
    other_ = new ui::SelectInput;
    other_->setAccessibleName(u"其它支付方式"_s);
    otherPart_ = amountInput(u"其它方式支付金额"_s);
    splitTotal_ = new QLabel;
    mixed->addRow(u"余额支付金额"_s, balancePart_);
    mixed->addRow(u"其它支付方式"_s, other_);
    mixed->addRow(u"其它方式支付金额"_s, otherPart_);
    mixed->addRow(u"拆分收款合计"_s, splitTotal_);
    form->addRow(QString(), mixedBox_);

    depositTicket_ = new QLineEdit;
    depositTicket_->setAccessibleName(u"定金票号"_s);
    depositTicket_->setMaxLength(100);
    groupFeeTicket_ = new QLineEdit;
    groupFeeTicket_->setAccessibleName(u"团费票号"_s);
    groupFeeTicket_->setMaxLength(100);
    form->addRow(u"定金票号"_s, depositTicket_);
    form->addRow(u"团费票号"_s, groupFeeTicket_);
    registeredText_ = new QLabel;
    remainingText_ = new QLabel;
    form->addRow(u"本次登记收款"_s, registeredText_);
    form->addRow(u"订单未收金额"_s, remainingText_);

    notes_ = new QLabel;
    notes_->setWordWrap(true);
    notes_->setObjectName(u"paymentNotes"_s);
    layout->addWidget(notes_);
    summary_ = new QLabel;
    summary_->setObjectName(u"paymentSummary"_s);
    layout->addWidget(summary_);

    // Going back to unpaid wipes deposit, tickets, method and split inside updating_, so the
    // deposit and method handlers stay quiet and only the single changed below is emitted.
    connect(collection_, &ui::SelectInput::valueChanged, this, [this](const QString& value) {
        if (value == u"unpaid") {
            updating_ = true;
            deposit_->setValue(0);
            depositTicket_->clear();
            groupFeeTicket_->clear();
            method_->setValue(QString());
            split_ = {};
            updating_ = false;
        }
        refreshState();
        Q_EMIT changed();
    });
    connect(deposit_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!updating_)
            Q_EMIT changed();
    });
    // Choosing a balance method clears the ticket fields (refreshState disables them for balance
    // methods), preselects the first other option for balance_mixed when none is set, restarts the
    // split with a balance part of 0 and asks for a fresh balance.
    connect(method_, &ui::SelectInput::valueChanged, this, [this](const QString& value) {
        if (updating_)
            return;
        if (isBalanceMethod(value)) {
            depositTicket_->clear();
            groupFeeTicket_->clear();
            if (value == u"balance_mixed" && other_->value().isEmpty() &&
                !other_->options().isEmpty())
                other_->setValue(other_->options().first().value);
            split_ = rebalance(registered_, balance_, 0);
            Q_EMIT balanceRequested();
        }
        refreshState();
        Q_EMIT changed();
    });
    connect(other_, &ui::SelectInput::valueChanged, this, [this] {
        if (!updating_) {
            refreshState();
            Q_EMIT changed();
        }
    });
    // Split parts are applied only when editing finishes, not on each keystroke; refreshState then
    // writes the resulting split back into both inputs.
    connect(balancePart_, &QDoubleSpinBox::editingFinished, this,
            [this] { typeBalancePart(roundedCents(balancePart_->value())); });
    connect(otherPart_, &QDoubleSpinBox::editingFinished, this,
            [this] { typeOtherPart(roundedCents(otherPart_->value())); });
    refreshMethods();
    refreshState();
}

QString OrderCreatePaymentSection::collection() const {
    return collection_->value().isEmpty() ? u"unpaid"_s : collection_->value();
}
core::Fen OrderCreatePaymentSection::deposit() const {
    return roundedCents(deposit_->value());
}
QString OrderCreatePaymentSection::method() const {
    return method_->value();
}
QString OrderCreatePaymentSection::otherMethod() const {
    // Reported only for balance_mixed, so a leftover choice in the hidden other selector never
    // counts.
    return method() == u"balance_mixed" ? other_->value() : QString();
}
QString OrderCreatePaymentSection::depositTicket() const {
    return depositTicket_->text().trimmed();
}
QString OrderCreatePaymentSection::groupFeeTicket() const {
    return groupFeeTicket_->text().trimmed();
}

// Online collection never applies in edit mode or when nothing is collected; either the main
// method or the other part of a mixed payment can be the online one.
bool OrderCreatePaymentSection::onlineRequested() const {
    if (editMode_ || collection() == u"unpaid")
        return false;
    return isOnlineMethod(method()) || isOnlineMethod(otherMethod());
}

core::Fen OrderCreatePaymentSection::onlineAmount() const {
    if (!onlineRequested())
        return 0;
    // With an online main method the whole registered amount goes online; otherwise only the other
    // part of the split does.
    return isOnlineMethod(method()) ? registered_ : split_.other;
}

QString OrderCreatePaymentSection::onlineChannelLabel() const {
    const QString chosen = isOnlineMethod(method()) ? method() : otherMethod();
    return methodLabel(chosen);
}

// Looks in the main options, then the other options; "mixed" gets its own label as a fallback, and
// an unknown value yields an empty string.
QString OrderCreatePaymentSection::methodLabel(const QString& value) const {
    for (const ui::SelectOption& option : method_->options()) {
        if (option.value == value)
            return option.label;
    }
    for (const ui::SelectOption& option : other_->options()) {
        if (option.value == value)
            return option.label;
    }
    return value == u"mixed" ? u"混合支付"_s : QString();
}

void OrderCreatePaymentSection::setBalanceLoading() {
    balanceLoading_ = true;
    balanceError_.clear();
    refreshState();
}

// The split is recomputed keeping the current balance part as the starting point, since the
// available balance may have changed.
void OrderCreatePaymentSection::setBalance(std::optional<core::Fen> available,
                                           const QString& error) {
    balanceLoading_ = false;
    balance_ = available;
    balanceError_ = error;
    split_ = rebalance(registered_, balance_, split_.balance);
    refreshState();
    Q_EMIT changed();
}

// Revoking balance use while a balance method is selected quietly clears the method and split;
// refreshMethods then rebuilds the options with the balance entries flagged by !balanceAllowed_.
void OrderCreatePaymentSection::setBalanceAllowed(bool allowed) {
    if (balanceAllowed_ == allowed)
        return;
    balanceAllowed_ = allowed;
    if (!allowed && isBalanceMethod(method())) {
        updating_ = true;
        method_->setValue(QString());
        split_ = {};
        updating_ = false;
    }
    refreshMethods();
    refreshState();
}

void OrderCreatePaymentSection::setCollection(const QString& value) {
    collection_->setValue(value);
}
void OrderCreatePaymentSection::setDeposit(core::Fen deposit) {
    deposit_->setValue(yuanNumber(deposit));
}
void OrderCreatePaymentSection::setMethod(const QString& value) {
    method_->setValue(value);
}
void OrderCreatePaymentSection::setOtherMethod(const QString& value) {
    other_->setValue(value);
}
void OrderCreatePaymentSection::setTickets(const QString& deposit, const QString& groupFee) {
    depositTicket_->setText(deposit);
    groupFeeTicket_->setText(groupFee);
}

void OrderCreatePaymentSection::typeBalancePart(core::Fen amount) {
    split_ = typedBalancePart(registered_, balance_, amount);
    refreshState();
    Q_EMIT changed();
}

void OrderCreatePaymentSection::typeOtherPart(core::Fen amount) {
    split_ = typedOtherPart(registered_, balance_, amount);
    refreshState();
    Q_EMIT changed();
}

// Only a mixed payment depends on the registered amount for its split, so other methods just
// refresh the display.
void OrderCreatePaymentSection::setRegistered(core::Fen registered) {
    if (registered == registered_)
        return;
    registered_ = registered;
    if (method() == u"balance_mixed")
        split_ = rebalance(registered_, balance_, split_.balance);
    refreshState();
}

// When collecting online, the summary shows what was registered at creation and what awaits online
// payment instead of a single registered figure.
void OrderCreatePaymentSection::showAmounts(const OrderAmounts& amounts) {
    const bool online = onlineRequested();
    QStringList cards{u"订单应收 "_s + money(amounts.orderAmount)};
    if (online) {
        cards << u"创建时已登记 "_s + money(amounts.initiallyRegistered)
              << u"线上待支付 "_s + money(onlineAmount());
    } else {
        cards << u"本次登记 "_s + money(amounts.registered);
    }
    cards << u"剩余待收 "_s + money(amounts.remaining);
    summary_->setText(cards.join(u"　　"_s));
    registeredText_->setText(money(amounts.registered));
    remainingText_->setText(money(amounts.remaining));
}

// Remembers both selections, rebuilds both option lists and sets the selections back, all inside
// updating_ so the rebuild triggers no clearing. In edit mode the list gains "mixed" but no online
// channels and no balance_mixed; online channel values are "online_qr:" followed by the binding
// id.
void OrderCreatePaymentSection::refreshMethods() {
    updating_ = true;
    const QString chosen = method_->value();
    const QString chosenOther = other_->value();
    QList<ui::SelectOption> methods = kBaseMethods;
    QList<ui::SelectOption> others = kBaseMethods;
    methods.append({u"客户余额"_s, u"customer_balance"_s, !balanceAllowed_});
    if (editMode_) {
        methods.append({u"混合支付"_s, u"mixed"_s});
    } else {
        if (mayCollectOnline_) {
            for (const OnlineChannel& channel : std::as_const(channels_)) {
                methods.append({channel.label, u"online_qr:"_s + channel.bindingId});
                others.append({channel.label, u"online_qr:"_s + channel.bindingId});
            }
        }
        methods.append({u"余额 + 其他方式"_s, u"balance_mixed"_s, !balanceAllowed_});
    }
    method_->setOptions(methods);
    method_->setValue(chosen);
    other_->setOptions(others);
    other_->setValue(chosenOther);
    updating_ = false;
}

void OrderCreatePaymentSection::refreshState() {
    const bool unpaid = collection() == u"unpaid";
    const QString chosen = method();
    const bool balance = isBalanceMethod(chosen);
    const bool mixed = chosen == u"balance_mixed";
    depositBox_->setVisible(collection() == u"deposit");
    // The deposit's label is found through the section's first layout item, the main form, so it
    // hides and shows together with the field.
    for (QWidget* w : {static_cast<QWidget*>(deposit_)}) {
        if (auto* label =
                qobject_cast<QFormLayout*>(layout()->itemAt(0)->layout())->labelForField(w))
            label->setVisible(collection() == u"deposit");
    }
    // The method cannot be chosen when unpaid, nor changed when an edited record is already a
    // mixed payment.
    method_->setEnabled(!unpaid && !(editMode_ && chosen == u"mixed"));
    balanceBox_->setVisible(balance && !unpaid);
    mixedBox_->setVisible(mixed && !unpaid);
    balanceText_->setText(balanceLoading_ ? u"正在加载…"_s : balance_ ? money(*balance_) : u"--"_s);
    // Written inside updating_ because these are programmatic updates from split_, not user input.
    updating_ = true;
    balancePart_->setValue(yuanNumber(split_.balance));
    otherPart_->setValue(yuanNumber(split_.other));
    updating_ = false;
    splitTotal_->setText(money(split_.balance + split_.other));
    const bool online = onlineRequested();
    // Ticket numbers only make sense for offline, non-balance collection, so they are disabled
    // when unpaid, online or paid from balance.
    const bool ticketsOff = unpaid || online || balance;
    depositTicket_->setEnabled(!ticketsOff);
    groupFeeTicket_->setEnabled(!ticketsOff);

    QStringList notes;
    if (chosen == u"customer_balance" && !unpaid)
        notes << u"本次登记 %1 将从客户余额扣减；余额不足时不能提交。"_s.arg(money(registered_));
    if (online)
        notes
            << u"选择「%1」后，余额部分会先登记，线上部分 %2 将在提交订单后弹出收款二维码；支付成功前不会按线下收款登记。"_s
                   .arg(onlineChannelLabel(), money(onlineAmount()));
    if (mixed && !unpaid) {
        // For example, registering 500 with a split of 300 from balance and 100 other gives 400,
        // so this note appears until the parts add up to 500.
        if (split_.balance + split_.other != registered_)
            notes << u"拆分收款合计需等于本次登记收款 %1。"_s.arg(money(registered_));
        notes << u"混合支付会分别登记余额和其它支付方式；余额支付不需要收款账户或收款凭证。"_s
              << u"余额与其它方式合计必须等于本次登记收款，余额以服务端提交时校验结果为准。"_s;
    } else {
        notes << u"业务登记收款只做登记，款项是否最终到账仍以财务在对账中心确认结果为准。"_s;
    }
    notes_->setText(notes.join(u'\n'));
}

}  // namespace xianyue::orders::views
