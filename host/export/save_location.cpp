#include "host/export/save_location.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <chrono>
#include <memory>

namespace host {

namespace {

// The dialog may still be inside its own finished() emission when the awaiting code moves on.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace

QCoro::Task<std::optional<QUrl>> chooseSaveLocationWithDialog(QString defaultName, QString filter) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw SaveDialogUnavailable{QStringLiteral("当前进程没有图形界面")};
    }
    // No title and no start folder: the platform's defaults.
    const std::unique_ptr<QFileDialog, DeleteLater> dialog(new QFileDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    const qsizetype dot = defaultName.lastIndexOf(QLatin1Char('.'));
    // Lets the dialog add the extension to a typed name before it asks about replacing a file.
    dialog->setDefaultSuffix(defaultName.mid(dot + 1));
    dialog->selectFile(defaultName);
    // open(), not exec(): other windows and other pending exports stay usable meanwhile.
    dialog->open();
    const std::optional<int> result =
        co_await qCoro(dialog.get(), &QDialog::finished, std::chrono::milliseconds(-1));
    if (!result || *result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    const QList<QUrl> chosen = dialog->selectedUrls();
    if (chosen.isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen.first();
}

QCoro::Task<bool> confirmReplaceWithDialog(QString path) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        co_return false;
    }
    const std::unique_ptr<QMessageBox, DeleteLater> box(new QMessageBox);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("确认替换"));
    box->setText(QStringLiteral("“%1”已存在。\n要替换它吗？").arg(QFileInfo(path).fileName()));
    QPushButton* replace = box->addButton(QStringLiteral("替换"), QMessageBox::AcceptRole);
    QPushButton* keep = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // Replacing is the destructive choice: Enter keeps the file.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    box->open();
    co_await qCoro(box.get(), &QDialog::finished, std::chrono::milliseconds(-1));
    co_return box->clickedButton() == replace;
}

}  // namespace host
