#include "client/app/updates/update_install_overlay.h"

#include <QKeyEvent>

namespace xianyue::app {

UpdateInstallOverlay::UpdateInstallOverlay(QWidget* window) : ui::LoadingOverlay(window) {
    setObjectName(QStringLiteral("updateInstallOverlay"));
    setText(QStringLiteral("正在下载并安装更新，请勿关闭应用"));
    setVeilOpacity(0.72);
    setFocusPolicy(Qt::StrongFocus);
}

void UpdateInstallOverlay::keyPressEvent(QKeyEvent* event) {
    // Nothing underneath may be used while the installer is being fetched.
    event->accept();
}

bool UpdateInstallOverlay::focusNextPrevChild(bool) {
    return true;  // Tab stays on the overlay
}

}  // namespace xianyue::app
