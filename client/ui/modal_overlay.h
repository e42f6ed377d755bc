#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;

namespace xianyue::ui {

// An in-window modal: a dimmed backdrop over the whole window with a centred white card. While
// open it takes the keyboard (Tab cycles inside the card, Esc cancels) and the mouse; closing
// gives focus back to where it was. The base of ConfirmBox and Drawer.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    // The overlay covers the window that contains anchor.
    explicit ModalOverlay(QWidget* anchor);
    ~ModalOverlay() override;

    QFrame* card() const { return m_card; }
    void setCardWidth(int width);
    // Whether the overlay deletes itself once finished (default true).
    void setDeleteWhenFinished(bool deleteWhenFinished) {
        m_deleteWhenFinished = deleteWhenFinished;
    }

    void open();
    void accept() { finish(true); }
    void reject() { finish(false); }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    // Emitted once: true for accept, false for cancel, Esc, or the window going away.
    void finished(bool accepted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // The widget that gets focus when the overlay opens; the first focusable one by default.
    virtual QWidget* initialFocus() const;
    // The height the card would like at this width; the window may give it less.
    virtual int cardHeightHint(int width) const;
    void placeCard();

private:
    void finish(bool accepted);

    QFrame* m_card;
    int m_cardWidth = 420;
    bool m_finished = false;
    bool m_deleteWhenFinished = true;
    QPointer<QWidget> m_previousFocus;
};

// True while an in-window modal is open over the window that holds widget: the page's own
// shortcuts stay off until it closes.
bool modalOpenIn(const QWidget* widget);

}  // namespace xianyue::ui
