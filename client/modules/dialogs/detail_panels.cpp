/*
 * Keeps a process-wide registry from page key to the factory that builds a page's own detail
 * panel. Pages register or remove factories, and the detail dialog looks one up by key, getting an
 * empty factory when none is registered.
 */
#include "client/modules/dialogs/detail_panels.h"

#include <QHash>

namespace xianyue::modules {

namespace {

QHash<QString, DetailPanelFactory>& panels() {
    // A function-local static is created on first use, so a registration made during another
    // file's static initialization still finds it.
    static QHash<QString, DetailPanelFactory> registered;
    return registered;
}

}  // namespace

void registerDetailPanel(const QString& pageKey, DetailPanelFactory factory) {
    if (!factory) {
        panels().remove(pageKey);
        return;
    }
    panels().insert(pageKey, std::move(factory));
}

DetailPanelFactory detailPanelFactory(const QString& pageKey) {
    // A missing key yields a default-constructed, empty std::function.
    return panels().value(pageKey);
}

}  // namespace xianyue::modules
