#pragma once

#include <functional>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::app {

class AppShell;

// What the composition adds to each application shell before it is shown (its opening loads).
using ShellSetup = std::function<void(AppShell& shell, core::WindowContext& context)>;

void setShellSetup(ShellSetup setup);
const ShellSetup& shellSetup();

// The opening load of the enterprise information: the brand block shows the enterprise's short
// name (else its name) and its logo; a failure is logged as "加载企业基础信息失败".
void useEnterpriseBrand(AppShell& shell, core::WindowContext& context);

}  // namespace xianyue::app
