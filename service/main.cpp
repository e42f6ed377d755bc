// xianyue-service: the local stand-in for the back-end, on loopback.
#include "service/local_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using xianyue::service::LocalService;
using xianyue::service::ServiceOptions;

namespace {

// Writes the message to stderr with the program prefix and hands `code` back for main to return.
// The code is 2 for bad arguments and 1 when the service fails to start.
int fail(const QString& message, int code) {
    std::fprintf(stderr, "xianyue-service: %s\n", qPrintable(message));
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"xianyue-service"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Local stand-in for the 弦岳 back-end: the service contract on 127.0.0.1, "
        "kept in SQLite, with demo data."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (default 18080)."_s, u"N"_s,
                                        u"18080"_s);
    const QCommandLineOption dataOption(
        u"data"_s, u"Data folder (default: the per-user data folder)."_s, u"DIR"_s);
    const QCommandLineOption scaleOption(
        u"seed-scale"_s, u"Multiplies the bulk demo records seeded on first start."_s, u"N"_s,
        u"1"_s);
    const QCommandLineOption passwordOption(
        u"demo-password"_s, u"Password of the demo accounts seeded on first start."_s, u"P"_s);
    const QCommandLineOption updatesOption(
        u"updates"_s, u"Folder of releases published to the desktop updater."_s, u"DIR"_s);
    parser.addOptions({portOption, dataOption, scaleOption, passwordOption, updatesOption});
    // process() itself handles --help and exits on an unknown option, before any value is read.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Port 0 is accepted and passed on to start, which then takes any free port.
    if (!ok || port > 65535) {
        return fail(u"--port needs a number from 0 to 65535"_s, 2);
    }
    ServiceOptions options;
    options.dataDir = parser.value(dataOption);
    // Non-numbers, 0 and negative values are refused; the default is 1.
    options.seedScale = parser.value(scaleOption).toInt(&ok);
    if (!ok || options.seedScale < 1) {
        return fail(u"--seed-scale needs a whole number from 1"_s, 2);
    }
    // Without the option, demoPassword stays as ServiceOptions sets it; given but empty, it is
    // refused.
    if (parser.isSet(passwordOption)) {
        options.demoPassword = parser.value(passwordOption);
        if (options.demoPassword.isEmpty()) {
            return fail(u"--demo-password must not be empty"_s, 2);
        }
    }

    options.updatesDir = parser.value(updatesOption);

    LocalService service(options);
    QString error;
    if (!service.start(quint16(port), &error)) {
        return fail(error, 1);
    }
    // The output is flushed at once so that a process reading piped output sees the address as
    // soon as the port is open.
    std::printf("xianyue-service: listening on %s\n", qPrintable(service.apiBase()));
    std::fflush(stdout);
    // The event loop runs until the application quits, and requests are served inside it.
    return app.exec();
}
