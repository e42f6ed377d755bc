#pragma once

#include <QJsonValue>
#include <QString>
#include <QWidget>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

// What a "dialog-" window shows: the view registered for its kind, built with the payload its
// opener handed over, filling the window. It puts the window into dialog-window mode. Without a
// registered view it says so and offers to close the window.
class DialogWindowHostView : public QWidget {
    Q_OBJECT

public:
    DialogWindowHostView(core::WindowContext& context, const QString& kind,
                         const QJsonValue& payload, QWidget* parent = nullptr);

    const QString& kind() const { return m_kind; }
    // The kind's view; null when none is registered.
    QWidget* view() const { return m_view; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* buildMissingView();

    QString m_kind;
    QWidget* m_view = nullptr;
};

}  // namespace xianyue::app
