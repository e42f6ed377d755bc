#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace xianyue::ui {
class DateInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::customers {

class RecordingPlayer;

struct ActivityRecording {
    QString id;
    int seconds = 0;
    bool uploaded = false;
};

struct ActivityEntry {
    QString actor;
    QString time;
    QString content;
    QString nextDate;
    QList<ActivityRecording> recordings;
};

// The entries of "客户动态": follow-ups (or, without any, one entry from the last follow-up time
// and the next action), plus a system entry per coupon acquisition record that no follow-up
// already tells; newest first.
QList<ActivityEntry> activityEntries(const QJsonObject& record, const QJsonArray& acquisitions);
// "m:ss".
QString recordingDurationText(int seconds);

// `CustomerDetailActivityPanel`, the tab 动态: the note box with "发表" and the activity list with
// each follow-up's call recordings and their player.
class CustomerDetailActivityPanel : public QWidget {
    Q_OBJECT

public:
    explicit CustomerDetailActivityPanel(QWidget* parent = nullptr);

    void setEntries(const QList<ActivityEntry>& entries);
    void setPlayer(RecordingPlayer* player);
    QString noteText() const;
    void setNoteText(const QString& text);
    void clearNote();
    // The submission "发表" would send, or empty when the note is empty.
    QJsonObject submission() const;

    QPushButton* postButton() const { return post_; }
    QPushButton* pauseButton() const { return pause_; }
    QList<QPushButton*> playButtons() const;

    static constexpr int kNoteLimit = 1000;

Q_SIGNALS:
    void postRequested(const QJsonObject& submission);
    void playRequested(const QString& recordingId);
    void noteChanged(const QString& text);

private:
    QWidget* entryCard(const ActivityEntry& entry);
    void updatePlayerBar();

    ui::TextArea* note_;
    QCheckBox* nextEnabled_;
    ui::DateInput* nextDate_;
    QPushButton* post_;
    QVBoxLayout* entries_;
    QWidget* playerBar_;
    QPushButton* pause_;
    QSlider* slider_;
    QLabel* playerText_;
    RecordingPlayer* player_ = nullptr;
};

}  // namespace xianyue::customers
