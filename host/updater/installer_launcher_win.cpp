/*
 * Starts an installer command on Windows through the shell. It joins the arguments into one
 * parameter string, quoting each one so that CommandLineToArgvW reads it back unchanged, and
 * launches the program with ShellExecuteExW. On success it queues an application quit. A command
 * with no program is refused with a CommandError before anything runs.
 */
#include "host/command_error.h"
#include "host/updater/installer_launcher.h"

#include <QCoreApplication>
#include <QTimer>

#include <windows.h>

#include <shellapi.h>

namespace host::updater {

namespace {

// Quotes one argument the way CommandLineToArgvW reads it back.
std::wstring quoted(const QString& argument) {
    // Plain arguments pass through unquoted; an empty one is quoted, or it would vanish from the
    // command line.
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
        !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('"'))) {
        return argument.toStdWString();
    }
    std::wstring out = L"\"";
    int backslashes = 0;
    // Backslashes are only counted at first, because their meaning depends on the character that
    // follows them.
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Before a quote, each backslash is doubled and one more escapes the quote: a\"b
            // becomes a\\\"b inside the quotes.
            out.append(std::wstring(size_t(backslashes) * 2 + 1, L'\\'));
        } else {
            out.append(std::wstring(size_t(backslashes), L'\\'));
        }
        backslashes = 0;
        out.push_back(wchar_t(c.unicode()));
    }
    // Trailing backslashes are doubled so the closing quote stays a quote: "C:\my dir\" is written
    // as "C:\my dir\\".
    out.append(std::wstring(size_t(backslashes) * 2, L'\\'));
    out.push_back(L'"');
    return out;
}

// ShellExecuteEx rather than CreateProcess: an installer that asks for elevation gets the
// consent prompt instead of failing with ERROR_ELEVATION_REQUIRED.
class WindowsInstallerLauncher : public InstallerLauncher {
public:
    void start(const InstallerCommand& command) override {
        if (command.program.isEmpty()) {
            throw CommandError{QStringLiteral("不支持的安装包类型：%1").arg(command.package)};
        }
        std::wstring parameters;
        for (const QString& argument : command.arguments) {
            if (!parameters.empty()) {
                parameters.push_back(L' ');
            }
            parameters.append(quoted(argument));
        }
        const std::wstring program = command.program.toStdWString();
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // NOASYNC makes the call return only once the launch is done. FLAG_NO_UI suppresses the
        // shell's error dialogs, so a failure surfaces only as the CommandError below.
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = program.c_str();
        info.lpParameters = parameters.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&info)) {
            throw CommandError{
                QStringLiteral("无法启动安装程序（错误 %1）").arg(qulonglong(GetLastError()))};
        }
        // The installer replaces this program's files: leave through the event loop so every
        // window closes cleanly.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
};

}  // namespace

std::unique_ptr<InstallerLauncher> platformInstallerLauncher() {
    return std::make_unique<WindowsInstallerLauncher>();
}

}  // namespace host::updater
