/*
 * Builds the two settlement forms: one for a finance exception's explanation and one for a
 * revision's reason and remark. Each form checks its input only on submit and emits the trimmed
 * text through a signal, so the dialog or window that hosts it decides what happens next. The
 * exception form shows a blank input as its own inline error, while the revision form emits
 * `refused` and leaves showing the message to its host. The revision form caps its inputs as the
 * user types: the reason through the line edit's maximum length and the remark by cutting it after
 * each change. `setBusy` lets the host block a second submit while a request is pending.
 */
#include "client/orders/detail/settlement_forms.h"

#include "client/ui/inputs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::orders::detail {

namespace {

// A primary button becomes the default button, so pressing Enter in its dialog activates it. The
// accessible name repeats the visible text.
QPushButton* button(const QString& text, bool primary, QWidget* parent) {
    auto* created = new QPushButton(text, parent);
    created->setAccessibleName(text);
    if (primary) {
        created->setProperty("variant", u"primary"_s);
        created->setDefault(true);
    }
    return created;
}

}  // namespace

SettlementExceptionForm::SettlementExceptionForm(const QString& itemName,
                                                 const QString& earlierReason, QWidget* parent)
    : QWidget(parent),
      m_reason(new ui::TextArea(this)),
      m_error(new QLabel(this)),
      m_confirm(button(u"确认例外"_s, true, this)),
      m_cancel(button(u"取消"_s, false, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    // A blank or whitespace-only item name falls back to a generic label, so the prompt never
    // shows empty quotes.
    const QString name = itemName.trimmed().isEmpty() ? u"预检项"_s : itemName;
    auto* prompt =
        new QLabel(u"请填写“%1”的财务例外处理说明，该说明会固化到最终结算版本。"_s.arg(name), this);
    // Plain text keeps an item name that contains markup from being rendered as rich text.
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    m_reason->setRows(4);
    // Prefilling the earlier reason means that editing an existing exception starts from its saved
    // text.
    m_reason->setPlainText(earlierReason);
    m_reason->setAccessibleName(u"例外处理说明"_s);
    layout->addWidget(m_reason);
    m_error->setObjectName(u"formError"_s);
    m_error->setStyleSheet(u"color: #dc2626;"_s);
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    connect(m_confirm, &QPushButton::clicked, this, &SettlementExceptionForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &SettlementExceptionForm::cancelled);
    // Focus given to the form goes to the text area, so a host that focuses the form puts the
    // cursor straight into the explanation.
    setFocusProxy(m_reason);
}

void SettlementExceptionForm::confirm() {
    // Trimming makes whitespace-only input count as blank, and the emitted reason is the trimmed
    // text.
    const QString reason = m_reason->toPlainText().trimmed();
    if (reason.isEmpty()) {
        m_error->setText(u"必须填写例外处理说明"_s);
        m_error->show();
        return;
    }
    Q_EMIT confirmed(reason);
}

SettlementRevisionForm::SettlementRevisionForm(int remarkRows, bool withClose, QWidget* parent)
    : QWidget(parent),
      m_reason(new QLineEdit(this)),
      m_counter(new QLabel(this)),
      m_remark(new ui::TextArea(this)),
      m_submit(button(u"提交修订"_s, true, this)),
      m_cancel(button(u"取消"_s, false, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The maximum length enforces the 200-character limit while typing, so the counter can never
    // go past "200/200".
    m_reason->setMaxLength(kReasonLimit);
    m_reason->setPlaceholderText(u"请填写结算修订原因"_s);
    m_reason->setAccessibleName(u"修订原因"_s);
    auto* reasonRow = new QHBoxLayout();
    reasonRow->addWidget(m_reason, 1);
    reasonRow->addWidget(m_counter);
    auto* reasonLabel = new QLabel(u"修订原因"_s, this);
    reasonLabel->setBuddy(m_reason);
    form->addRow(reasonLabel, reasonRow);
    m_remark->setRows(remarkRows);
    m_remark->setPlaceholderText(u"补充说明（选填）"_s);
    m_remark->setAccessibleName(u"补充说明"_s);
    auto* remarkLabel = new QLabel(u"补充说明"_s, this);
    remarkLabel->setBuddy(m_remark);
    form->addRow(remarkLabel, m_remark);
    layout->addLayout(form);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    if (withClose) {
        m_close = button(u"关闭"_s, false, this);
        buttons->addWidget(m_close);
    }
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    layout->addLayout(buttons);

    // Shows the current length against the limit, such as "37/200". It is called once here so that
    // the counter reads "0/200" before any typing.
    auto updateCounter = [this] {
        m_counter->setText(u"%1/%2"_s.arg(m_reason->text().size()).arg(kReasonLimit));
    };
    updateCounter();
    connect(m_reason, &QLineEdit::textChanged, this, updateCounter);
    // Enter in the reason line submits, the same as clicking the submit button.
    connect(m_reason, &QLineEdit::returnPressed, this, &SettlementRevisionForm::submit);
    // QPlainTextEdit has no maximum length, so the remark is trimmed back after every change.
    connect(m_remark, &QPlainTextEdit::textChanged, this, &SettlementRevisionForm::limitRemark);
    connect(m_submit, &QPushButton::clicked, this, &SettlementRevisionForm::submit);
    connect(m_cancel, &QPushButton::clicked, this, &SettlementRevisionForm::cancelled);
    setFocusProxy(m_reason);
}

// Pasting 520 characters leaves the first 500. The signal blocker stops setPlainText from firing
// textChanged again and re-entering this slot. The cursor is moved to the end because replacing
// the text resets its position.
void SettlementRevisionForm::limitRemark() {
    const QString text = m_remark->toPlainText();
    if (text.size() > kRemarkLimit) {
        const QSignalBlocker blocker(m_remark);
        m_remark->setPlainText(text.left(kRemarkLimit));
        m_remark->moveCursor(QTextCursor::End);
    }
}

// Only the submit button is disabled, so cancel and close stay usable while a request is in
// flight.
void SettlementRevisionForm::setBusy(bool busy) {
    m_submit->setEnabled(!busy);
    m_submit->setText(busy ? u"提交中..."_s : u"提交修订"_s);
}

void SettlementRevisionForm::clearInputs() {
    m_reason->clear();
    m_remark->clear();
}

// A blank reason is reported through `refused` instead of a local label, and the host shows the
// message; the revision window shows it as a warning toast.
void SettlementRevisionForm::submit() {
    const QString reason = m_reason->text().trimmed();
    if (reason.isEmpty()) {
        Q_EMIT refused(u"请填写结算修订原因"_s);
        return;
    }
    Q_EMIT submitted(reason, m_remark->toPlainText().trimmed());
}

}  // namespace xianyue::orders::detail
