#include "host/export/export_saver.h"

#include "host/command_error.h"

#include <QCoroFuture>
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
                                     SaveLocationChooser chooseLocation) {
    const QByteArray content = decodeExportContent(contentBase64);
    const QString name = checkExportFileName(fileName);
    const std::optional<QUrl> location =
        co_await askForLocation(std::move(chooseLocation), name, exportFileFilter(name));
    if (!location) {
        co_return false;
    }
    const QString path = withExportExtension(localSavePath(*location), exportExtension(name));
    // A large workbook is written off the UI thread; windows keep responding meanwhile.
    const std::optional<QString> failure =
        co_await QtConcurrent::run(writeWholeFile, path, content);
    if (failure) {
        throw CommandError{QStringLiteral("无法保存游客信息文件：") + *failure};
    }
    co_return true;
}

}  // namespace host
