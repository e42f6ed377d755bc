#include "host/export/export_saver.h"

#include "host/command_error.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace host {

namespace {

QCoro::Task<std::optional<QUrl>> askForLocation(SaveLocationChooser chooseLocation,
                                                QString defaultName, QString filter) {
    try {
        co_return co_await chooseLocation(std::move(defaultName), std::move(filter));
    } catch (const SaveDialogUnavailable& failure) {
        throw CommandError{QStringLiteral("无法打开保存对话框：") + failure.reason};
    }
}

}  // namespace

QCoro::Task<bool> saveExportFile(QString fileName, QString contentBase64) {
    co_return co_await saveExportFileWith(std::move(fileName), std::move(contentBase64),
                                          chooseSaveLocationWithDialog);
}

QCoro::Task<bool> saveExportFileWith(QString fileName, QString contentBase64,
                                     SaveLocationChooser chooseLocation,
                                     ReplaceConfirmer confirmReplace) {
    const QByteArray content = decodeExportContent(contentBase64);
    const QString name = checkExportFileName(fileName);
    QString path;
    for (;;) {
        const std::optional<QUrl> location =
            co_await askForLocation(chooseLocation, name, exportFileFilter(name));
        if (!location) {
            co_return false;
        }
        const QString chosen = localSavePath(*location);
        path = withExportExtension(chosen, exportExtension(name));
        // The dialog asked about the name as typed; a name changed here gets its own question,
        // and a "no" goes back to the dialog as the dialog's own "no" does.
        if (path == chosen || !QFileInfo::exists(path) || co_await confirmReplace(path)) {
            break;
        }
    }
    // A large workbook is written off the UI thread; windows keep responding meanwhile.
    const std::optional<QString> failure =
        co_await QtConcurrent::run(writeWholeFile, path, content);
    if (failure) {
        throw CommandError{QStringLiteral("无法保存游客信息文件：") + *failure};
    }
    co_return true;
}

}  // namespace host
