#pragma once

namespace xianyue::tours::scattered {

// The scattered-tour plan page and its plan window.
void installScattered();

}  // namespace xianyue::tours::scattered
