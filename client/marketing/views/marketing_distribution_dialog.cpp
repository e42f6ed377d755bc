/*
 * Provides the form for handing a coupon batch or a gift to all customers or to picked ones, a
 * quantity each, with a live estimate of the total. refresh runs on every change of scope,
 * selection or quantity. It shows or hides the picker, starts an asynchronous customer count when
 * "all" needs one, and rewrites the estimate. countCustomers stores the count or the failure only
 * while its sequence number is still current, then calls refresh again. confirm runs check and
 * either warns or emits submitted. PackageIssueDialog is a simpler form that emits the picked
 * customer ids and a trimmed remark.
 */
#include "client/marketing/views/marketing_distribution_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_lookup.h"
#include "client/customers/customer_pickers.h"
#include "client/marketing/coupon_operations.h"
#include "client/marketing/coupon_rows.h"
#include "client/ui/toast.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;

namespace {

// Returns a read-only line edit owned by parent, with name as its accessible name.
QLineEdit* readOnly(const QString& text, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    edit->setAccessibleName(name);
    return edit;
}

// The two buttons come back through the reference parameters so the caller can connect them; the
// row layout has no parent until the caller adds it.
QHBoxLayout* footer(QPushButton*& confirm, QPushButton*& cancel, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel = new QPushButton(u"取消"_s, parent);
    cancel->setAccessibleName(u"取消"_s);
    confirm = new QPushButton(u"确认发放"_s, parent);
    confirm->setAccessibleName(u"确认发放"_s);
    confirm->setProperty("variant", u"primary"_s);
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

}  // namespace

MarketingDistributionDialog::MarketingDistributionDialog(core::WindowContext& context,
                                                         const QJsonObject& item, QString kind,
                                                         bool allowAllCustomers, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_item(item),
      m_kind(std::move(kind)),
      m_allowAll(allowAllCustomers),
      m_remaining(remainingQuantity(item)) {
    setObjectName(u"marketingDistributionDialog"_s);
    const bool gift = m_kind == u"gift";
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(gift ? u"礼品名称"_s : u"优惠券名称"_s,
                 readOnly(rowName(item), gift ? u"礼品名称"_s : u"优惠券名称"_s, this));
    // m_remaining is read once from the item, so this label does not change while the dialog is
    // open.
    auto* remaining = new QLabel(countText(m_remaining) + u" "_s + unit(), this);
    form->addRow(u"剩余可发放数量"_s, remaining);

    auto* scopeBox = new QWidget(this);
    auto* scopeRow = new QHBoxLayout(scopeBox);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    m_all = new QRadioButton(u"所有客户"_s, scopeBox);
    m_chosen = new QRadioButton(u"指定客户"_s, scopeBox);
    // When "all" is not permitted, its button is disabled and the muted note explaining why is
    // shown.
    m_all->setEnabled(m_allowAll);
    auto* group = new QButtonGroup(this);
    group->addButton(m_all);
    group->addButton(m_chosen);
    scopeRow->addWidget(m_all);
    scopeRow->addWidget(m_chosen);
    m_note = new QLabel(u"当前角色仅支持发放给指定客户"_s, scopeBox);
    m_note->setProperty("role", u"muted"_s);
    m_note->setVisible(!m_allowAll);
    scopeRow->addWidget(m_note);
    scopeRow->addStretch();
    form->addRow(u"发放对象 *"_s, scopeBox);

    m_customers = new customers::CustomerRemoteMultiSelect(context, this);
    m_customers->setAccessibleName(u"选择客户"_s);
    // The same picker is kept as a plain QWidget, which is what setRowVisible takes.
    m_customerBox = m_customers;
    form->addRow(u"选择客户 *"_s, m_customers);
    m_form = form;

    m_quantity = new QSpinBox(this);
    m_quantity->setRange(1, 100000);
    m_quantity->setValue(1);
    const QString quantityLabel = gift ? u"每位客户发放份数"_s : u"每位客户发放张数"_s;
    m_quantity->setAccessibleName(quantityLabel);
    form->addRow(quantityLabel + u" *"_s, m_quantity);
    m_estimate = new QLabel(this);
    form->addRow(u"预计发放总量"_s, m_estimate);
    layout->addLayout(form);
    QPushButton* cancel = nullptr;
    layout->addLayout(footer(m_confirm, cancel, this));

    // Each opening starts over: all customers when allowed, none chosen, one each.
    (m_allowAll ? m_all : m_chosen)->setChecked(true);
    // Only m_all is connected: the two buttons sit in one exclusive QButtonGroup, so picking 指定客户
    // also toggles m_all off, and refresh runs in both directions.
    connect(m_all, &QRadioButton::toggled, this, [this] { refresh(); });
    connect(m_customers, &ui::RemoteSelect::selectionChanged, this, [this] { refresh(); });
    connect(m_quantity, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(cancel, &QPushButton::clicked, this, &MarketingDistributionDialog::cancelled);
    connect(m_confirm, &QPushButton::clicked, this, &MarketingDistributionDialog::confirm);
    // The first refresh fills the estimate and, when "all" is checked, starts the first count.
    refresh();
}

QString MarketingDistributionDialog::unit() const {
    return m_kind == u"gift" ? u"份"_s : u"张"_s;
}

QString MarketingDistributionDialog::scope() const {
    return m_all->isChecked() ? u"all"_s : u"specified"_s;
}

// "all" is honoured only when permitted; any other value, or "all" without permission, checks
// 指定客户.
void MarketingDistributionDialog::setScope(const QString& scope) {
    (scope == u"all" && m_allowAll ? m_all : m_chosen)->setChecked(true);
}

QStringList MarketingDistributionDialog::customerIds() const {
    return m_customers->values();
}

void MarketingDistributionDialog::setQuantity(int quantity) {
    m_quantity->setValue(quantity);
}

QString MarketingDistributionDialog::estimateText() const {
    return m_estimate->text();
}

void MarketingDistributionDialog::refresh() {
    const bool all = scope() == u"all";
    m_form->setRowVisible(m_customerBox, !all);
    // A count starts only when none is known, running, or failed. A failure therefore sticks until
    // the user switches to 指定客户, which clears it.
    if (all && !m_customerCount && !m_counting && m_countFailure.isEmpty()) {
        m_counting = true;
        countCustomers(++m_countSequence);
    }
    // Leaving "all" clears the count state, so coming back to "all" starts a fresh count.
    if (!all) {
        ++m_countSequence;  // an answer for the other choice is out of date
        m_counting = false;
        m_customerCount.reset();
        m_countFailure.clear();
    }
    QString text;
    if (all && m_counting) {
        text = countingText();
    } else if (all && !m_countFailure.isEmpty()) {
        text = m_countFailure;
    } else {
        // With 12 customers and quantity 3, the total passed to countText is 36.
        const qint64 customers = all ? m_customerCount.value_or(0) : customerIds().size();
        text =
            u"%1 位客户，%2 %3"_s.arg(countText(double(customers)),
                                      countText(double(customers * m_quantity->value())), unit());
    }
    m_estimate->setText(text);
}

// sequence is the value of m_countSequence when the count began; any later switch to 指定客户 bumps
// it, so this answer is then dropped.
QCoro::Task<void> MarketingDistributionDialog::countCustomers(quint64 sequence) {
    const QPointer<MarketingDistributionDialog> self(this);
    QString failure;
    qint64 total = 0;
    try {
        // A default query is used, and the count is the page's total field, not the number of rows
        // returned.
        customers::CustomerLookupQuery everyone;
        const customers::CustomerPage page =
            co_await customers::lookupCustomers(m_context, std::move(everyone));
        total = page.total;
    } catch (const core::ApiRequestError& error) {
        // A blank error message falls back to a fixed failure text.
        failure = error.message().trimmed().isEmpty() ? u"查询客户人数失败"_s : error.message();
    }
    // Nothing is stored if the dialog is gone or the sequence has moved on; in that case the
    // switch that bumped it has already reset m_counting.
    if (!self || sequence != m_countSequence)
        co_return;
    m_counting = false;
    if (failure.isEmpty())
        m_customerCount = total;
    else
        m_countFailure = failure;
    // The refresh now shows either the estimate or the failure; countSettled follows it.
    refresh();
    Q_EMIT countSettled();
}

// Checks run in a fixed order: pending count, count failure, no customers, quantity, then stock.
// With 40 remaining, 15 customers at 3 each need 45, which exceeds 40, so the warning names 40 as
// the most.
std::optional<QString> MarketingDistributionDialog::check() const {
    const bool all = scope() == u"all";
    qint64 customers = 0;
    if (all) {
        if (m_counting)
            return countingText();
        if (!m_countFailure.isEmpty())
            return m_countFailure;
        customers = m_customerCount.value_or(0);
        if (customers <= 0)
            return u"未找到可发放的客户"_s;
    } else {
        customers = customerIds().size();
        if (customers == 0)
            return u"请选择至少一位客户"_s;
    }
    const int quantity = m_quantity->value();
    if (quantity < 1)
        return u"请输入有效的发放数量"_s;
    if (double(customers) * quantity > m_remaining)
        return u"可发放数量不足，当前最多可发放 %1%2"_s.arg(countText(m_remaining), unit());
    return std::nullopt;
}

void MarketingDistributionDialog::confirm() {
    if (const std::optional<QString> problem = check()) {
        ui::toastWarning(this, *problem);
        return;
    }
    // For "all" an empty list goes out, because the hidden picker may still hold ids chosen before
    // switching.
    Q_EMIT submitted(scope(), scope() == u"all" ? QStringList() : customerIds(),
                     m_quantity->value());
}

// The only check before submitting is that at least one customer is picked.
PackageIssueDialog::PackageIssueDialog(core::WindowContext& context, const QJsonObject& package,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"packageIssueDialog"_s);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(u"券包"_s, readOnly(rowName(package), u"券包"_s, this));
    m_customers = new customers::CustomerRemoteMultiSelect(context, this);
    m_customers->setAccessibleName(u"选择客户"_s);
    form->addRow(u"选择客户 *"_s, m_customers);
    m_remark = new QPlainTextEdit(this);
    m_remark->setAccessibleName(u"备注"_s);
    // The height is fixed at three text lines plus 16 pixels.
    m_remark->setFixedHeight(m_remark->fontMetrics().lineSpacing() * 3 + 16);
    form->addRow(u"备注"_s, m_remark);
    layout->addLayout(form);
    QPushButton* cancel = nullptr;
    layout->addLayout(footer(m_confirm, cancel, this));
    connect(cancel, &QPushButton::clicked, this, &PackageIssueDialog::cancelled);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        const QStringList ids = m_customers->values();
        if (ids.isEmpty()) {
            ui::toastWarning(this, u"请至少选择一位客户"_s);
            return;
        }
        Q_EMIT submitted(ids, remark());
    });
}

// Trimmed, so a remark of only whitespace is sent as empty.
QString PackageIssueDialog::remark() const {
    return m_remark->toPlainText().trimmed();
}

}  // namespace xianyue::marketing
