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

// A panel that runs some of the heading's actions itself (the order detail prints its receipt
// and opens its settlement tab in place) implements this; the dialog asks it first.
class DetailPanelActions {
public:
    virtual ~DetailPanelActions() = default;
    // True when the panel ran the action; the dialog then reports nothing.
    virtual bool takeHeadingAction(const QString& label) = 0;
};

using DetailPanelFactory = std::function<QWidget*(core::WindowContext& context,
                                                  const DetailPayload& payload, QWidget* parent)>;

// A second factory for the same page key replaces the first; an empty one removes it.
void registerDetailPanel(const QString& pageKey, DetailPanelFactory factory);
// Empty when the page has no panel of its own.
DetailPanelFactory detailPanelFactory(const QString& pageKey);

}  // namespace xianyue::modules
