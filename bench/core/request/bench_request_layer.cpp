// Measures what the request layer adds to a plain HTTP round trip: 1,000 sequential
// `GET users/current` calls through ApiClient and 1,000 through a bare QNetworkAccessManager
// (which also reads and parses the JSON answer), against the local service on loopback, in the
// same run. Short rounds alternate (and swap which side goes first) so drift on a busy machine
// hits both sides alike; the verdict uses the median of the per-round ratios, which one stall
// cannot move.
//
// Usage: bench_request_layer [calls]   (default 1000; the target ratio is <= 1.15)

#include "client/core/api/api_client.h"
#include "client/core/storage/local_storage.h"
#include "service/local_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;
using namespace xianyue;

namespace {

// The measured calls are split into this many rounds of calls / kRounds calls per side, which is
// why main rejects fewer calls than rounds. With the default 1000, each round makes 10 calls per
// side.
constexpr int kRounds = 100;
// Each side runs one untimed batch of this many calls first, so connection setup and first-use
// costs fall outside the measured rounds.
constexpr int kWarmUpCalls = 50;
// Missing this target only prints "NOT met". The process still exits 0.
constexpr double kTargetRatio = 1.15;

// Shared between a coroutine and timed(). The coroutine sets done last, after any failure fields,
// so the wait loop ends only once failed and failure are final.
struct RunState {
    bool done = false;
    bool failed = false;
    QString failure;
};

// Each call is awaited before the next starts, so the calls are strictly sequential. The first
// ApiRequestError ends the loop and is recorded. No other exception type is caught here.
QCoro::Task<> callThroughLayer(core::ApiClient* client, int calls, RunState* state) {
    try {
        for (int i = 0; i < calls; ++i) {
            co_await client->json(u"users/current"_s);
        }
    } catch (const core::ApiRequestError& error) {
        state->failed = true;
        state->failure = error.message();
    }
    state->done = true;
}

// The address and token are taken by value, so the coroutine frame keeps its own copies across
// every suspension.
QCoro::Task<> callBare(QNetworkAccessManager* network, QUrl address, QByteArray token, int calls,
                       RunState* state) {
    for (int i = 0; i < calls; ++i) {
        QNetworkRequest request(address);
        request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply* reply = network->get(request);
        // Resumes once the reply has finished, so the body read below is complete.
        co_await reply;
        const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
        // A call counts only if the transport reported no error and the body parses to a JSON
        // object, so this path also pays for a JSON parse.
        const bool ok = reply->error() == QNetworkReply::NoError && answer.isObject();
        // Freed through the event loop instead of at once, so each reply is released while the
        // loop keeps running.
        reply->deleteLater();
        if (!ok) {
            state->failed = true;
            state->failure = u"bare request failed"_s;
            break;
        }
    }
    state->done = true;
}

// CPU time of this process (client and in-process service together): unlike wall time it does
// not grow while other programs hold the machine's cores.
qint64 processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Turns seconds plus nanoseconds into one nanosecond count. For example, 2 s and 500 ns give
    // 2,000,000,500.
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A value of -1 marks a failed run. The run lambdas return a default Timing on failure, and main
// checks wallNs < 0.
struct Timing {
    qint64 wallNs = -1;
    qint64 cpuNs = -1;
};

// Runs the event loop until the task reports back.
template <typename Start>
Timing timed(Start start, RunState& state) {
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = processCpuNs();
    // start() only launches the coroutine, which runs until its first suspension. If it finishes
    // at once, done is already true and the loop below is skipped.
    start();
    QEventLoop loop;
    while (!state.done) {
        // WaitForMoreEvents blocks while idle instead of spinning, so waiting adds no CPU time of
        // its own to the measurement.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return {timer.nsecsElapsed(), processCpuNs() - cpuStart};
}

// Posts the admin credentials and stores the returned token on the client. Both paths then
// authenticate with it: the bare path reads it back through client.token().
QCoro::Task<> login(core::ApiClient* client, QString password, RunState* state) {
    try {
        core::RequestOptions options;
        options.method = "POST";
        options.body = core::jsonBody(QJsonObject{{u"username"_s, u"admin"_s},
                                                  {u"password"_s, password},
                                                  {u"client_type"_s, u"enterprise_desktop"_s}});
        const QJsonValue data = co_await client->json(u"users/login"_s, options);
        // If the token field is missing, the token becomes an empty string.
        client->setToken(data.toObject().value(u"token").toString());
    } catch (const core::ApiRequestError& error) {
        state->failed = true;
        state->failure = error.message();
    }
    state->done = true;
}

// Prints the failure message, if any, to stderr and returns whether the run succeeded.
bool report(const RunState& state, const char* what) {
    if (state.failed) {
        std::fprintf(stderr, "%s failed: %s\n", what, qUtf8Printable(state.failure));
    }
    return !state.failed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0, which fails the check below and exits with code 2.
    const int calls = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    if (calls < kRounds) {
        std::fprintf(stderr, "calls must be at least %d\n", kRounds);
        return 2;
    }

    QTemporaryDir dataDir;
    service::ServiceOptions serviceOptions;
    serviceOptions.dataDir = dataDir.filePath(u"service"_s);
    serviceOptions.seedScale = 1;
    service::LocalService localService(serviceOptions);
    QString error;
    if (!localService.start(0, &error)) {
        std::fprintf(stderr, "local service did not start: %s\n", qUtf8Printable(error));
        return 1;
    }

    core::LocalStorage storage(dataDir.filePath(u"storage.json"_s));
    core::ApiClient client(core::ApiConfig::fromSettings(localService.apiBase(), {}), &storage);
    RunState loginState;
    timed([&] { login(&client, serviceOptions.demoPassword, &loginState); }, loginState);
    if (!report(loginState, "login")) {
        return 1;
    }

    QNetworkAccessManager bare;
    const QUrl address(localService.apiBase() + u"/users/current"_s);
    // Copied after login, so bare requests are sent as the same user as the layer's requests.
    const QByteArray token = client.token().toUtf8();

    const auto runLayer = [&](int n) {
        RunState state;
        const Timing timing = timed([&] { callThroughLayer(&client, n, &state); }, state);
        return report(state, "request layer") ? timing : Timing{};
    };
    const auto runBare = [&](int n) {
        RunState state;
        const Timing timing = timed([&] { callBare(&bare, address, token, n, &state); }, state);
        return report(state, "bare manager") ? timing : Timing{};
    };

    // Untimed warm-up of both paths. A failure in either ends the run with code 1.
    if (runLayer(kWarmUpCalls).wallNs < 0 || runBare(kWarmUpCalls).wallNs < 0) {
        return 1;
    }

    Timing layerTotal{0, 0};
    Timing bareTotal{0, 0};
    std::vector<double> roundRatios;
    // Integer division drops the remainder. For example, 1050 calls give 10 per round and 1000
    // measured calls, and the printout reports the measured count.
    const int perRound = calls / kRounds;
    for (int round = 0; round < kRounds; ++round) {
        // Even rounds run the layer first and odd rounds run the bare manager first, so any order
        // effect falls on both sides equally.
        const bool layerFirst = round % 2 == 0;
        const Timing first = layerFirst ? runLayer(perRound) : runBare(perRound);
        const Timing second = layerFirst ? runBare(perRound) : runLayer(perRound);
        if (first.wallNs < 0 || second.wallNs < 0) {
            return 1;
        }
        const Timing& layer = layerFirst ? first : second;
        const Timing& plain = layerFirst ? second : first;
        layerTotal.wallNs += layer.wallNs;
        layerTotal.cpuNs += layer.cpuNs;
        bareTotal.wallNs += plain.wallNs;
        bareTotal.cpuNs += plain.cpuNs;
        // A per-round ratio of wall times. A stall inside one round skews only that round's ratio.
        roundRatios.push_back(double(layer.wallNs) / double(plain.wallNs));
    }

    const int measured = perRound * kRounds;
    // Partially orders the ratios so the middle slot holds what a full sort would put there. With
    // 100 rounds, index 50 is the upper of the two middle values.
    std::nth_element(roundRatios.begin(), roundRatios.begin() + roundRatios.size() / 2,
                     roundRatios.end());
    const double ratio = roundRatios[roundRatios.size() / 2];
    const qint64 layerNs = layerTotal.wallNs;
    const qint64 bareNs = bareTotal.wallNs;
    std::printf("GET users/current x %d (sequential, loopback)\n", measured);
    std::printf("  request layer : %8.1f ms  (%6.1f us/call)\n", layerNs / 1e6,
                layerNs / 1e3 / measured);
    std::printf("  bare manager  : %8.1f ms  (%6.1f us/call)\n", bareNs / 1e6,
                bareNs / 1e3 / measured);
    // The ratio of the summed totals, which a single stall can move. It is printed next to the
    // median for comparison.
    std::printf("  total ratio   : %8.3f  (wall time)\n", double(layerNs) / double(bareNs));
    std::printf("  CPU ratio     : %8.3f  (process CPU time, %.1f vs %.1f us/call)\n",
                double(layerTotal.cpuNs) / double(bareTotal.cpuNs),
                layerTotal.cpuNs / 1e3 / measured, bareTotal.cpuNs / 1e3 / measured);
    std::printf("  median ratio  : %8.3f  (target <= %.2f: %s)\n", ratio, kTargetRatio,
                ratio <= kTargetRatio ? "met" : "NOT met");
    // Returns 0 even when the target is missed. Only failed requests exit 1.
    return 0;
}
