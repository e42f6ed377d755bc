// Call recordings played segment by segment against a scripted server, with a sound output that
// needs no audio device.

#include "client/core/api/api_client.h"
#include "client/core/api/api_config.h"
#include "client/customers/detail/recording_player.h"
#include "scripted_http_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;
using xianyue::testing::ScriptedHttpServer;
using xianyue::testing::ScriptedResponse;

namespace {

// Keeps what it was asked to play; a test ends a segment by emitting ended().
class FakeOutput : public RecordingAudioOutput {
public:
    using RecordingAudioOutput::RecordingAudioOutput;
    // Records the bytes and reports success, so the player carries on as if sound were playing.
    bool start(const QByteArray& sound) override {
        started.append(sound);
        return true;
    }
    void pause() override {}
    void resume() override {}
    void seek(qint64) override {}
    QList<QByteArray> started;
};

// Set by the factory each time the player creates an output; the tests inspect the most recently
// created one.
FakeOutput* lastOutput = nullptr;

// Keeps the segments in the given order, so a test can list them out of sequence on purpose.
QJsonObject playback(const QList<std::pair<int, QString>>& segments) {
    QJsonArray list;
    for (const auto& [sequence, url] : segments)
        list.append(QJsonObject{{u"sequence"_s, sequence}, {u"url"_s, url}});
    return {{u"segments"_s, list}};
}

}  // namespace

class CustomerRecordingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void playsSegmentsInSequence();
    void failures_data();
    void failures();
    void tokenOnlyToTheServiceOrigin();

private:
    std::unique_ptr<ScriptedHttpServer> server_;
    std::unique_ptr<core::ApiClient> api_;
};

// Installed once for all tests, so every RecordingPlayer gets a FakeOutput instead of a device
// output.
void CustomerRecordingTest::initTestCase() {
    setRecordingAudioOutputFactory([](QObject* parent) {
        lastOutput = new FakeOutput(parent);
        return lastOutput;
    });
}

// Each test gets its own server and client. The token is set so the tests can check which requests
// carry the Authorization header.
void CustomerRecordingTest::init() {
    server_ = std::make_unique<ScriptedHttpServer>();
    QVERIFY(server_->start());
    api_ = std::make_unique<core::ApiClient>(
        core::ApiConfig::fromSettings(server_->apiBase(), QString()));
    api_->setKeepsSessionRecord(false);
    api_->setToken(u"secret-token"_s);
}

void CustomerRecordingTest::cleanup() {
    api_.reset();
    server_.reset();
}

// The player orders segments by sequence and drops the one without an address, leaving two. It
// fetches one segment at a time: the next fetch happens only after the output emits ended().
void CustomerRecordingTest::playsSegmentsInSequence() {
    server_->enqueue(ScriptedResponse::raw(200, "audio/wav", "first"));
    server_->enqueue(ScriptedResponse::raw(200, "audio/wav", "second"));
    RecordingPlayer player(*api_);
    QSignalSpy stopped(&player, &RecordingPlayer::stopped);
    // Listed out of order and with a segment without an address.
    player.play(playback({{2, server_->apiBase() + u"/rec/2"_s},
                          {3, QString()},
                          {1, server_->apiBase() + u"/rec/1"_s}}));
    QCOMPARE(player.segmentCount(), 2);
    QTRY_COMPARE(lastOutput->started.size(), 1);
    QCOMPARE(lastOutput->started.first(), QByteArray("first"));
    QVERIFY(server_->requests().first().target.endsWith("/rec/1"));
    // Each segment fetch is sent with Cache-Control: no-cache.
    QCOMPARE(server_->requests().first().header("Cache-Control"), QByteArray("no-cache"));
    Q_EMIT lastOutput->ended();
    QTRY_COMPARE(lastOutput->started.size(), 2);
    QCOMPARE(lastOutput->started.at(1), QByteArray("second"));
    QVERIFY(server_->requests().at(1).target.endsWith("/rec/2"));
    QCOMPARE(stopped.count(), 0);
    Q_EMIT lastOutput->ended();
    // stopped is emitted only after the last segment ends, not between segments.
    QTRY_COMPARE(stopped.count(), 1);
    QVERIFY(!player.isPlaying());
}

// The second segment fails with 404, 500 or an empty 200 body. Each case has its own warning, and
// the 500 text includes the status.
void CustomerRecordingTest::failures_data() {
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<QByteArray>("secondBody");
    QTest::addColumn<QString>("warning");
    QTest::newRow("missing second segment")
        << 404 << QByteArray("x") << RecordingPlayer::missingFileText();
    QTest::newRow("server failure") << 500 << QByteArray("x") << u"录音文件请求失败（500）"_s;
    QTest::newRow("empty file") << 200 << QByteArray() << RecordingPlayer::emptyFileText();
}

void CustomerRecordingTest::failures() {
    QFETCH(int, secondStatus);
    QFETCH(QByteArray, secondBody);
    QFETCH(QString, warning);
    server_->enqueue(ScriptedResponse::raw(200, "audio/wav", "first"));
    server_->enqueue(ScriptedResponse::raw(secondStatus, "audio/wav", secondBody));
    RecordingPlayer player(*api_);
    QSignalSpy warnings(&player, &RecordingPlayer::warning);
    QSignalSpy stopped(&player, &RecordingPlayer::stopped);
    player.play(playback({{1, server_->apiBase() + u"/rec/1"_s},
                          {2, server_->apiBase() + u"/rec/2"_s},
                          {3, server_->apiBase() + u"/rec/3"_s}}));
    // The first segment plays, and its end triggers the fetch of the second, which fails.
    QTRY_COMPARE(lastOutput->started.size(), 1);
    Q_EMIT lastOutput->ended();
    QTRY_COMPARE(stopped.count(), 1);
    // A failure gives exactly one warning together with one stop.
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(warnings.first().first().toString(), warning);
    // It stops: the third segment is never asked for.
    QTest::qWait(50);
    QCOMPARE(server_->requests().size(), 2);
    QCOMPARE(lastOutput->started.size(), 1);
}

// The first segment lives on another server and must be fetched without the token. The second, on
// the service's own origin, carries the bearer token.
void CustomerRecordingTest::tokenOnlyToTheServiceOrigin() {
    ScriptedHttpServer storage;
    QVERIFY(storage.start());
    storage.enqueue(ScriptedResponse::raw(200, "audio/wav", "foreign"));
    server_->enqueue(ScriptedResponse::raw(200, "audio/wav", "own"));
    RecordingPlayer player(*api_);
    player.play(
        playback({{1, storage.apiBase() + u"/rec/1"_s}, {2, server_->apiBase() + u"/rec/2"_s}}));
    QTRY_COMPARE(lastOutput->started.size(), 1);
    QVERIFY(!storage.requests().first().hasHeader("Authorization"));
    Q_EMIT lastOutput->ended();
    QTRY_COMPARE(lastOutput->started.size(), 2);
    QCOMPARE(server_->requests().first().header("Authorization"),
             QByteArray("Bearer secret-token"));
    // A page address is not a recording: nothing is fetched from it.
    QSignalSpy warnings(&player, &RecordingPlayer::warning);
    // An address with a javascript scheme is not fetched; the player warns with its general
    // failure text.
    player.play(playback({{1, u"javascript:alert(1)"_s}}));
    QTRY_COMPARE(warnings.count(), 1);
    QCOMPARE(warnings.first().first().toString(), RecordingPlayer::failedText());
}

QTEST_MAIN(CustomerRecordingTest)
#include "tst_customer_recording.moc"
