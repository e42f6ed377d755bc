/*
 * Builds the startup context on a worker thread with an 8 MiB stack and blocks until that thread
 * ends. The result holds either the config with one main window's options, or a failure kind with
 * a diagnostic.
 */
#include "host/startup.h"

#include <QThread>

namespace host {

namespace {

constexpr uint kStartupStackBytes = 8u * 1024u * 1024u;

StartupResult buildContext(const std::function<std::optional<QString>(const AppConfig&)>& validate) {
    StartupResult result;
    const AppConfig& config = appConfig();
    // A missing name, version or identifier fails before the validator is consulted.
    if (config.productName.isEmpty() || config.version.isEmpty() || config.identifier.isEmpty()) {
        result.failure = StartupFailure::ContextInvalid;
        result.diagnostic = QStringLiteral("application configuration is incomplete");
        return result;
    }
    if (validate) {
        if (const auto refusal = validate(config)) {
            result.failure = StartupFailure::ContextInvalid;
            result.diagnostic = *refusal;
            return result;
        }
    }
    result.context = StartupContext{config, {mainWindowOptions(config)}};
    return result;
}

}  // namespace

StartupResult buildStartupContext(
    const std::function<std::optional<QString>(const AppConfig&)>& validate) {
    StartupResult result;
    bool ran = false;
    QThread* thread = QThread::create([&] {
        ran = true;
        result = buildContext(validate);
    });
    thread->setStackSize(kStartupStackBytes);
    thread->start();
    // A thread that is neither running nor finished right after start never began, and is reported
    // as ThreadUnavailable.
    if (!thread->isRunning() && !thread->isFinished()) {
        delete thread;
        return StartupResult{std::nullopt, StartupFailure::ThreadUnavailable,
                             QStringLiteral("unable to create thread with 8MiB stack")};
    }
    thread->wait();
    delete thread;
    // ran covers a thread that ended without running the lambda.
    if (!ran) {
        return StartupResult{std::nullopt, StartupFailure::ThreadUnavailable,
                             QStringLiteral("unable to create thread with 8MiB stack")};
    }
    return result;
}

}  // namespace host
