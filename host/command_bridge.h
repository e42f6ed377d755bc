#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

namespace host {

// The named native commands the client may call with one JSON argument object. A call yields the
// command's JSON result or throws CommandError with one text. The registry is fixed after start.
class CommandBridge : public QObject {
    Q_OBJECT

public:
    // A command body; synchronous commands complete before their first suspension, so they run to
    // the end on the UI thread in the order the calls arrive.
    using Handler = std::function<QCoro::Task<QJsonValue>(QJsonObject)>;

    explicit CommandBridge(QObject* parent = nullptr);

    void registerCommand(const QString& name, Handler handler);
    QStringList commandNames() const { return handlers_.keys(); }

    QCoro::Task<QJsonValue> invoke(QString name, QJsonObject args);

private:
    QMap<QString, Handler> handlers_;
};

// Registers the program's six commands: export saving, the receipt printer, the remembered
// login's load/save/clear, and the version.
void registerBuiltinCommands(CommandBridge& bridge);

}  // namespace host
