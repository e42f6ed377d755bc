/*
 * Declares the data passed between the activity invitation windows and their forms: the event
 * facts, the store choices, the values of a temporary invitation and of an invitation change. It
 * also declares the two form widgets that emit those values and the shared footer helper, check
 * message and remark limit. Each form emits submitted() with a filled struct only after its
 * check() returns no message; otherwise the message is shown as a warning.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {
class DateInput;
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::marketing::activity {

// The event's days and state as the small forms need them.
struct ActivityWindowFacts {
    // Serialised as "recordId" by toJson and fromJson.
    QString activityId;
    QString startDate;
    QString endDate;
    // When true, the temporary form starts with "立即签到" unticked.
    bool upcoming = false;

    QJsonObject toJson() const;
    static ActivityWindowFacts fromJson(const QJsonObject& object);
};

// name is the option label and id the select value; with exactly one choice that store is
// preselected.
struct StoreChoice {
    QString id;
    QString name;
};

struct TemporaryInvitation {
    QString customerName;
    QString customerPhone;
    QString storeId;
    QString attendanceDate;
    QString attendancePeriod;
    bool checkInNow = false;  // the box as ticked
    QString remark;
};

// "临时邀约" for a walk-in guest.
class TemporaryInvitationForm : public QWidget {
    Q_OBJECT

public:
    TemporaryInvitationForm(const ActivityWindowFacts& facts, const QList<StoreChoice>& stores,
                            const QString& submitText, QWidget* parent = nullptr);

    // The values, or the first check that fails.
    std::optional<QString> check(TemporaryInvitation* values) const;

    QLineEdit* nameInput() const { return m_name; }
    QLineEdit* phoneInput() const { return m_phone; }
    ui::SelectInput* storeInput() const { return m_store; }
    ui::DateInput* dateInput() const { return m_date; }
    QCheckBox* checkInBox() const { return m_checkIn; }
    QPushButton* submitButton() const { return m_submit; }
    void setBusy(bool busy);

Q_SIGNALS:
    void submitted(const TemporaryInvitation& values);
    void cancelled();

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    ui::SelectInput* m_store = nullptr;
    ui::DateInput* m_date = nullptr;
    ui::SelectInput* m_period = nullptr;
    QCheckBox* m_checkIn = nullptr;
    ui::TextArea* m_remark = nullptr;
    QPushButton* m_submit = nullptr;
    // A store must be chosen only when this is greater than one.
    int m_storeCount = 0;
};

// invitationId is carried unchanged from the values the edit form was opened with.
struct InvitationChange {
    QString invitationId;
    QString attendanceDate;
    QString attendancePeriod;
    QString remark;
};

// "修改计划参加时间" of one invitation.
class InvitationEditForm : public QWidget {
    Q_OBJECT

public:
    InvitationEditForm(const ActivityWindowFacts& facts, const InvitationChange& current,
                       const QString& submitText, QWidget* parent = nullptr);

    // Returns the first failing message, or fills values (when not null) and returns no message.
    std::optional<QString> check(InvitationChange* values) const;
    ui::DateInput* dateInput() const { return m_date; }
    ui::SelectInput* periodInput() const { return m_period; }
    QPushButton* submitButton() const { return m_submit; }
    // Toggles only the submit button, so repeated clicks can be held off while a request runs.
    void setBusy(bool busy);

Q_SIGNALS:
    void submitted(const InvitationChange& values);
    void cancelled();

private:
    QString m_invitationId;
    ui::DateInput* m_date = nullptr;
    ui::SelectInput* m_period = nullptr;
    ui::TextArea* m_remark = nullptr;
    QPushButton* m_submit = nullptr;
};

// The texts both forms check against.
inline QString attendanceMissingText() {
    return QStringLiteral("请选择客户参加日期和参加时段");
}
// Applied both as the remark is typed and again when check() builds the values.
inline constexpr int kRemarkLimit = 200;

// A footer with "取消" and the primary button, as the forms use it.
QPushButton* addFormFooter(QWidget* form, const QString& submitText, QPushButton** cancel);

}  // namespace xianyue::marketing::activity
