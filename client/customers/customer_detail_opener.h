#pragma once

#include <QJsonObject>

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

// How the customer pages open the customer detail: the detail installs its opener at start-up,
// so the list need not link the detail's views.
namespace xianyue::customers {

struct CustomerDetailInput;

// Opens the detail in its window, or over `anchor` when no window can be made.
using CustomerDetailOpener = std::function<void(QWidget* anchor, core::WindowContext& context,
                                                const CustomerDetailInput& input)>;

void setCustomerDetailOpener(CustomerDetailOpener opener);
// False when no opener is installed.
bool openCustomerDetail(QWidget* anchor, core::WindowContext& context,
                        const CustomerDetailInput& input);

}  // namespace xianyue::customers
