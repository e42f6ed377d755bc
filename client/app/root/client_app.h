#pragma once

#include <QString>

#include <optional>

namespace host {
class Host;
}

namespace xianyue::app {

// Why the program must not start with this build's settings (printed on stderr), if anything.
std::optional<QString> startupRefusal();

// Puts the client into the host: the look, the shared local storage sealed for the current user,
// and the view each new window shows.
void installClient(host::Host& host);

}  // namespace xianyue::app
