/*
 * Plays a segmented recording by downloading each segment into memory and handing it to a
 * RecordingAudioOutput. Playback runs play, fetchSegment, the reply's finished handler,
 * onDownloaded, output start, ended and onSegmentEnded, then the next fetch or stop. The run_
 * counter is raised on every stop, so a reply from an earlier run is dropped unread. Every failure
 * goes through fail, which warns first and then stops.
 */
#include "client/customers/detail/recording_player.h"

#include "client/core/api/api_client.h"
#include "client/core/api/api_config.h"
#include "client/core/common/json_read.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// A download is aborted once more than 64 MiB have arrived.
constexpr qint64 kMaxSegmentBytes = 64LL * 1024 * 1024;

// Qt Multimedia behind the output interface: the sound is played from memory.
class MediaPlayerOutput : public RecordingAudioOutput {
public:
    // Translates player events into the output's signals. End of media becomes ended, and invalid
    // media or any error becomes failed. Position changes are reported together with the current
    // duration.
    explicit MediaPlayerOutput(QObject* parent)
        : RecordingAudioOutput(parent),
          player_(new QMediaPlayer(this)),
          audio_(new QAudioOutput(this)) {
        player_->setAudioOutput(audio_);
        connect(player_, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus status) {
                    if (status == QMediaPlayer::EndOfMedia)
                        Q_EMIT ended();
                    else if (status == QMediaPlayer::InvalidMedia)
                        Q_EMIT failed();
                });
        connect(player_, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error error, const QString&) {
                    if (error != QMediaPlayer::NoError)
                        Q_EMIT failed();
                });
        connect(player_, &QMediaPlayer::positionChanged, this,
                [this](qint64 position) { Q_EMIT progressed(position, player_->duration()); });
    }

    // The old buffer is released only after the player has switched to the new one. start returns
    // false only when playback did not begin and the player reports an error.
    bool start(const QByteArray& sound) override {
        player_->stop();
        auto* buffer = new QBuffer(this);
        buffer->setData(sound);
        buffer->open(QIODevice::ReadOnly);
        player_->setSourceDevice(buffer);
        if (buffer_)
            buffer_->deleteLater();
        buffer_ = buffer;
        player_->play();
        return player_->playbackState() == QMediaPlayer::PlayingState ||
               player_->error() == QMediaPlayer::NoError;
    }
    void pause() override { player_->pause(); }
    void resume() override { player_->play(); }
    void seek(qint64 milliseconds) override { player_->setPosition(milliseconds); }

private:
    QMediaPlayer* player_;
    QAudioOutput* audio_;
    QPointer<QBuffer> buffer_;
};

// Starts empty, so the constructor falls back to MediaPlayerOutput until a factory is set.
RecordingAudioOutputFactory& outputFactory() {
    static RecordingAudioOutputFactory factory;
    return factory;
}

// Compares scheme and host without regard to case. A URL with no port counts as 443 for https and
// 80 otherwise, so a plain https address matches the same host given with :443.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

}  // namespace

void setRecordingAudioOutputFactory(RecordingAudioOutputFactory factory) {
    outputFactory() = std::move(factory);
}

QList<RecordingSegment> playbackSegments(const QJsonObject& playback) {
    QList<RecordingSegment> segments;
    for (const QJsonValue& value : json::toArray(playback.value(u"segments"_s))) {
        const QJsonObject item = value.toObject();
        RecordingSegment segment;
        segment.sequence = int(json::firstNumber(item, {u"sequence"}).value_or(0));
        segment.url = json::firstText(item, {u"url"});
        if (!segment.url.isEmpty())
            segments.append(segment);
    }
    // The sort is stable, so sequences 2, 1, 1 come out as 1, 1, 2, with both 1s in their response
    // order.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
    return segments;
}

RecordingPlayer::RecordingPlayer(core::ApiClient& api, QObject* parent)
    : QObject(parent), api_(&api), network_(new QNetworkAccessManager(this)) {
    output_ = outputFactory() ? outputFactory()(this) : new MediaPlayerOutput(this);
    connect(output_, &RecordingAudioOutput::ended, this, &RecordingPlayer::onSegmentEnded);
    connect(output_, &RecordingAudioOutput::failed, this, [this] { fail(failedText()); });
    connect(output_, &RecordingAudioOutput::progressed, this, &RecordingPlayer::progressed);
}

RecordingPlayer::~RecordingPlayer() = default;

void RecordingPlayer::play(const QJsonObject& playback) {
    // Stopping first ends any earlier playback and invalidates its pending download.
    stop();
    segments_ = playbackSegments(playback);
    // stop() emitted nothing here because playback had already ended, so stopped is sent
    // explicitly.
    if (segments_.isEmpty()) {
        Q_EMIT warning(notPlayableText());
        Q_EMIT stopped();
        return;
    }
    playing_ = true;
    Q_EMIT stateChanged();
    fetchSegment(0);
}

void RecordingPlayer::togglePause() {
    if (!playing_)
        return;
    paused_ = !paused_;
    if (paused_)
        output_->pause();
    else
        output_->resume();
    Q_EMIT stateChanged();
}

void RecordingPlayer::seek(qint64 milliseconds) {
    if (playing_)
        output_->seek(milliseconds);
}

void RecordingPlayer::stop() {
    ++run_;  // downloads still under way change nothing
    const bool was = playing_;
    playing_ = false;
    paused_ = false;
    index_ = -1;
    // Pauses the output rather than clearing it, and emits only if something was actually playing.
    output_->pause();
    if (was) {
        Q_EMIT stateChanged();
        Q_EMIT stopped();
    }
}

void RecordingPlayer::fetchSegment(int index) {
    // Set before the download so currentSegment reports the segment being fetched.
    index_ = index;
    const QString address = api_ ? api_->resolveMediaAddress(segments_.at(index).url) : QString();
    // Fails when the ApiClient is gone, the address does not resolve, or the address breaks the
    // media rule.
    if (address.isEmpty() || !core::isAllowedServiceAddress(address)) {
        fail(failedText());
        return;
    }
    const QUrl url(address);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    // Follows only redirects that do not downgrade from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The session token is for the service itself, never for storage on another host.
    if (api_ && !api_->token().isEmpty() && sameOrigin(url, QUrl(api_->config().apiBase)))
        request.setRawHeader("Authorization", "Bearer " + api_->token().toUtf8());
    QNetworkReply* reply = network_->get(request);
    // Captured so the finished handler can tell whether this download still belongs to the current
    // run.
    const quint64 run = run_;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxSegmentBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, run, index] {
        reply->deleteLater();
        if (run != run_)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Counts as a network error only when no HTTP status arrived. HTTP error responses fall
        // through to the status checks below.
        const bool networkError = reply->error() != QNetworkReply::NoError && status == 0;
        onDownloaded(index, status, reply->readAll(), networkError);
    });
}

void RecordingPlayer::onDownloaded(int index, int status, const QByteArray& body,
                                   bool networkError) {
    // 404 is checked first so a missing file gets its own message, even though the reply also
    // carries an error.
    if (status == 404) {
        fail(missingFileText());
        return;
    }
    if (networkError) {
        fail(failedText());
        return;
    }
    if (status < 200 || status >= 300) {
        fail(u"录音文件请求失败（%1）"_s.arg(status));
        return;
    }
    if (body.isEmpty()) {
        fail(emptyFileText());
        return;
    }
    index_ = index;
    // If the output cannot start, playback stays active but paused. The user's toggle then calls
    // resume on the loaded sound.
    if (!output_->start(body)) {
        paused_ = true;
        Q_EMIT warning(pressPlayText());
    }
    Q_EMIT stateChanged();
}

void RecordingPlayer::onSegmentEnded() {
    if (!playing_)
        return;
    if (index_ + 1 < segments_.size()) {
        fetchSegment(index_ + 1);
        return;
    }
    stop();
}

// The warning goes out before stop, so listeners see the reason before stopped.
void RecordingPlayer::fail(const QString& reason) {
    Q_EMIT warning(reason);
    stop();
}

}  // namespace xianyue::customers
