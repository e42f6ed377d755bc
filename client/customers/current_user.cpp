/*
 * Resolves who is logged in for this window: the session store's user when it is authenticated,
 * else the persisted session record's user, else an empty CurrentUser.
 */
#include "client/customers/current_user.h"

#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

namespace xianyue::customers {

core::CurrentUser currentUserOf(core::WindowContext& context) {
    core::SessionStore& session = context.store<core::SessionStore>();
    if (session.authenticated())
        return session.user();
    const std::optional<core::PersistedSession> persisted =
        core::readPersistedSession(context.storage());
    return persisted && persisted->user ? *persisted->user : core::CurrentUser();
}

}  // namespace xianyue::customers
