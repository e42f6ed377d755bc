/*
 * Builds the customer detail activity tab: it turns a customer record's follow-ups and coupon
 * acquisition rows into dated entries and shows them as cards, beside a note composer and a
 * recording player bar. activityEntries reads the JSON loosely, accepting several spellings of
 * each key. It drops coupon lines whose text a follow-up already tells and sorts the rest newest
 * first. setEntries then rebuilds the card list from those entries. The composer caps the note at
 * kNoteLimit characters and emits postRequested with the body built by submission. Play buttons
 * emit playRequested with their recording id, and after setPlayer the bar follows the player's
 * state and progress.
 */
#include "client/customers/detail/customer_activity_panel.h"

#include "client/core/common/json_read.h"
#include "client/customers/detail/customer_detail_rules.h"
#include "client/customers/detail/recording_player.h"
#include "client/orders/detail/detail_widgets.h"
#include "client/ui/inputs.h"
#include "client/ui/stat_card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;
using orders::detail::plainLabel;

namespace {

// Removes every whitespace run, so the comparison in activityEntries ignores spaces and line
// breaks: "发放优惠券「A」 2张" and "发放优惠券「A」2张" become the same key.
QString withoutBlanks(QString text) {
    text.remove(QRegularExpression(u"\\s+"_s));
    return text;
}

// Reads call_recordings, else recordings. Duration defaults to 0, and uploaded is true only when
// status is exactly "uploaded".
QList<ActivityRecording> recordingsOf(const QJsonObject& followUp) {
    QList<ActivityRecording> recordings;
    for (const QJsonValue& value :
         json::toArray(json::firstPresent(followUp, {u"call_recordings", u"recordings"})
                           .value_or(QJsonValue()))) {
        const QJsonObject item = value.toObject();
        ActivityRecording recording;
        recording.id = json::firstText(item, {u"recording_id", u"id"});
        recording.seconds =
            int(json::firstNumber(item, {u"duration", u"duration_seconds"}).value_or(0));
        recording.uploaded = json::firstText(item, {u"status"}) == u"uploaded";
        // Items with neither recording_id nor id are dropped, since a play button is useless
        // without the id it emits.
        if (!recording.id.isEmpty())
            recordings.append(recording);
    }
    return recordings;
}

}  // namespace

QString recordingDurationText(int seconds) {
    // Negative seconds clamp to 0. Minutes are not capped and seconds are zero-padded: 75 gives
    // "1:15", 3605 gives "60:05" and -3 gives "0:00".
    const int total = std::max(0, seconds);
    return u"%1:%2"_s.arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QList<ActivityEntry> activityEntries(const QJsonObject& record, const QJsonArray& acquisitions) {
    QList<ActivityEntry> entries;
    // The owner name is the actor fallback for follow-ups that carry none of the actor keys, and
    // the actor of the summary entry built below.
    const QString owner = json::firstText(record, {u"owner_name"});
    const QJsonArray followUps = json::toArray(
        json::firstPresent(record, {u"follow_ups", u"followUps"}).value_or(QJsonValue()));
    // Holds each follow-up's content with its blanks removed, so that coupon lines a follow-up
    // already records are not shown twice.
    QSet<QString> told;
    for (const QJsonValue& value : followUps) {
        const QJsonObject item = value.toObject();
        ActivityEntry entry;
        entry.actor = json::firstText(
            item, {u"user_name", u"actor_name", u"operator_name", u"creator_name", u"owner_name"},
            owner);
        entry.time = json::firstText(item, {u"created_at", u"follow_up_at", u"time"});
        entry.content = json::firstText(item, {u"content", u"note"});
        entry.nextDate = json::firstText(item, {u"next_follow_date", u"next_follow_up_date"});
        entry.recordings = recordingsOf(item);
        told.insert(withoutBlanks(entry.content));
        entries.append(entry);
    }
    // Only when the follow-up array is empty does a single summary entry appear. It takes
    // last_follow_up_at as its time and next_action from custom_fields, else from the record. Its
    // content falls back to "最近一次跟进", and nothing is added when both time and action are empty.
    if (followUps.isEmpty()) {
        const QString last = json::firstText(record, {u"last_follow_up_at"});
        const QString next =
            json::firstText(json::toObject(record.value(u"custom_fields"_s)), {u"next_action"},
                            json::firstText(record, {u"next_action"}));
        if (!last.isEmpty() || !next.isEmpty())
            entries.append({owner, last, next.isEmpty() ? u"最近一次跟进"_s : next, {}, {}});
    }
    for (const QJsonValue& value : acquisitions) {
        const QJsonObject item = value.toObject();
        const QString name = json::firstText(item, {u"coupon_name", u"item_name", u"name"});
        // A quantity that is missing or below 1 becomes 1, so a row with quantity 0 reads "…1张".
        const int quantity =
            std::max(1, int(json::firstNumber(item, {u"quantity", u"count"}).value_or(1)));
        const QString text = u"发放优惠券「%1」%2张"_s.arg(name).arg(quantity);
        if (told.contains(withoutBlanks(text)))
            continue;
        entries.append(
            {u"系统"_s, json::firstText(item, {u"issued_at", u"created_at"}), text, {}, {}});
    }
    // Times are compared as plain strings, descending, so the order is chronological only when all
    // times share one zero-padded format. Entries with an empty time end up last, and the stable
    // sort keeps input order among equal times.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ActivityEntry& a, const ActivityEntry& b) { return a.time > b.time; });
    return entries;
}

CustomerDetailActivityPanel::CustomerDetailActivityPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QVBoxLayout* composeBody = nullptr;
    layout->addWidget(orders::detail::sectionCard(u"跟进记录"_s, this, &composeBody));
    note_ = new ui::TextArea(this);
    note_->setRows(3);
    note_->setPlaceholderText(u"记录本次跟进内容"_s);
    note_->setAccessibleName(u"跟进内容"_s);
    // Over-limit text is cut to kNoteLimit and the cursor moved to the end. setPlainText fires
    // textChanged again, and that second pass emits noteChanged with the cut text, so the early
    // return does not lose the signal.
    connect(note_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = note_->toPlainText();
        if (text.size() > kNoteLimit) {
            note_->setPlainText(text.left(kNoteLimit));
            note_->moveCursor(QTextCursor::End);
            return;
        }
        Q_EMIT noteChanged(text);
    });
    composeBody->addWidget(note_);
    auto* row = new QHBoxLayout;
    nextEnabled_ = new QCheckBox(u"设置下次跟进时间"_s, this);
    nextEnabled_->setAccessibleName(u"设置下次跟进时间"_s);
    nextDate_ = new ui::DateInput(this);
    nextDate_->setAccessibleName(u"下次跟进时间"_s);
    nextDate_->setEnabled(false);
    // The date input is editable only while the box is checked; submission also ignores the date
    // when the box is unchecked.
    connect(nextEnabled_, &QCheckBox::toggled, nextDate_, &QWidget::setEnabled);
    post_ = new QPushButton(u"发表"_s, this);
    post_->setProperty("variant", u"primary"_s);
    post_->setAccessibleName(u"发表"_s);
    // A blank note yields an empty submission, and then nothing is emitted.
    connect(post_, &QPushButton::clicked, this, [this] {
        const QJsonObject body = submission();
        if (!body.isEmpty())
            Q_EMIT postRequested(body);
    });
    row->addWidget(nextEnabled_);
    row->addWidget(nextDate_);
    row->addStretch();
    row->addWidget(post_);
    composeBody->addLayout(row);

    QVBoxLayout* listBody = nullptr;
    layout->addWidget(orders::detail::sectionCard(u"客户动态"_s, this, &listBody));
    listBody->addWidget(plainLabel(u"跟进记录与最近互动"_s, u"orderDetailHint"_s, this));

    playerBar_ = new QWidget(this);
    auto* bar = new QHBoxLayout(playerBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    pause_ = new QPushButton(u"暂停录音"_s, playerBar_);
    pause_->setAccessibleName(u"暂停录音"_s);
    slider_ = new QSlider(Qt::Horizontal, playerBar_);
    slider_->setAccessibleName(u"录音进度"_s);
    playerText_ = plainLabel(QString(), u"orderDetailHint"_s, playerBar_);
    bar->addWidget(pause_);
    bar->addWidget(slider_, 1);
    bar->addWidget(playerText_);
    // Hidden until updatePlayerBar sees the player playing.
    playerBar_->hide();
    listBody->addWidget(playerBar_);

    auto* entriesHost = new QWidget(this);
    entries_ = new QVBoxLayout(entriesHost);
    entries_->setContentsMargins(0, 0, 0, 0);
    entries_->setSpacing(10);
    listBody->addWidget(entriesHost);
    layout->addStretch();
}

// Wires pause and slider to the player, and the player's state and progress back to the bar.
// player_ is kept for the queries in updatePlayerBar.
void CustomerDetailActivityPanel::setPlayer(RecordingPlayer* player) {
    player_ = player;
    connect(pause_, &QPushButton::clicked, player, &RecordingPlayer::togglePause);
    connect(slider_, &QSlider::sliderMoved, player, [player](int value) { player->seek(value); });
    connect(player, &RecordingPlayer::stateChanged, this,
            &CustomerDetailActivityPanel::updatePlayerBar);
    connect(player, &RecordingPlayer::progressed, this, [this](qint64 position, qint64 duration) {
        // The range follows the reported duration, with a negative value taken as 0. The position
        // is not pushed while the user holds the handle, so it does not jump under the mouse.
        slider_->setRange(0, int(std::max<qint64>(0, duration)));
        if (!slider_->isSliderDown())
            slider_->setValue(int(position));
    });
}

void CustomerDetailActivityPanel::updatePlayerBar() {
    const bool playing = player_ && player_->isPlaying();
    playerBar_->setVisible(playing);
    if (!playing)
        return;
    // The button offers the opposite of the current state. Segments are shown 1-based:
    // currentSegment 0 of 3 reads "第 1/3 段".
    const QString text = player_->isPaused() ? u"播放录音"_s : u"暂停录音"_s;
    pause_->setText(text);
    pause_->setAccessibleName(text);
    playerText_->setText(
        u"第 %1/%2 段"_s.arg(player_->currentSegment() + 1).arg(player_->segmentCount()));
}

QString CustomerDetailActivityPanel::noteText() const {
    return note_->toPlainText();
}

void CustomerDetailActivityPanel::setNoteText(const QString& text) {
    // Text longer than kNoteLimit is cut before it is set. The textChanged handler then emits
    // noteChanged.
    note_->setPlainText(text.left(kNoteLimit));
}

void CustomerDetailActivityPanel::clearNote() {
    note_->clear();
    // Unchecking also disables the date input through the toggled connection.
    nextEnabled_->setChecked(false);
    nextDate_->setValue(QString());
}

QJsonObject CustomerDetailActivityPanel::submission() const {
    // Content is trimmed and type is always "面谈". next_follow_date is JSON null unless the box is
    // checked and the date input has a value.
    const QString content = note_->toPlainText().trimmed();
    if (content.isEmpty())
        return {};
    const QString next = nextEnabled_->isChecked() ? nextDate_->value() : QString();
    return {{u"content"_s, content},
            {u"type"_s, u"面谈"_s},
            {u"next_follow_date"_s, next.isEmpty() ? QJsonValue(QJsonValue::Null) : next}};
}

QList<QPushButton*> CustomerDetailActivityPanel::playButtons() const {
    QList<QPushButton*> buttons;
    // Play buttons are found by the recordingId property set in entryCard, searching all
    // descendants.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->property("recordingId").isValid())
            buttons.append(button);
    }
    return buttons;
}

void CustomerDetailActivityPanel::setEntries(const QList<ActivityEntry>& entries) {
    QWidget* host = entries_->parentWidget();
    // Old cards are removed from the layout and deleted later, not at once, so the list can be
    // replaced even from inside one of its own buttons' click handlers. An empty list shows "暂无动态"
    // instead.
    while (QLayoutItem* item = entries_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (entries.isEmpty()) {
        entries_->addWidget(plainLabel(u"暂无动态"_s, u"orderDetailHint"_s, host));
        return;
    }
    for (const ActivityEntry& entry : entries)
        entries_->addWidget(entryCard(entry));
}

// The card is parented to the entries host. The actor shows "-" when empty, and the next-date line
// appears only when set. Each recording gets a row whose play button stays disabled until the
// recording is uploaded.
QWidget* CustomerDetailActivityPanel::entryCard(const ActivityEntry& entry) {
    auto* card = new QFrame(entries_->parentWidget());
    card->setObjectName(u"customerActivityEntry"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->addWidget(
        plainLabel(entry.actor.isEmpty() ? u"-"_s : entry.actor, u"orderDetailCardTitle"_s, card));
    head->addStretch();
    head->addWidget(plainLabel(detailDateTimeText(entry.time), u"orderDetailHint"_s, card));
    layout->addLayout(head);
    QLabel* content = plainLabel(entry.content, u"orderDetailValue"_s, card);
    content->setWordWrap(true);
    layout->addWidget(content);
    if (!entry.nextDate.isEmpty())
        layout->addWidget(
            plainLabel(u"下次跟进：%1"_s.arg(entry.nextDate), u"orderDetailHint"_s, card));
    for (const ActivityRecording& recording : entry.recordings) {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(u"通话录音"_s, u"orderDetailLabel"_s, card));
        row->addWidget(
            plainLabel(recordingDurationText(recording.seconds), u"orderDetailValue"_s, card));
        row->addWidget(new ui::StatusTag(recording.uploaded ? u"已上传"_s : u"上传中"_s,
                                         recording.uploaded ? ui::Tone::Success : ui::Tone::Warn,
                                         card));
        row->addStretch();
        auto* play = new QPushButton(u"播放"_s, card);
        play->setAccessibleName(u"播放"_s);
        play->setAccessibleDescription(
            u"通话录音 %1"_s.arg(recordingDurationText(recording.seconds)));
        play->setProperty("recordingId", recording.id);
        play->setEnabled(recording.uploaded);
        // The id is copied by value so the lambda does not depend on the loop variable.
        const QString id = recording.id;
        connect(play, &QPushButton::clicked, this, [this, id] { Q_EMIT playRequested(id); });
        row->addWidget(play);
        layout->addLayout(row);
    }
    return card;
}

}  // namespace xianyue::customers
