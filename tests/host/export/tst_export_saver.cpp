#include "host/command_error.h"
#include "host/export/export_saver.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <chrono>
#include <memory>

using host::CommandError;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What the saver offered the chooser, and whether it asked at all.
struct Offer {
    // Set only when the chooser is called, so false proves no dialog was shown.
    bool asked = false;
    QString defaultName;
    QString filter;
};

// Stands in for the user: answers after a pause (so several saves can be pending at once) with
// `answer`, or nullopt for a cancelled dialog.
QCoro::Task<std::optional<QUrl>> answerAfter(std::shared_ptr<Offer> offer,
                                             std::optional<QUrl> answer,
                                             std::chrono::milliseconds pause, QString defaultName,
                                             QString filter) {
    // The strings are taken by value so the coroutine frame keeps its own copies while suspended;
    // the offer is recorded before the pause, so it is visible as soon as the chooser has been
    // called.
    offer->asked = true;
    offer->defaultName = defaultName;
    offer->filter = filter;
    // Awaiting the timer suspends this coroutine and returns to the event loop, which lets other
    // pending saves progress meanwhile.
    QTimer timer;
    timer.start(pause);
    co_await timer;
    co_return answer;
}

// The co_return makes this a coroutine, so the exception is stored in the returned task and
// surfaces when the saver awaits it, not at the call itself.
QCoro::Task<std::optional<QUrl>> dialogFails(QString, QString) {
    throw host::SaveDialogUnavailable{u"no display"_s};
    co_return std::nullopt;
}

// Each call of the chooser records into the same offer and gets the same answer after the same
// pause.
host::SaveLocationChooser answering(std::shared_ptr<Offer> offer, std::optional<QUrl> answer,
                                    std::chrono::milliseconds pause = 0ms) {
    return [offer, answer, pause](QString defaultName, QString filter) {
        return answerAfter(offer, answer, pause, std::move(defaultName), std::move(filter));
    };
}

// Stands in for the user choosing several times: one answer per time the dialog shows.
QCoro::Task<std::optional<QUrl>> nextAnswer(std::shared_ptr<QStringList> offered,
                                            std::shared_ptr<QList<std::optional<QUrl>>> remaining,
                                            QString defaultName) {
    // Each showing of the dialog records the default name offered and takes the next queued
    // answer; once the queue is empty, the dialog counts as cancelled.
    offered->append(defaultName);
    co_return remaining->isEmpty() ? std::nullopt : remaining->takeFirst();
}

host::SaveLocationChooser answeringInTurn(std::shared_ptr<QStringList> offered,
                                          QList<std::optional<QUrl>> answers) {
    auto remaining = std::make_shared<QList<std::optional<QUrl>>>(std::move(answers));
    // The queue is shared by every call, so answers are used up across repeated showings.
    return [offered, remaining](QString defaultName, QString) {
        return nextAnswer(offered, remaining, std::move(defaultName));
    };
}

// Stands in for the user asked about replacing: records the path, answers `replace`.
QCoro::Task<bool> answerReplace(std::shared_ptr<QStringList> asked, bool replace, QString path) {
    asked->append(path);
    co_return replace;
}

host::ReplaceConfirmer confirming(std::shared_ptr<QStringList> asked, bool replace) {
    return
        [asked, replace](QString path) { return answerReplace(asked, replace, std::move(path)); };
}

QString base64Of(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A missing file reads as <missing>, which differs from any expected content, including empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The result of a save, or its failure's message. QCoro::waitFor never returns when the task it
// waits for throws, so every wait goes through this.
struct Outcome {
    std::optional<bool> written;
    QString failure;
};

// A CommandError from the save becomes a failure message with written unset; success and cancel
// both leave written set.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<bool> saving) {
    try {
        co_return Outcome{co_await saving, {}};
    } catch (const CommandError& error) {
        co_return Outcome{std::nullopt, error.message};
    }
}

bool finish(QCoro::Task<bool>& saving) {
    // The task is moved out, so each task can be finished only once; waitFor runs the event loop
    // until the outcome is ready.
    const Outcome outcome = QCoro::waitFor(outcomeOf(std::move(saving)));
    if (!outcome.written) {
        // The message is logged because the returned bool alone cannot tell a failure from a
        // cancel.
        qWarning("save failed: %s", qPrintable(outcome.failure));
    }
    // Failure and cancel both give false.
    return outcome.written.value_or(false);
}

bool save(const QString& name, const QByteArray& content, host::SaveLocationChooser chooser) {
    auto saving = host::saveExportFileWith(name, base64Of(content), std::move(chooser));
    return finish(saving);
}

// Empty when the save did not throw, including when it was cancelled.
QString failureOf(const QString& name, const QString& base64, host::SaveLocationChooser chooser) {
    return QCoro::waitFor(outcomeOf(host::saveExportFileWith(name, base64, std::move(chooser))))
        .failure;
}

// The first visible QFileDialog among top-level windows, or null while none is open.
QFileDialog* openSaveDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

QMessageBox* openMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// All visible save dialogs, for tests that keep several saves waiting at once.
QList<QFileDialog*> openSaveDialogs() {
    QList<QFileDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            dialogs.append(dialog);
        }
    }
    return dialogs;
}

}  // namespace

class ExportSaverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(folder_.isValid()); }

    void writesWhereChosen_data() {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<QString>("offeredName");
        QTest::addColumn<QString>("offeredFilter");
        // The offered name is the proposed one cleaned, with its last path part kept and the
        // extension lowercased, and the filter follows it. A name typed without an extension, or
        // with txt, is saved under the export's extension.
        QTest::newRow("as proposed") << u"订单.CSV"_s << u"订单.csv"_s << u"订单.csv"_s
                                     << u"订单.csv"_s << u"CSV 文件 (*.csv)"_s;
        QTest::newRow("typed without extension")
            << u"报表.xlsx"_s << u"我的报表"_s << u"我的报表.xlsx"_s << u"报表.xlsx"_s
            << u"Excel 工作簿 (*.xlsx)"_s;
        QTest::newRow("typed with a text-file extension")
            << u"a/b/游客.csv"_s << u"游客.txt"_s << u"游客.csv"_s << u"游客.csv"_s
            << u"CSV 文件 (*.csv)"_s;
    }
    void writesWhereChosen() {
        QFETCH(QString, proposed);
        QFETCH(QString, chosenName);
        QFETCH(QString, savedName);
        QFETCH(QString, offeredName);
        QFETCH(QString, offeredFilter);
        const auto offer = std::make_shared<Offer>();
        const QUrl chosen = QUrl::fromLocalFile(folder_.filePath(chosenName));
        QVERIFY(save(proposed, "id,name\n1,张三\n", answering(offer, chosen)));
        QCOMPARE(offer->defaultName, offeredName);
        QCOMPARE(offer->filter, offeredFilter);
        // Exactly one file exists, so nothing was also written under the name typed in the dialog.
        QCOMPARE(QDir(folder_.path()).entryList(QDir::Files), QStringList{savedName});
        QCOMPARE(contentOf(folder_.filePath(savedName)), QByteArray("id,name\n1,张三\n"));
    }

    void replacesWholeExistingFile() {
        const QString path = folder_.filePath(u"订单.csv"_s);
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // 4096 bytes of x are replaced by three bytes; only new may remain, so the write must
        // truncate rather than overwrite in place.
        existing.write(QByteArray(4096, 'x'));
        existing.close();
        QVERIFY(save(u"订单.csv"_s, "new",
                     answering(std::make_shared<Offer>(), QUrl::fromLocalFile(path))));
        QCOMPARE(contentOf(path), QByteArray("new"));
    }

    // The dialog asked about "报表.txt"; the export is saved as "报表.csv", which is asked about
    // in turn. A "no" shows the dialog again; a file the name change does not touch is not
    // asked about.
    void changedNameAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("dialogs");
        // Columns: name typed, whether 报表.csv already exists, the confirmer's answer, whether it
        // must be asked, the content expected at the end, and how many times the dialog shows.
        QTest::newRow("replace confirmed")
            << u"报表.txt"_s << true << true << true << QByteArray("new") << 1;
        // A refusal reopens the dialog; only one answer is queued, so the second showing is
        // cancelled and the old content stays.
        QTest::newRow("replace refused, then cancelled")
            << u"报表.txt"_s << true << false << true << QByteArray("old") << 2;
        QTest::newRow("typed without extension")
            << u"报表"_s << true << false << true << QByteArray("old") << 2;
        QTest::newRow("nothing there yet")
            << u"报表.txt"_s << false << false << false << QByteArray("new") << 1;
        // Typing the final name means the dialog's own question already covered it, so the
        // confirmer is not called and the file is replaced.
        QTest::newRow("name as typed: the dialog asked already")
            << u"报表.csv"_s << true << false << false << QByteArray("new") << 1;
    }
    void changedNameAsksBeforeReplacing() {
        QFETCH(QString, chosenName);
        QFETCH(bool, existing);
        QFETCH(bool, replace);
        QFETCH(bool, asked);
        QFETCH(QByteArray, content);
        QFETCH(int, dialogs);
        const QString target = folder_.filePath(u"报表.csv"_s);
        if (existing) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        const auto offered = std::make_shared<QStringList>();
        const auto questions = std::make_shared<QStringList>();
        auto saving = host::saveExportFileWith(
            u"报表.csv"_s, base64Of("new"),
            answeringInTurn(offered, {QUrl::fromLocalFile(folder_.filePath(chosenName))}),
            confirming(questions, replace));
        const bool written = finish(saving);
        // A file was written exactly when the expected content is the new one.
        QCOMPARE(written, content == "new");
        QCOMPARE(contentOf(target), content);
        QCOMPARE(*questions, asked ? QStringList{target} : QStringList{});
        QCOMPARE(offered->size(), dialogs);
        // Every showing, including a reopened one, offers the proposed name again.
        QCOMPARE(offered->last(), u"报表.csv"_s);
        // No file appears under the typed name, such as 报表.txt.
        QCOMPARE(QDir(folder_.path()).entryList(QDir::Files), QStringList{u"报表.csv"_s});
    }

    void cancelledDialogWritesNothing() {
        const auto offer = std::make_shared<Offer>();
        // A cancelled dialog is not an error: the save returns false and writes nothing.
        QVERIFY(!save(u"订单.csv"_s, "data", answering(offer, std::nullopt)));
        QVERIFY(offer->asked);
        QVERIFY(QDir(folder_.path()).isEmpty());
    }

    // Checks that fail never show the dialog.
    void refusedBeforeAnyDialog_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty content") << u"a.csv"_s << QString() << u"导出文件为空"_s;
        QTest::newRow("bad name") << u"a.docx"_s << base64Of("x")
                                  << u"仅支持导出 CSV、Excel 或 PDF 文件"_s;
        // With both content and name bad, the content check runs first and its message wins.
        QTest::newRow("bad content and bad name: content first")
            << u"a"_s << QString() << u"导出文件为空"_s;
    }
    void refusedBeforeAnyDialog() {
        QFETCH(QString, name);
        QFETCH(QString, base64);
        QFETCH(QString, message);
        const auto offer = std::make_shared<Offer>();
        // The answer is never used; offer->asked staying false proves the chooser was not called.
        QCOMPARE(failureOf(name, base64, answering(offer, QUrl())), message);
        QVERIFY(!offer->asked);
    }

    void reportsLocationAndWriteFailures_data() {
        QTest::addColumn<QUrl>("chosen");
        QTest::addColumn<QString>("messagePrefix");
        QTest::newRow("remote location")
            << QUrl(u"file://server/share/a.csv"_s) << u"选择的保存位置无效"_s;
        // The row expects a missing folder to fail at writing, with the write-failure prefix,
        // rather than be created.
        QTest::newRow("folder missing")
            << QUrl::fromLocalFile(u"/nonexistent-folder/xianyue/a.csv"_s)
            << u"无法保存游客信息文件："_s;
    }
    void reportsLocationAndWriteFailures() {
        QFETCH(QUrl, chosen);
        QFETCH(QString, messagePrefix);
        const QString message =
            failureOf(u"a.csv"_s, base64Of("x"), answering(std::make_shared<Offer>(), chosen));
        QVERIFY2(message.startsWith(messagePrefix), qPrintable(message));
    }

    void reportsDialogFailure() {
        // The dialog's own failure text follows the fixed prefix.
        QCOMPARE(failureOf(u"a.csv"_s, base64Of("x"), dialogFails),
                 u"无法打开保存对话框：no display"_s);
    }

    void severalSavesPendingAtOnce() {
        // first answers after 200 ms and second after 10 ms, so both are waiting at the same time.
        auto first = host::saveExportFileWith(
            u"a.csv"_s, base64Of("first"),
            answering(std::make_shared<Offer>(), QUrl::fromLocalFile(folder_.filePath(u"a.csv"_s)),
                      200ms));
        auto second = host::saveExportFileWith(
            u"b.pdf"_s, base64Of("second"),
            answering(std::make_shared<Offer>(), QUrl::fromLocalFile(folder_.filePath(u"b.pdf"_s)),
                      10ms));
        // While second is being finished, first's answer is still pending, so its file cannot
        // exist yet.
        QVERIFY(finish(second));
        QVERIFY(!QFile::exists(folder_.filePath(u"a.csv"_s)));
        QVERIFY(finish(first));
        QCOMPARE(contentOf(folder_.filePath(u"a.csv"_s)), QByteArray("first"));
        QCOMPARE(contentOf(folder_.filePath(u"b.pdf"_s)), QByteArray("second"));
    }

    // The real dialog: opened without blocking, with the proposed name and the single filter.
    void platformDialogSavesChosenFile() {
        // The dialog is already open when the call returns, so saveExportFile hands back its task
        // without waiting for the dialog to close.
        auto saving = host::saveExportFile(u"订单.XLSX"_s, base64Of("PK"));
        QFileDialog* dialog = openSaveDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(), QStringList{u"Excel 工作簿 (*.xlsx)"_s});
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The dialog starts on the cleaned name, with the extension lowercased.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), u"订单.xlsx"_s);
        // A name chosen without an extension is saved with .xlsx added.
        dialog->selectFile(folder_.filePath(u"月报"_s));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
        QVERIFY(finish(saving));
        QCOMPARE(contentOf(folder_.filePath(u"月报.xlsx"_s)), QByteArray("PK"));
    }

    // The real question after the real dialog: shown without blocking, "替换" replaces.
    void platformAsksBeforeReplacingChangedName() {
        const QString target = folder_.filePath(u"报表.csv"_s);
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        auto saving = host::saveExportFile(u"报表.csv"_s, base64Of("new"));
        QFileDialog* dialog = openSaveDialog();
        QVERIFY(dialog);
        // Choosing 报表.txt turns into the existing 报表.csv, so the replace question must follow.
        dialog->selectFile(folder_.filePath(u"报表.txt"_s));
        static_cast<QDialog*>(dialog)->accept();
        QMessageBox* question = nullptr;
        // QTRY_VERIFY keeps the event loop running until the message box appears or the wait times
        // out.
        QTRY_VERIFY((question = openMessageBox()));
        QCOMPARE(question->text(), u"“报表.csv”已存在。\n要替换它吗？"_s);
        // Nothing is written while the question is still open.
        QCOMPARE(contentOf(target), QByteArray("old"));
        QPushButton* replace = nullptr;
        // The replace button is picked out by its text among the box's buttons.
        for (QAbstractButton* button : question->buttons()) {
            if (button->text() == u"替换") {
                replace = qobject_cast<QPushButton*>(button);
            }
        }
        QVERIFY(replace);
        replace->click();
        QVERIFY(finish(saving));
        QCOMPARE(contentOf(target), QByteArray("new"));
    }

    void platformDialogsWaitSideBySide() {
        auto first = host::saveExportFile(u"a.csv"_s, base64Of("first"));
        auto second = host::saveExportFile(u"b.csv"_s, base64Of("second"));
        // Both dialogs are visible together, so neither save waits for the other's dialog to
        // close.
        QList<QFileDialog*> dialogs = openSaveDialogs();
        QCOMPARE(dialogs.size(), 2);
        for (QFileDialog* dialog : dialogs) {
            // The first save's dialog is told apart by the proposed name it shows.
            const bool isFirst = dialog->selectedFiles().value(0).endsWith(u"/a.csv"_s);
            if (isFirst) {
                dialog->reject();
            } else {
                dialog->selectFile(folder_.filePath(u"b.csv"_s));
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
            }
        }
        // The rejected dialog finishes as a cancel without affecting the other save.
        QVERIFY(!finish(first));
        QVERIFY(finish(second));
        QCOMPARE(QDir(folder_.path()).entryList(QDir::Files), QStringList{u"b.csv"_s});
    }

    void cleanup() {
        // Deleting and reassigning the folder gives the next test an empty one.
        QVERIFY(folder_.remove());
        folder_ = QTemporaryDir();
    }

private:
    QTemporaryDir folder_;
};

QTEST_MAIN(ExportSaverTest)
#include "tst_export_saver.moc"
