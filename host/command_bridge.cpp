#include "host/command_bridge.h"

#include "host/command_error.h"

namespace host {

CommandBridge::CommandBridge(QObject* parent) : QObject(parent) {}

void CommandBridge::registerCommand(const QString& name, Handler handler) {
    handlers_.insert(name, std::move(handler));
}

QCoro::Task<QJsonValue> CommandBridge::invoke(QString name, QJsonObject args) {
    const auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd()) {
        throw CommandError{QStringLiteral("未知的桌面端命令：%1").arg(name)};
    }
    // Copy the handler: the coroutine must not depend on the map entry staying put.
    const Handler handler = *it;
    co_return co_await handler(std::move(args));
}

}  // namespace host
