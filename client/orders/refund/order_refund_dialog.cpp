/*
 * Builds the refund request form from a RefundPayload and keeps the user's choices in m_entry:
 * scope, selected items with their amounts, method, date and reason. Scope radio buttons switch a
 * stacked page. Each page's checkboxes and amount inputs call setItemSelected and setItemAmount,
 * which update m_entry and then call showAmounts to redraw inputs, cap labels and the summary.
 * m_updating is raised whenever the code itself changes a widget, so the toggled and valueChanged
 * handlers ignore those changes and do not re-enter. Submitting runs refundRefusal first, then
 * emits either refused or submitted; the caller uses setSubmitting to lock the buttons while it
 * works.
 */
#include "client/orders/refund/order_refund_dialog.h"

#include "client/orders/order_amounts.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::orders::refund {

namespace {

// The reason is cut to this many QString code units as it is typed.
constexpr int kReasonLimit = 1000;

// The rules are keyed by object names and by the notice's "tone" property, so the names and
// property values set below must match them.
const QString kDialogStyle =
    uR"(
    QFrame#refundSummary { background: #f7f9fc; border: 1px solid #e4e8ef; border-radius: 8px; }
    QLabel#refundNotice { border-radius: 8px; padding: 10px 14px; }
    QLabel#refundNotice[tone="warning"] { background: #fff7e6; border: 1px solid #f5d9a8;
                                          color: #92400e; }
    QLabel#refundNotice[tone="info"] { background: #f4f8ff; border: 1px solid #c9dafc;
                                       color: #1d4ed8; }
    QLabel#refundHelp, QLabel#refundCap, QLabel#refundCounter { color: #6b7280; }
    QLabel#refundSection { font-weight: 600; color: #1f2937; }
)"_s;

// Plain text format, so names and amounts containing markup-like characters are shown literally.
QLabel* label(const QString& text, const QString& name, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setObjectName(name);
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

// WholeOrder, and any value outside the enumerators, gets the whole-order title.
QString scopeTitle(RefundScope scope) {
    switch (scope) {
        case RefundScope::Tourists:
            return u"按游客退款"_s;
        case RefundScope::Packages:
            return u"自选包项目退款"_s;
        case RefundScope::WholeOrder:
            break;
    }
    return u"整单退款"_s;
}

double yuan(core::Fen fen) {
    return yuanNumber(fen);
}

// An amount that core::fenFromYuan cannot convert counts as 0 fen.
core::Fen fenFromYuanOrZero(double value) {
    return core::fenFromYuan(value).value_or(0);
}

}  // namespace

// m_eligibility is built in the initializer list because buildScopes and the item lists read it
// during construction. m_keyToken is made once per dialog, so every submission from this dialog
// carries the same token.
OrderRefundDialog::OrderRefundDialog(const RefundPayload& payload, const QString& today,
                                     bool mayRefundToBalance, QWidget* parent)
    : QWidget(parent),
      m_payload(payload),
      m_eligibility(readEligibility(payload.eligibility)),
      m_keyToken(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    setObjectName(u"orderRefundDialog"_s);
    setAccessibleName(u"发起退款申请"_s);
    setStyleSheet(kDialogStyle);
    // The defaults go into m_entry before the inputs exist, and the method select and date input
    // are then set from the same values, so the form and the entry agree from the start.
    m_entry.method = u"wechat"_s;
    m_entry.date = today;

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

    auto* summary = new QFrame(content);
    summary->setObjectName(u"refundSummary"_s);
    auto* summaryLayout = new QGridLayout(summary);
    summaryLayout->setContentsMargins(16, 12, 16, 12);
    // A 2×2 grid: item i goes to row i / 2 and column i % 2. refreshSummary writes to indexes 0 to
    // 3, so there must be exactly four items.
    for (int i = 0; i < 4; ++i) {
        auto* item = label(QString(), u"refundSummaryItem"_s, summary);
        summaryLayout->addWidget(item, i / 2, i % 2);
        m_summary.append(item);
    }
    layout->addWidget(summary);

    m_notice = label(QString(), u"refundNotice"_s, content);
    m_notice->setWordWrap(true);
    // A missing confirmed receipt takes precedence over a pending review; when neither applies,
    // the notice is hidden.
    if (m_eligibility.noConfirmedReceipt()) {
        m_notice->setProperty("tone", u"info"_s);
        m_notice->setText(u"当前订单无已确认收款，只能发起退单，退款金额为 ¥0.00。"_s);
    } else if (m_eligibility.blockedByPendingReview()) {
        m_notice->setProperty("tone", u"warning"_s);
        m_notice->setText(u"存在待财务确认的收款，确认后才可退款"_s);
    } else {
        m_notice->hide();
    }
    layout->addWidget(m_notice);

    buildScopes(layout);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    m_method = new ui::SelectInput(content);
    m_method->setAccessibleName(u"退款方式"_s);
    QList<ui::SelectOption> methods;
    // Which refund methods are offered depends on mayRefundToBalance.
    for (const RefundMethodOption& method : refundMethods(mayRefundToBalance))
        methods.append({method.label, method.value});
    m_method->setOptions(methods);
    m_method->setValue(m_entry.method);
    connect(m_method, &ui::SelectInput::valueChanged, this,
            [this](const QString& value) { m_entry.method = value; });
    form->addRow(u"* 退款方式"_s, m_method);
    m_date = new ui::DateInput(content);
    m_date->setAccessibleName(u"退款日期"_s);
    m_date->setValue(today);
    connect(m_date, &ui::DateInput::valueChanged, this,
            [this](const QString& day) { m_entry.date = day; });
    form->addRow(u"* 退款日期"_s, m_date);
    auto* reasonBox = new QWidget(content);
    auto* reasonLayout = new QVBoxLayout(reasonBox);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->setSpacing(4);
    m_reason = new ui::TextArea(reasonBox);
    m_reason->setRows(4);
    m_reason->setAccessibleName(u"退款原因"_s);
    m_reason->setPlaceholderText(u"请输入退款原因"_s);
    m_reasonCount = label(u"0/%1"_s.arg(kReasonLimit), u"refundCounter"_s, reasonBox);
    m_reasonCount->setAlignment(Qt::AlignRight);
    // Text over the limit is cut and written back with the editor's signals blocked, so this
    // handler is not run again for its own change. The cursor is then moved to the end. The
    // counter shows the kept length, for example "1000/1000".
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_reason->toPlainText();
        if (text.size() > kReasonLimit) {
            text.truncate(kReasonLimit);
            const QSignalBlocker block(m_reason);
            m_reason->setPlainText(text);
            m_reason->moveCursor(QTextCursor::End);
        }
        m_entry.reason = text;
        m_reasonCount->setText(u"%1/%2"_s.arg(text.size()).arg(kReasonLimit));
    });
    reasonLayout->addWidget(m_reason);
    reasonLayout->addWidget(m_reasonCount);
    form->addRow(u"* 退款原因"_s, reasonBox);
    layout->addLayout(form);
    layout->addStretch(1);

    auto* footer = new QFrame(this);
    footer->setObjectName(u"detailFooter"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(24, 12, 24, 16);
    footerLayout->addStretch(1);
    m_cancel = new QPushButton(u"取消"_s, footer);
    m_cancel->setAccessibleName(u"取消"_s);
    m_cancel->setAutoDefault(false);
    m_submit = new QPushButton(u"提交退款"_s, footer);
    m_submit->setAccessibleName(u"提交退款"_s);
    m_submit->setProperty("variant", u"primary"_s);
    m_submit->setAutoDefault(false);
    // Cancel only forwards the click; nothing in m_entry is reset.
    connect(m_cancel, &QPushButton::clicked, this, &OrderRefundDialog::cancelled);
    connect(m_submit, &QPushButton::clicked, this, &OrderRefundDialog::onSubmit);
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_submit);
    outer->addWidget(footer);

    // offeredScopes falls back to the whole order, so the list is never empty and first() always
    // has an element. buildScopes has already run, so setScope finds the button for that scope.
    const QList<RefundScope> offered = offeredScopes();
    setScope(offered.first());
    // A single eligible tourist is the obvious choice.
    if (m_entry.scope == RefundScope::Tourists) {
        QStringList eligible;
        for (const RefundTourist& tourist : m_eligibility.tourists) {
            if (itemCap(tourist.available, m_eligibility.available, 0) > 0)
                eligible.append(tourist.id);
        }
        if (eligible.size() == 1)
            setItemSelected(eligible.first(), true);
    }
    refreshSummary();
}

// Each scope is added at most once, at its first item whose cap is above 0 with nothing else
// selected (the 0 passed as the third argument). Tourists come before Packages, which fixes the
// button order and the default scope.
QList<RefundScope> OrderRefundDialog::scopesWithEligibleItems() const {
    QList<RefundScope> scopes;
    for (const RefundTourist& tourist : m_eligibility.tourists) {
        if (itemCap(tourist.available, m_eligibility.available, 0) > 0) {
            scopes.append(RefundScope::Tourists);
            break;
        }
    }
    for (const RefundPackage& package : m_payload.packages) {
        if (itemCap(package.amount, m_eligibility.available, 0) > 0) {
            scopes.append(RefundScope::Packages);
            break;
        }
    }
    return scopes;
}

// Whole order is offered only when neither item scope has an eligible item.
QList<RefundScope> OrderRefundDialog::offeredScopes() const {
    QList<RefundScope> scopes = scopesWithEligibleItems();
    if (scopes.isEmpty())
        scopes.append(RefundScope::WholeOrder);
    return scopes;
}

// The button ids are int(scope), so idToggled maps back to a scope. m_pageOfScope records each
// scope's stacked page index. Unchecks and changes made while m_updating is set are ignored, so
// only a user's new choice switches scope.
void OrderRefundDialog::buildScopes(QVBoxLayout* layout) {
    QWidget* parent = layout->parentWidget();
    layout->addWidget(label(u"退款范围"_s, u"refundSection"_s, parent));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    m_scopeGroup = new QButtonGroup(this);
    m_pages = new QStackedWidget(parent);
    for (const RefundScope scope : offeredScopes()) {
        auto* button = new QRadioButton(scopeTitle(scope), parent);
        button->setAccessibleName(scopeTitle(scope));
        m_scopeGroup->addButton(button, int(scope));
        m_scopeButtons.insert(int(scope), button);
        row->addWidget(button);
        QWidget* page = scope == RefundScope::WholeOrder ? buildWholeOrder() : buildItemList(scope);
        m_pageOfScope.insert(int(scope), m_pages->addWidget(page));
    }
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(m_pages);
    connect(m_scopeGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && !m_updating)
            setScope(RefundScope(id));
    });
}

// Items with a zero cap get no row, so m_checks, m_amounts, m_capLabels and m_scopeOfItem hold
// only offered items, keyed by id. Each amount input starts hidden and accepts 0 up to the item's
// own cap in yuan, with two decimals and a 0.01 step.
QWidget* OrderRefundDialog::buildItemList(RefundScope scope) {
    const bool tourists = scope == RefundScope::Tourists;
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(
        label(tourists ? u"选择退款游客"_s : u"选择自选包项目"_s, u"refundSection"_s, page));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    int row = 0;
    const auto addRow = [&](const QString& id, const QString& text, core::Fen own,
                            const QString& capPrefix) {
        auto* check = new QCheckBox(text, page);
        check->setAccessibleName(text);
        auto* cap = label(capPrefix, u"refundCap"_s, page);
        auto* amount = new ui::NumberInput(page);
        amount->setAccessibleName(text + u" 退款金额"_s);
        amount->setDecimals(2);
        amount->setSingleStep(0.01);
        amount->setRange(0, yuan(itemCap(own, m_eligibility.available, 0)));
        amount->setVisible(false);
        grid->addWidget(check, row, 0);
        grid->addWidget(cap, row, 1);
        grid->addWidget(amount, row, 2);
        ++row;
        m_checks.insert(id, check);
        m_amounts.insert(id, amount);
        m_capLabels.insert(id, cap);
        m_scopeOfItem.insert(id, scope);
        // The prefix is stored on the label because showAmounts rebuilds the whole cap text each
        // time. Package rows keep their quantity text this way; tourist rows have none.
        cap->setProperty("capPrefix", capPrefix);
        connect(check, &QCheckBox::toggled, this, [this, id](bool selected) {
            if (!m_updating)
                setItemSelected(id, selected);
        });
        // Input values arrive in yuan and are stored in fen. A value that cannot be converted is
        // stored as 0.
        connect(amount, &QDoubleSpinBox::valueChanged, this, [this, id](double value) {
            if (!m_updating)
                setItemAmount(id, fenFromYuanOrZero(value));
        });
    };
    if (tourists) {
        for (const RefundTourist& tourist : m_eligibility.tourists) {
            if (itemCap(tourist.available, m_eligibility.available, 0) <= 0)
                continue;
            const QString name = tourist.name.isEmpty() ? u"未命名游客"_s : tourist.name;
            addRow(tourist.id, name + u" · "_s + touristTypeLabel(tourist.type), tourist.available,
                   QString());
        }
    } else {
        for (const RefundPackage& package : m_payload.packages) {
            if (itemCap(package.amount, m_eligibility.available, 0) <= 0)
                continue;
            const QString text = package.content.isEmpty()
                                     ? package.name
                                     : package.name + u" · "_s + package.content;
            addRow(package.id, text, package.amount, u"%1 份，"_s.arg(package.quantity));
        }
    }
    grid->setColumnStretch(0, 1);
    layout->addLayout(grid);
    auto* help = label(tourists ? u"退款金额可以为 0，但不能超过已收款可退金额。"_s
                                : u"退款金额可以为 0，但不能超过已收款可退金额。自选包退款仅退款，"
                                  u"不会取消整笔订单。"_s,
                       u"refundHelp"_s, page);
    help->setWordWrap(true);
    layout->addWidget(help);
    return page;
}

// The amount shown is the available amount clamped at 0. It is set once here and never redrawn.
QWidget* OrderRefundDialog::buildWholeOrder() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->addWidget(label(u"退款金额"_s, u"refundSection"_s, page));
    auto* amount = label(refundMoney(std::max<core::Fen>(0, m_eligibility.available)),
                         u"refundWholeAmount"_s, page);
    row->addWidget(amount);
    row->addStretch(1);
    layout->addLayout(row);
    auto* help = label(
        u"退款金额可以为 0，但不能超过已收款可退金额。整单退款将取消订单；"
        u"如仅退款，请选择游客或自选包项目。"_s,
        u"refundHelp"_s, page);
    help->setWordWrap(true);
    layout->addWidget(help);
    return page;
}

QRadioButton* OrderRefundDialog::scopeButton(RefundScope scope) const {
    return m_scopeButtons.value(int(scope));
}

// A scope with no button is ignored. Changing scope clears the selection; staying in the same
// scope keeps it. The radio and all checkboxes, from every scope, are then set from
// m_entry.selected with m_updating raised, so their handlers do not call back into this method.
void OrderRefundDialog::setScope(RefundScope scope) {
    if (!m_scopeButtons.contains(int(scope)))
        return;
    if (scope != m_entry.scope || m_entry.selected.isEmpty()) {
        m_entry.selected.clear();
    }
    m_entry.scope = scope;
    m_updating = true;
    m_scopeButtons.value(int(scope))->setChecked(true);
    m_pages->setCurrentIndex(m_pageOfScope.value(int(scope)));
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
        const bool selected =
            std::any_of(m_entry.selected.cbegin(), m_entry.selected.cend(),
                        [&](const SelectedItem& item) { return item.id == it.key(); });
        it.value()->setChecked(selected);
    }
    m_updating = false;
    showAmounts();
}

// Tourists are looked up in the eligibility list and packages in the payload. An unknown id gives
// 0.
core::Fen OrderRefundDialog::ownAmount(RefundScope scope, const QString& id) const {
    if (scope == RefundScope::Tourists) {
        for (const RefundTourist& tourist : m_eligibility.tourists) {
            if (tourist.id == id)
                return tourist.available;
        }
    } else {
        for (const RefundPackage& package : m_payload.packages) {
            if (package.id == id)
                return package.amount;
        }
    }
    return 0;
}

// Ids outside the current scope are ignored. A new item is appended first and then given capOf at
// its own index, so the cap takes account of the amounts already selected. Selecting an item that
// is already selected adds nothing. lowerToCaps then runs over the whole selection on every call,
// and the checkbox is synced with m_updating raised.
void OrderRefundDialog::setItemSelected(const QString& id, bool selected) {
    if (!m_scopeOfItem.contains(id) || m_scopeOfItem.value(id) != m_entry.scope)
        return;
    const auto found = std::find_if(m_entry.selected.begin(), m_entry.selected.end(),
                                    [&](const SelectedItem& item) { return item.id == id; });
    if (selected && found == m_entry.selected.end()) {
        SelectedItem item{id, ownAmount(m_entry.scope, id), 0};
        m_entry.selected.append(item);
        // A newly selected item is filled with what it may still take.
        m_entry.selected.last().amount =
            capOf(m_entry.selected, m_entry.selected.size() - 1, m_eligibility.available);
    } else if (!selected && found != m_entry.selected.end()) {
        m_entry.selected.erase(found);
    }
    lowerToCaps(m_entry.selected, m_eligibility.available);
    m_updating = true;
    m_checks.value(id)->setChecked(selected);
    m_updating = false;
    showAmounts();
}

// Every selected entry with this id takes the amount. The amount is not compared with any cap
// here; showAmounts only redraws from m_entry.
void OrderRefundDialog::setItemAmount(const QString& id, core::Fen amount) {
    for (SelectedItem& item : m_entry.selected) {
        if (item.id == id)
            item.amount = amount;
    }
    showAmounts();
}

// For each item input: a selected item shows its amount, and its cap comes from capOf. An
// unselected item shows itemCap with the sum of all selected amounts as the others, which is what
// it could take if picked now. Inputs are changed under m_updating so their valueChanged handlers
// stay quiet.
void OrderRefundDialog::showAmounts() {
    m_updating = true;
    for (auto it = m_amounts.cbegin(); it != m_amounts.cend(); ++it) {
        const QString& id = it.key();
        // If an id appears more than once, the last match is used.
        qsizetype index = -1;
        for (qsizetype i = 0; i < m_entry.selected.size(); ++i) {
            if (m_entry.selected.at(i).id == id)
                index = i;
        }
        ui::NumberInput* input = it.value();
        input->setVisible(index >= 0);
        core::Fen cap = 0;
        if (index >= 0) {
            // Only a changed amount is written back: writing rewrites the text being typed.
            const core::Fen amount = m_entry.selected.at(index).amount;
            // The comparison is made in fen, so a value that already converts to the stored amount
            // is left alone.
            if (fenFromYuanOrZero(input->value()) != amount)
                input->setValue(yuan(amount));
            cap = capOf(m_entry.selected, index, m_eligibility.available);
        } else {
            core::Fen others = 0;
            for (const SelectedItem& item : m_entry.selected)
                others += item.amount;
            cap = itemCap(ownAmount(m_scopeOfItem.value(id), id), m_eligibility.available, others);
        }
        QLabel* capLabel = m_capLabels.value(id);
        capLabel->setText(capLabel->property("capPrefix").toString() + u"可退 "_s +
                          refundMoney(cap));
    }
    m_updating = false;
    refreshSummary();
}

core::Fen OrderRefundDialog::total() const {
    return refundTotal(m_entry, m_eligibility);
}

// Fills the four labels built in the constructor, by index. A missing order number shows "-", and
// the available amount is clamped at 0.
void OrderRefundDialog::refreshSummary() {
    const QString orderNo = m_payload.orderNo.isEmpty() ? u"-"_s : m_payload.orderNo;
    m_summary.at(0)->setText(u"订单号："_s + orderNo);
    m_summary.at(1)->setText(u"订单已收："_s + refundMoney(m_eligibility.paid));
    m_summary.at(2)->setText(u"当前可退："_s +
                             refundMoney(std::max<core::Fen>(0, m_eligibility.available)));
    m_summary.at(3)->setText(u"本次退款："_s + refundMoney(total()));
}

void OrderRefundDialog::setSubmitting(bool submitting) {
    m_submit->setEnabled(!submitting);
    m_cancel->setEnabled(!submitting);
}

// The key is the scope prefix, the order id, ':' and the dialog's token, so resubmitting in the
// same scope sends the same key and changing to or from the tourist scope changes it. A refusal
// emits refused and sends nothing.
void OrderRefundDialog::onSubmit() {
    const QString refusal = refundRefusal(m_entry, m_eligibility);
    if (!refusal.isEmpty()) {
        Q_EMIT refused(refusal);
        return;
    }
    const QString prefix = m_entry.scope == RefundScope::Tourists ? u"desktop-tourist-refund:"_s
                                                                  : u"desktop-order-refund:"_s;
    m_key = prefix + m_payload.orderId + u':' + m_keyToken;
    Q_EMIT submitted(refundSubmission(m_payload, m_entry, m_payload.packages, m_key));
}

}  // namespace xianyue::orders::refund
