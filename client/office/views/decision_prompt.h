#pragma once

#include "client/ui/modal_overlay.h"

#include <functional>

class QPushButton;

namespace xianyue::ui {
class TextArea;
}

namespace xianyue::office {

// The prompt of an approval decision: "审批通过" asks an optional opinion, "审批驳回" a reason
// that must not be blank. The answer goes to `confirmed` with the trimmed text; a cancel is
// silent.
class DecisionPrompt : public ui::ModalOverlay {
    Q_OBJECT

public:
    DecisionPrompt(QWidget* anchor, bool reject, std::function<void(QString)> confirmed);
    static DecisionPrompt* ask(QWidget* anchor, bool reject,
                               std::function<void(QString)> confirmed);

    ui::TextArea* input() const { return m_input; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    QWidget* initialFocus() const override;

private:
    void confirm();

    bool m_reject;
    std::function<void(QString)> m_confirmed;
    ui::TextArea* m_input;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

}  // namespace xianyue::office

namespace xianyue::office {

// Asks what a decision needs before it is sent: the opinion of "审批通过", the reason of
// "审批驳回", or the confirmation of "审批撤回". `go` runs with the trimmed remark (empty for a
// withdrawal); a cancel is silent.
void askDecision(QWidget* anchor, const QString& label, std::function<void(QString)> go);

}  // namespace xianyue::office
