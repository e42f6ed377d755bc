#pragma once

#include "client/ui/modal_overlay.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace xianyue::ui {

// A side panel of forms and details, shown as a centred in-window dialog: a header with the
// title and a close button ("关闭{title}"), a scrolling body and a footer of buttons.
class Drawer : public ModalOverlay {
    Q_OBJECT
public:
    Drawer(QWidget* anchor, const QString& title);

    void setTitle(const QString& title);
    QString title() const;
    void setSubtitle(const QString& subtitle);
    // The drawer takes ownership of the body.
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    // Adds a footer button; variant "primary", "danger" or empty for a plain one.
    QPushButton* addFooterButton(const QString& text, const QString& variant = QString());
    void setFooterVisible(bool visible);

protected:
    int cardHeightHint(int width) const override;

private:
    QWidget* m_header = nullptr;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_close;
    QScrollArea* m_scroll;
    QWidget* m_body = nullptr;
    QWidget* m_footer;
    QHBoxLayout* m_footerLayout;
};

}  // namespace xianyue::ui
