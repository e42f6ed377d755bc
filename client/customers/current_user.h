#pragma once

#include "client/core/access/current_user.h"

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::customers {

// Who is logged in for this window: the session's user, else (in a dialog window that has not
// restored its session) the user of the persisted session record, else nobody.
core::CurrentUser currentUserOf(core::WindowContext& context);

}  // namespace xianyue::customers
