#pragma once

#include "client/enterprise/enterprise_store.h"

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {
struct DetailPayload;
}

namespace xianyue::enterprise {

// The notice "账号已开通" with the login name, the initial password and the account status. The
// password lives only in the notice: it is handed to the window in memory and kept nowhere else.
modules::DetailPayload accountNoticePayload(const OpenedAccount& account);
// In a "module-detail" window of its own, else over the page of `anchor`.
void openAccountNotice(core::WindowContext& context, QWidget* anchor, const OpenedAccount& account);

}  // namespace xianyue::enterprise
