#pragma once

#include "host/app_config.h"
#include "host/window_service.h"

#include <QList>

#include <functional>
#include <optional>

namespace host {

// Everything the host decides before the application object exists.
struct StartupContext {
    AppConfig config;
    QList<WindowOptions> initialWindows;  // the main window
};

enum class StartupFailure { None, ThreadUnavailable, ContextInvalid };

struct StartupResult {
    std::optional<StartupContext> context;
    StartupFailure failure = StartupFailure::None;
    QString diagnostic;
};

// Builds the start-up context on a thread of its own with an 8 MiB stack and waits for it.
// `validate` may refuse the context with a diagnostic (e.g. an unsafe service address).
StartupResult buildStartupContext(
    const std::function<std::optional<QString>(const AppConfig&)>& validate = {});

}  // namespace host
