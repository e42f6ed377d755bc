#pragma once

#include <QString>

namespace xianyue::service {

struct ServiceOptions {
    QString dataDir;  // empty: the per-user data folder (GenericDataLocation/xianyue-service)
    int seedScale = 1;
    QString demoPassword = QStringLiteral("Xianyue@2026");
    QString updatesDir;  // releases published to the updater; empty: none
};

}  // namespace xianyue::service
