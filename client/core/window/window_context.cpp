#include "client/core/window/window_context.h"

#include "client/core/storage/local_storage.h"
#include "host/command_error.h"
#include "host/host.h"

namespace xianyue::core {

WindowContext::WindowContext(QString label, ApiConfig config, host::Host* host,
                             LocalStorage* storage, QObject* parent)
    : QObject(parent),
      label_(std::move(label)),
      host_(host),
      storage_(storage ? storage : &LocalStorage::instance()),
      api_(std::move(config), storage_) {
    // The persisted session record is the main window's: other windows only read it.
    api_.setKeepsSessionRecord(keepsSessionRecord());
}

WindowContext::~WindowContext() {
    // Stores go first: they may still reach the request layer while they wind down.
    qDeleteAll(storeObjects_);
    storeObjects_.clear();
}

bool WindowContext::isMainWindow() const {
    return label_ == host::kMainWindowLabel;
}

bool WindowContext::keepsSessionRecord() const {
    return !isDialogWindow();
}

bool WindowContext::isDialogWindow() const {
    return label_.startsWith(host::kDialogLabelPrefix);
}

host::EventHub* WindowContext::events() const {
    return host_ ? host_->eventHubFor(label_) : nullptr;
}

host::WindowService* WindowContext::windows() const {
    return host_ ? host_->windowServiceFor(label_) : nullptr;
}

QCoro::Task<QJsonValue> WindowContext::invokeCommand(QString name, QJsonObject args) {
    if (!host_) {
        throw host::CommandError{QStringLiteral("当前环境无法调用桌面端命令：%1").arg(name)};
    }
    co_return co_await host_->commands().invoke(std::move(name), std::move(args));
}

}  // namespace xianyue::core
