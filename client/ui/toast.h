#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QTimer;

namespace xianyue::ui {

enum class ToastKind { Success, Info, Warning, Error };

// Shows a short message at the top of the window that contains `anchor`, without blocking it.
// Toasts stack downwards and leave by themselves (errors stay longer); a toast with the same kind
// and text as one still shown is merged into it: its count rises and its time starts over.
void showToast(QWidget* anchor, ToastKind kind, const QString& text);
inline void toastSuccess(QWidget* anchor, const QString& text) {
    showToast(anchor, ToastKind::Success, text);
}
inline void toastInfo(QWidget* anchor, const QString& text) {
    showToast(anchor, ToastKind::Info, text);
}
inline void toastWarning(QWidget* anchor, const QString& text) {
    showToast(anchor, ToastKind::Warning, text);
}
inline void toastError(QWidget* anchor, const QString& text) {
    showToast(anchor, ToastKind::Error, text);
}

class Toast;

// The column of toasts of one window; created on first use as a child of the window.
class ToastStack : public QWidget {
    Q_OBJECT
public:
    // The stack of the window of `anchor`, created if needed.
    static ToastStack* of(QWidget* anchor);

    void push(ToastKind kind, const QString& text);
    // Texts of the toasts currently shown, top first (for tests and accessibility).
    QStringList messages() const;
    QList<Toast*> toasts() const { return m_toasts; }
    // How long toasts stay, in milliseconds; errors stay twice as long.
    void setDuration(int milliseconds) { m_duration = milliseconds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ToastStack(QWidget* window);
    void relayout();
    void remove(Toast* toast);

    QList<Toast*> m_toasts;
    int m_duration = 3000;
};

class Toast : public QFrame {
    Q_OBJECT
public:
    Toast(ToastKind kind, const QString& text, QWidget* parent);

    ToastKind kind() const { return m_kind; }
    QString text() const { return m_text; }
    int count() const { return m_count; }
    // Counts one more identical message and restarts the time.
    void repeat(int duration);
    void start(int duration);

Q_SIGNALS:
    void dismissed(Toast* toast);

private:
    ToastKind m_kind;
    QString m_text;
    int m_count = 1;
    QLabel* m_countLabel;
    QTimer* m_timer;
};

}  // namespace xianyue::ui
