#pragma once

// Pages whose records need more than sections and tabs (orders, marketing events) register a
// panel of their own; the generic detail dialog shows it as its body.

#include "client/modules/dialogs/detail_payload.h"

#include <QString>

#include <functional>

class QWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {

using DetailPanelFactory = std::function<QWidget*(core::WindowContext& context,
                                                  const DetailPayload& payload, QWidget* parent)>;

// A second factory for the same page key replaces the first; an empty one removes it.
void registerDetailPanel(const QString& pageKey, DetailPanelFactory factory);
// Empty when the page has no panel of its own.
DetailPanelFactory detailPanelFactory(const QString& pageKey);

}  // namespace xianyue::modules
