#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace host {
class EventHub;
}

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

// The confirmation window's view: the question with its two buttons. The first choice is sent to
// the main window ("quillmere:desktop-confirm:result" with `requestID` and `confirmed`), then the
// window closes; later clicks do nothing. A window that goes by any other means answers
// `confirmed` false.
class DesktopConfirmationWindowView : public QWidget {
    Q_OBJECT

public:
    DesktopConfirmationWindowView(core::WindowContext& context, const QJsonValue& payload,
                                  QWidget* parent = nullptr);
    ~DesktopConfirmationWindowView() override;

    QString heading() const;
    QString message() const;
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(bool confirmed);
    void sendAnswer(bool confirmed);

    QPointer<host::EventHub> m_events;
    QString m_label;
    QString m_requestId;
    bool m_answered = false;
    QLabel* m_heading;
    QLabel* m_message;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

}  // namespace xianyue::app
