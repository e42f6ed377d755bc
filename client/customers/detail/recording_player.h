#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace xianyue::core {
class ApiClient;
}

namespace xianyue::customers {

// Where the downloaded sound goes. The program plays it through Qt Multimedia; tests hand in an
// output of their own, so that nothing needs a sound device.
class RecordingAudioOutput : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the segment's sound; false when it cannot start by itself (the user presses play).
    virtual bool start(const QByteArray& sound) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seek(qint64 milliseconds) = 0;

Q_SIGNALS:
    void ended();
    void progressed(qint64 position, qint64 duration);
    void failed();
};

using RecordingAudioOutputFactory = std::function<RecordingAudioOutput*(QObject* parent)>;
// Replaces how outputs are made (tests); an empty factory restores Qt Multimedia.
void setRecordingAudioOutputFactory(RecordingAudioOutputFactory factory);

struct RecordingSegment {
    int sequence = 0;
    QString url;
};

// The segments of a playback answer, in order of `sequence`, without those lacking an address.
QList<RecordingSegment> playbackSegments(const QJsonObject& playback);

// Plays a call recording segment by segment: each segment is downloaded fresh (never from a
// cache), played, and when it ends the next one follows. Addresses must pass the media rule
// (HTTPS, or HTTP to a loopback host); the session token goes only to the API's own origin.
class RecordingPlayer : public QObject {
    Q_OBJECT

public:
    RecordingPlayer(core::ApiClient& api, QObject* parent = nullptr);
    ~RecordingPlayer() override;

    // Starts from the first segment; a playback without segments fails at once.
    void play(const QJsonObject& playback);
    void togglePause();
    void seek(qint64 milliseconds);
    void stop();

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    int currentSegment() const { return index_; }
    int segmentCount() const { return int(segments_.size()); }

    static QString notPlayableText() { return QStringLiteral("录音文件暂不可播放"); }
    static QString missingFileText() {
        return QStringLiteral("录音文件不存在，可能尚未迁移或已被清理");
    }
    static QString emptyFileText() { return QStringLiteral("录音文件为空"); }
    static QString failedText() { return QStringLiteral("录音播放失败，请稍后重试"); }
    static QString pressPlayText() {
        return QStringLiteral("录音已加载，请点击下方播放按钮开始播放");
    }

Q_SIGNALS:
    // A problem to show, once per problem; a failure then stops the playback.
    void warning(const QString& text);
    void stateChanged();
    void progressed(qint64 position, qint64 duration);
    void stopped();

private:
    void fetchSegment(int index);
    void onDownloaded(int index, int status, const QByteArray& body, bool networkError);
    void onSegmentEnded();
    void fail(const QString& reason);

    QPointer<core::ApiClient> api_;
    QNetworkAccessManager* network_;
    RecordingAudioOutput* output_;
    QList<RecordingSegment> segments_;
    int index_ = -1;
    quint64 run_ = 0;
    bool playing_ = false;
    bool paused_ = false;
};

}  // namespace xianyue::customers
