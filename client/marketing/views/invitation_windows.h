#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::marketing::activity {

inline constexpr QStringView kInvitationsWindowKind = u"activity-invitations";
inline constexpr QStringView kTemporaryInvitationWindowKind = u"activity-temporary-invitation";
inline constexpr QStringView kInvitationEditWindowKind = u"activity-invitation-edit";
// How long a window waits for the detail window to confirm its submission.
inline constexpr std::chrono::milliseconds kPanelAnswerLimit{30'000};

class InvitationCustomerPicker;
class InvitationEditForm;
class TemporaryInvitationForm;

// One of the three invitation windows: its form fills the window; a submission goes to the
// window that shows the event's detail and waits for its answer, and the window closes only when
// that answer is a success (so nothing typed is lost when the detail is gone).
class InvitationWindowView : public QWidget {
    Q_OBJECT

public:
    InvitationWindowView(core::WindowContext& context, QString kind, const QJsonValue& payload,
                         QWidget* parent = nullptr);

    InvitationCustomerPicker* picker() const { return m_picker; }
    TemporaryInvitationForm* walkInForm() const { return m_walkIn; }
    InvitationEditForm* editForm() const { return m_edit; }
    bool isWaiting() const { return m_waiting; }

Q_SIGNALS:
    void answered(bool success, const QString& message);

private:
    QCoro::Task<void> send(QString topic, QJsonObject values, QString sentText,
                           QString failureText);
    void setBusy(bool busy);

    core::WindowContext& m_context;
    QString m_kind;
    QJsonObject m_payload;
    InvitationCustomerPicker* m_picker = nullptr;
    TemporaryInvitationForm* m_walkIn = nullptr;
    InvitationEditForm* m_edit = nullptr;
    bool m_waiting = false;
};

// Registers the three window views. Once at start-up.
void registerInvitationWindows();

}  // namespace xianyue::marketing::activity
