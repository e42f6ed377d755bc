#pragma once

#include "client/ui/drawer.h"

namespace xianyue::ui {

// The in-window form of a dialog: the fallback when a dialog window cannot be created. It hosts
// the same form widget a dialog window would show, in a modal card with a title and a close
// button over the current window. A click outside the card closes it unless the dialog says
// otherwise. In a dialog window (dialog-window mode) it fills the whole window instead: no dimmed
// backdrop and no closing on outside clicks.
//
//   auto* dialog = InWindowDialog::openWith(anchor, u"账号设置"_s, new AccountSettingsForm(...),
//                                           680);
//   connect(form, &AccountSettingsForm::done, dialog, &ui::ModalOverlay::accept);
class InWindowDialog : public ui::Drawer {
    Q_OBJECT

public:
    InWindowDialog(QWidget* anchor, const QString& title, int width = 840);

    // Builds the dialog around `form` (it takes ownership) and opens it.
    static InWindowDialog* openWith(QWidget* anchor, const QString& title, QWidget* form,
                                    int width = 840);

    // Off by default: a stray click must never lose typed input, so a form closes only by its
    // buttons or Esc. Read-only content may opt in.
    void setClosesOnOutsideClick(bool closes) { m_closesOnOutsideClick = closes; }
    bool closesOnOutsideClick() const { return m_closesOnOutsideClick && !m_fillsWindow; }
    bool fillsWindow() const { return m_fillsWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillWindow();

    bool m_closesOnOutsideClick = false;
    bool m_fillsWindow = false;
};

}  // namespace xianyue::ui
