/*
 * Adapts the host's native operations to CommandBridge handlers and registers them under the names
 * the client calls. Each handler decodes its JSON arguments through host::args, which throws
 * CommandError before any side effect. It then calls the operation and turns its outcome into a
 * JSON value: the export's written flag, the stored login or null, the version text, or null for
 * commands without a result.
 */
#include "host/app_config.h"
#include "host/command_args.h"
#include "host/command_bridge.h"
#include "host/credentials/remembered_login.h"
#include "host/export/export_saver.h"
#include "host/receipt_printer/receipt_printer.h"

namespace host {

namespace {

// Each body decodes its arguments first, so a decoding failure never runs the command.

QCoro::Task<QJsonValue> saveExportFileCommand(QJsonObject args) {
    const QString command = QStringLiteral("save_export_file");
    QString fileName = args::requireString(args, command, QStringLiteral("fileName"));
    QString content = args::requireString(args, command, QStringLiteral("contentBase64"));
    // The decoded texts are moved into the call because they are not used again; the handler waits
    // here for the save's outcome and returns it as a boolean.
    const bool written = co_await saveExportFile(std::move(fileName), std::move(content));
    co_return QJsonValue(written);
}

QCoro::Task<QJsonValue> printReceiptCommand(QJsonObject args) {
    const QString command = QStringLiteral("print_yida_yd583_receipt");
    const QString receipt = args::requireString(args, command, QStringLiteral("receipt"));
    // An absent or null config gives nullopt, which is passed on unchanged; a config of any other
    // non-object type throws before anything is printed.
    const auto config = args::optionalObject(args, command, QStringLiteral("config"));
    printYidaYd583Receipt(receipt, config);
    co_return QJsonValue(QJsonValue::Null);
}

// The arguments are ignored; the loader already returns null or the login object as a JSON value.
QCoro::Task<QJsonValue> loadCredentialsCommand(QJsonObject) {
    co_return loadRememberedLoginCredentials();
}

QCoro::Task<QJsonValue> saveCredentialsCommand(QJsonObject args) {
    const QString command = QStringLiteral("save_remembered_login_credentials");
    const QString username = args::requireString(args, command, QStringLiteral("username"));
    const QString password = args::requireString(args, command, QStringLiteral("password"));
    saveRememberedLoginCredentials(username, password);
    co_return QJsonValue(QJsonValue::Null);
}

QCoro::Task<QJsonValue> clearCredentialsCommand(QJsonObject) {
    clearRememberedLoginCredentials();
    co_return QJsonValue(QJsonValue::Null);
}

QCoro::Task<QJsonValue> appVersionCommand(QJsonObject) {
    co_return QJsonValue(appConfig().version);
}

}  // namespace

// The names are the ones the client sends; since the bridge stores handlers in a map, registering
// a name a second time would replace the earlier handler.
void registerBuiltinCommands(CommandBridge& bridge) {
    bridge.registerCommand(QStringLiteral("save_export_file"), saveExportFileCommand);
    bridge.registerCommand(QStringLiteral("print_yida_yd583_receipt"), printReceiptCommand);
    bridge.registerCommand(QStringLiteral("load_remembered_login_credentials"),
                           loadCredentialsCommand);
    bridge.registerCommand(QStringLiteral("save_remembered_login_credentials"),
                           saveCredentialsCommand);
    bridge.registerCommand(QStringLiteral("clear_remembered_login_credentials"),
                           clearCredentialsCommand);
    bridge.registerCommand(QStringLiteral("app_version"), appVersionCommand);
}

}  // namespace host
