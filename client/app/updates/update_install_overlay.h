#pragma once

#include "client/ui/loading_overlay.h"

namespace xianyue::app {

// Covers the whole window while an update downloads and installs: mouse and keyboard stop here.
class UpdateInstallOverlay : public ui::LoadingOverlay {
    Q_OBJECT

public:
    explicit UpdateInstallOverlay(QWidget* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

}  // namespace xianyue::app
