/*
 * Collects what an approval decision needs before it is sent. DecisionPrompt is a modal overlay
 * with a text area; its confirm button checks the text and passes it on. askDecision picks either
 * that prompt or a plain ConfirmBox for a withdrawal. Control runs from the anchor through
 * askDecision to the prompt or box, and `go` runs only when the user confirms.
 */
#include "client/office/views/decision_prompt.h"

#include "client/ui/inputs.h"
#include "client/ui/toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::office {

// reject picks the wording and the button variant, and decides whether blank text is refused. The
// child widgets are created on card().
DecisionPrompt::DecisionPrompt(QWidget* anchor, bool reject, std::function<void(QString)> confirmed)
    : ui::ModalOverlay(anchor),
      m_reject(reject),
      m_confirmed(std::move(confirmed)),
      m_input(new ui::TextArea(card())),
      m_confirm(new QPushButton(reject ? u"确认驳回"_s : u"确认通过"_s, card())),
      m_cancel(new QPushButton(u"取消"_s, card())) {
    const QString title = reject ? u"审批驳回"_s : u"审批通过"_s;
    setAccessibleName(title);
    card()->setAccessibleName(title);
    setCardWidth(460);
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, card());
    heading->setObjectName(u"dialogTitle"_s);
    layout->addWidget(heading);
    auto* question = new QLabel(reject ? u"请填写驳回原因"_s : u"可填写审批意见（选填）"_s, card());
    layout->addWidget(question);
    m_input->setRows(3);
    m_input->setPlaceholderText(reject ? u"请输入驳回原因"_s : u"请输入审批意见"_s);
    m_input->setAccessibleName(reject ? u"驳回原因"_s : u"审批意见"_s);
    layout->addWidget(m_input);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAccessibleName(u"取消"_s);
    m_confirm->setAccessibleName(m_confirm->text());
    m_confirm->setProperty("variant", reject ? u"danger"_s : u"primary"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    // ModalOverlay::reject closes the overlay as cancelled, so m_confirmed is never called; it is
    // unrelated to the m_reject flag.
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::reject);
    connect(m_confirm, &QPushButton::clicked, this, &DecisionPrompt::confirm);
}

DecisionPrompt* DecisionPrompt::ask(QWidget* anchor, bool reject,
                                    std::function<void(QString)> confirmed) {
    // Creates and opens the prompt in one step, and returns it so callers can reach its widgets.
    auto* prompt = new DecisionPrompt(anchor, reject, std::move(confirmed));
    prompt->open();
    return prompt;
}

QWidget* DecisionPrompt::initialFocus() const {
    // Focus starts in the text area, so the user can type the remark at once.
    return m_input;
}

void DecisionPrompt::confirm() {
    const QString text = m_input->toPlainText().trimmed();
    // A rejection holding only whitespace is refused with a toast and the prompt stays open; an
    // approval may send an empty remark.
    if (m_reject && text.isEmpty()) {
        ui::toastWarning(this, u"请填写驳回原因"_s);
        return;
    }
    // The callback is copied before accept(), so calling it reads no member of the prompt after it
    // closes.
    const auto confirmed = m_confirmed;
    accept();
    if (confirmed)
        confirmed(text);
}

}  // namespace xianyue::office

#include "client/ui/confirm_box.h"

namespace xianyue::office {

void askDecision(QWidget* anchor, const QString& label, std::function<void(QString)> go) {
    // Any label other than 审批撤回 or 审批驳回 opens the approve prompt.
    if (label == u"审批撤回"_s) {
        ui::ConfirmOptions options;
        options.title = u"撤回审批"_s;
        options.message = u"撤回后该审批将不再进入审批队列，确定撤回吗？"_s;
        options.danger = true;
        ui::ConfirmBox* box = ui::ConfirmBox::open(anchor, options);
        // The connection's context is the anchor, so `go` does not run if the anchor is destroyed
        // first. Cancelling runs nothing.
        QObject::connect(box, &ui::ModalOverlay::finished, anchor, [go](bool accepted) {
            if (accepted && go)
                go(QString());
        });
        return;
    }
    DecisionPrompt::ask(anchor, label == u"审批驳回"_s, std::move(go));
}

}  // namespace xianyue::office
