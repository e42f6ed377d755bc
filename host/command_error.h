#pragma once

#include <QString>

namespace host {

// The one failure of a native command: a user-facing text shown as it stands.
struct CommandError {
    QString message;
};

}  // namespace host
