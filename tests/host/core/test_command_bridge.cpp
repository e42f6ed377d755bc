// The command bridge: names, argument decoding before any body runs, and the version.

#include "host/command_bridge.h"
#include "host/command_error.h"
#include "host/host.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace host;

namespace {

// Result of one bridge call: ok is set only when invoke completes without a CommandError. Then
// value holds the returned JSON; otherwise error holds the exception's message. Exceptions of any
// other type are not caught and escape the task.
struct Outcome {
    bool ok = false;
    QJsonValue value;
    QString error;
};

// The failure is caught inside a coroutine: QCoro::waitFor() itself never returns from a task
// that throws.
QCoro::Task<Outcome> invokeCaught(CommandBridge* bridge, QString name, QJsonObject args) {
    Outcome outcome;
    try {
        // name and args are the coroutine's own by-value copies, so moving them into invoke cannot
        // touch the caller's strings or objects.
        outcome.value = co_await bridge->invoke(std::move(name), std::move(args));
        outcome.ok = true;
    } catch (const CommandError& e) {
        outcome.error = e.message;
    }
    co_return outcome;
}

// Blocks on QCoro::waitFor until the task finishes. invokeCaught takes its arguments by value, so
// the coroutine frame keeps copies that outlive the const references passed here.
Outcome call(CommandBridge& bridge, const QString& name, const QJsonObject& args) {
    return QCoro::waitFor(invokeCaught(&bridge, name, args));
}

// Invalid JSON or a non-object top level gives QJsonDocument::object() an empty object, so a
// malformed literal would reach the bridge as {}.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The tests treat the existence of this file as the sign that the save-credentials body actually
// ran.
QString rememberedLoginFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/com.xianyue.enterprise.desktop/remembered-login.dat");
}

}  // namespace

class CommandBridgeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fresh Host for every test, and the credentials file is deleted. Load therefore starts out
    // null, and a decoding test can detect a save that should never have happened.
    void init() {
        host_ = std::make_unique<Host>(appConfig());
        QFile::remove(rememberedLoginFile());
    }

    void registersTheSixCommands() {
        QStringList names = host_->commands().commandNames();
        // Sorting makes the comparison independent of the order in which the commands were
        // registered.
        names.sort();
        QCOMPARE(names, (QStringList{
                            QStringLiteral("app_version"),
                            QStringLiteral("clear_remembered_login_credentials"),
                            QStringLiteral("load_remembered_login_credentials"),
                            QStringLiteral("print_yida_yd583_receipt"),
                            QStringLiteral("save_export_file"),
                            QStringLiteral("save_remembered_login_credentials"),
                        }));
    }

    void appVersion() {
        const Outcome outcome = call(host_->commands(), QStringLiteral("app_version"), {});
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.value.toString(), QStringLiteral("0.1.3"));
    }

    void unknownCommandFails() {
        const Outcome outcome = call(host_->commands(), QStringLiteral("format_disk"), {});
        QVERIFY(!outcome.ok);
        // The error must name the unknown command that was requested.
        QVERIFY(outcome.error.contains(QStringLiteral("format_disk")));
    }

    // A decoding failure names the command and the key, and the body never runs.
    void decodingFailures_data() {
        // Each row breaks exactly one key. The test expects the error to contain both the command
        // name and that key.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<QString>("key");
        QTest::newRow("receipt missing") << "print_yida_yd583_receipt" << QByteArray("{}") << "receipt";
        QTest::newRow("receipt not text")
            << "print_yida_yd583_receipt" << QByteArray("{\"receipt\":5}") << "receipt";
        QTest::newRow("config not an object")
            << "print_yida_yd583_receipt" << QByteArray("{\"receipt\":\"x\",\"config\":\"y\"}") << "config";
        QTest::newRow("line spacing out of range")
            << "print_yida_yd583_receipt"
            << QByteArray("{\"receipt\":\"x\",\"config\":{\"line_spacing\":300}}") << "line_spacing";
        QTest::newRow("copies negative")
            << "print_yida_yd583_receipt" << QByteArray("{\"receipt\":\"x\",\"config\":{\"copies\":-1}}")
            << "copies";
        QTest::newRow("cut paper not boolean")
            << "print_yida_yd583_receipt"
            << QByteArray("{\"receipt\":\"x\",\"config\":{\"cut_paper\":\"yes\"}}") << "cut_paper";
        QTest::newRow("password a number")
            << "save_remembered_login_credentials" << QByteArray("{\"username\":\"a\",\"password\":1}")
            << "password";
        QTest::newRow("username missing")
            << "save_remembered_login_credentials" << QByteArray("{\"password\":\"p\"}") << "username";
        QTest::newRow("file name missing")
            << "save_export_file" << QByteArray("{\"contentBase64\":\"YQ==\"}") << "fileName";
        QTest::newRow("content null")
            << "save_export_file" << QByteArray("{\"fileName\":\"a.csv\",\"contentBase64\":null}")
            << "contentBase64";
    }
    // Only the credential rows could create the file. If decoding let a bad username or password
    // through to the body, the check at the end would fail.
    void decodingFailures() {
        QFETCH(QString, command);
        QFETCH(QByteArray, args);
        QFETCH(QString, key);
        const Outcome outcome = call(host_->commands(), command, object(args.constData()));
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.contains(command), qPrintable(outcome.error));
        QVERIFY2(outcome.error.contains(key), qPrintable(outcome.error));
        QVERIFY(!QFile::exists(rememberedLoginFile()));
    }

    void credentialsRoundTripThroughTheBridge() {
        CommandBridge& bridge = host_->commands();
        // Before any save, load succeeds with a null JSON value rather than an object.
        QVERIFY(call(bridge, QStringLiteral("load_remembered_login_credentials"), {}).value.isNull());
        // After JSON unescaping, the username contains a double quote and non-ASCII text, and the
        // password contains a backslash. The round trip therefore checks that storage preserves
        // characters that need escaping.
        const QJsonObject saved = object("{\"username\":\"店长\\\"01\",\"password\":\"p\\\\w\"}");
        QVERIFY(call(bridge, QStringLiteral("save_remembered_login_credentials"), saved).ok);
        const Outcome loaded = call(bridge, QStringLiteral("load_remembered_login_credentials"), {});
        QVERIFY(loaded.ok);
        // The whole object is compared, so load must return exactly the username and password keys
        // with their original values.
        QCOMPARE(loaded.value.toObject(), saved);
        QVERIFY(call(bridge, QStringLiteral("clear_remembered_login_credentials"), {}).ok);
        QVERIFY(call(bridge, QStringLiteral("load_remembered_login_credentials"), {}).value.isNull());
    }

    // A receipt of only "\r\n" counts as empty. A null config gets past decoding, because the
    // expected error is the empty-content message. The exact comparison means this message has no
    // command-name prefix.
    void receiptTextIsCheckedBeforeAnyDevice() {
        const Outcome outcome = call(host_->commands(), QStringLiteral("print_yida_yd583_receipt"),
                                     object("{\"receipt\":\"\\r\\n\",\"config\":null}"));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QStringLiteral("小票内容不能为空"));
    }

    void emptyExportFailsBeforeAnyDialog() {
        // An empty contentBase64 string decodes to zero bytes. It is rejected with a fixed message
        // and no command name.
        const Outcome outcome = call(host_->commands(), QStringLiteral("save_export_file"),
                                     object("{\"fileName\":\"a.csv\",\"contentBase64\":\"\"}"));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QStringLiteral("导出文件为空"));
    }

private:
    std::unique_ptr<Host> host_;
};

QTEST_MAIN(CommandBridgeTest)
#include "test_command_bridge.moc"
