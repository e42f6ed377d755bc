/*
 * Checks the export saver against a real host and its save dialog. saveExport and saveRowsAsCsv
 * are started as coroutines through drive. The test then finds the visible QFileDialog among the
 * top-level widgets, picks a path or cancels, and waits for the outcome. SaveOutcome records
 * whether the task returned true or false, threw ApiRequestError, or threw anything else, so each
 * test can tell a written file, a cancelled save and a host failure apart. init builds storage,
 * host and window context fresh in a temporary folder for every test; cleanup closes leftover
 * dialogs, tears those objects down in reverse order and replaces the folder.
 */
#include "client/core/api/api_error.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "host/host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace xianyue;
using modules::CsvRow;

namespace {

// Only a visible dialog counts, so a hidden one left over from earlier does not satisfy the wait.
QFileDialog* openSaveDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

QFileDialog* waitForSaveDialog() {
    QFileDialog* dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = openSaveDialog()) != nullptr; }, 5000);
    return dialog;
}

// The user picks `path` in the dialog and confirms. QDialog::accept, not QFileDialog's: the
// latter would check the folder and refuse a missing one.
void chooseInDialog(QFileDialog* dialog, const QString& path) {
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
}

// How a save ended. Only the request layer's error type counts as a reported failure: anything
// else escaping the saver would slip past the views' handlers.
struct SaveOutcome {
    bool finished = false;
    // Set only when the task returned: true for a written file and false for a cancelled dialog in
    // these tests.
    std::optional<bool> written;
    // Set when the save threw the request layer's error type; it keeps the message and the status
    // for the checks.
    std::optional<core::ApiRequestError> error;
    // Any exception other than ApiRequestError; only the fact that one was thrown is kept, not its
    // type or text.
    bool otherException = false;
};

// Catching here keeps exceptions inside the test. finished is set on every path, so
// waitUntilFinished ends whether the save returned or threw.
QCoro::Task<void> drive(QCoro::Task<bool> saving, std::shared_ptr<SaveOutcome> outcome) {
    try {
        outcome->written = co_await std::move(saving);
    } catch (const core::ApiRequestError& error) {
        outcome->error = error;
    } catch (...) {
        outcome->otherException = true;
    }
    outcome->finished = true;
}

// Starts the save; its dialog, if any, is open when this returns or soon after.
std::shared_ptr<SaveOutcome> start(QCoro::Task<bool> saving) {
    auto outcome = std::make_shared<SaveOutcome>();
    // drive starts running at once and suspends at the save's first wait. The shared outcome keeps
    // the result reachable after this function has returned.
    drive(std::move(saving), outcome);
    return outcome;
}

bool waitUntilFinished(const std::shared_ptr<SaveOutcome>& outcome) {
    // Keeps the event loop running for up to 10 seconds, which lets the suspended coroutine resume
    // and finish.
    return QTest::qWaitFor([&] { return outcome->finished; }, 10000);
}

QString failureText(const SaveOutcome& outcome) {
    // Builds the QVERIFY2 message: the error's text, a fixed note for any other exception, or an
    // empty string.
    return outcome.error ? outcome.error->message()
                         : QString::fromLatin1(outcome.otherException ? "other exception" : "");
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A file that is absent or cannot be read yields a marker that differs from any expected
    // content, so the comparison fails and shows why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Bytes of every value, in a length that is neither a block of the encoder nor a multiple of 3.
QByteArray patternedBytes(qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        // Because 7 and 256 share no factor, i * 7 runs through all 256 byte values, and adding i
        // / 256 shifts each later run so the pattern does not repeat every 256 bytes. For example,
        // for i = 300: 2100 + 1 = 2101, and 2101 & 0xFF = 53.
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

}  // namespace

class ModuleExportSaverTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(folder_.isValid());
        // Storage lives in the per-test temporary folder, so no test sees another test's stored
        // state.
        storage_ = std::make_unique<core::LocalStorage>(folder_.filePath(u"storage.json"_s));
        host_ = std::make_unique<host::Host>(host::appConfig());
        // The context is given the host, so the saver's calls go through the real host command and
        // its dialog.
        context_ = std::make_unique<core::WindowContext>(
            u"main"_s, core::ApiConfig::fromSettings(u"http://127.0.0.1:9/api"_s, QString()),
            host_.get(), storage_.get());
    }

    void cleanup() {
        // A dialog left open by a failed check must not be found by the next test.
        while (QFileDialog* dialog = openSaveDialog()) {
            dialog->reject();
        }
        // Torn down in the reverse order of creation, because the context was built over the host
        // and storage pointers.
        context_.reset();
        host_.reset();
        storage_.reset();
        // Runs the deleteLater deletions left by the dialogs and the torn-down objects before the
        // folder is removed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(folder_.remove());
        // remove() leaves this object without a folder, so a fresh QTemporaryDir is made for the
        // next test's init.
        folder_ = QTemporaryDir();
    }

    void base64MatchesOnePassEncoding_data() {
        QTest::addColumn<qsizetype>("length");
        // Lengths 0 to 2 cover empty and partial groups of three. The lengths around 32768 probe
        // that boundary, 98304 is 3 × 32768, and 100001 is an uneven larger size.
        for (const qsizetype length : {0, 1, 2, 32765, 32766, 32767, 32768, 32769, 98304, 100001}) {
            QTest::addRow("%lld bytes", static_cast<long long>(length)) << length;
        }
    }
    void base64MatchesOnePassEncoding() {
        QFETCH(qsizetype, length);
        const QByteArray content = patternedBytes(length);
        // However the encoder splits the work, its text must equal Qt's one-pass toBase64 of the
        // whole buffer.
        QCOMPARE(modules::exportContentBase64(content), QString::fromLatin1(content.toBase64()));
    }

    // Through the real command and its dialog: the proposed name is offered, and the file holds
    // exactly the bytes given, also past the encoder's block size.
    void savesExactContent_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("small workbook")
            << u"员工列表-2026-03-01.xlsx"_s << QByteArray("PK\x03\x04");
        QTest::newRow("past one block, not a multiple of 3")
            << u"订单.pdf"_s << patternedBytes(3 * 32768 + 1);
    }
    void savesExactContent() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        auto outcome = start(modules::saveExport(*context_, content, fileName));
        QFileDialog* dialog = waitForSaveDialog();
        QVERIFY(dialog);
        // The dialog must offer the proposed name as its selected file; only the name part is
        // compared, not the folder it proposes.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), fileName);
        const QString path = folder_.filePath(fileName);
        chooseInDialog(dialog, path);
        QVERIFY(waitUntilFinished(outcome));
        // Before reading written, the test rules out any exception, so a failure prints its
        // message instead of a bare comparison.
        QVERIFY2(!outcome->error && !outcome->otherException, qPrintable(failureText(*outcome)));
        QCOMPARE(outcome->written, std::optional<bool>(true));
        QCOMPARE(contentOf(path), content);
    }

    void savesRowsInTheSharedForm() {
        const QList<CsvRow> rows = {{u"操作用户"_s, u"操作内容"_s}, {u"张三"_s, u"=1+1"_s}};
        auto outcome = start(modules::saveRowsAsCsv(*context_, u"日志.csv"_s, rows));
        QFileDialog* dialog = waitForSaveDialog();
        QVERIFY(dialog);
        const QString path = folder_.filePath(u"日志.csv"_s);
        chooseInDialog(dialog, path);
        QVERIFY(waitUntilFinished(outcome));
        QCOMPARE(outcome->written, std::optional<bool>(true));
        // The saved bytes must equal what buildSharedCsv makes of the same rows. This shows
        // saveRowsAsCsv uses the shared form, including the guard on =1+1.
        QCOMPARE(contentOf(path), modules::buildSharedCsv(rows).content);
    }

    void cancelledDialogGivesFalse() {
        auto outcome = start(modules::saveExport(*context_, "a,b", u"订单.csv"_s));
        QFileDialog* dialog = waitForSaveDialog();
        QVERIFY(dialog);
        // Rejecting the dialog must end in false, not in an error, and must leave no file with the
        // proposed name in the test folder.
        dialog->reject();
        QVERIFY(waitUntilFinished(outcome));
        QVERIFY2(!outcome->error && !outcome->otherException, qPrintable(failureText(*outcome)));
        QCOMPARE(outcome->written, std::optional<bool>(false));
        QVERIFY(QDir(folder_.path()).entryList(QDir::Files).filter(u"订单"_s).isEmpty());
    }

    // The host's own text reaches the caller as the request layer's error type, status 0.
    void hostFailuresReachTheCaller_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("chosenPath");  // empty: the dialog must not open
        QTest::addColumn<QString>("messageStart");
        // A path under a folder that does not exist makes the host's write fail after the dialog
        // has been answered.
        QTest::newRow("write fails")
            << u"a.csv"_s << QByteArray("x") << u"/nonexistent-xianyue-folder/a.csv"_s
            << u"无法保存游客信息文件："_s;
        // An unsupported extension and empty content are refused before any dialog opens.
        QTest::newRow("unsupported format") << u"a.docx"_s << QByteArray("x") << QString()
                                            << u"仅支持导出 CSV、Excel 或 PDF 文件"_s;
        QTest::newRow("empty content")
            << u"a.csv"_s << QByteArray() << QString() << u"导出文件为空"_s;
    }
    void hostFailuresReachTheCaller() {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, chosenPath);
        QFETCH(QString, messageStart);
        auto outcome = start(modules::saveExport(*context_, content, fileName));
        if (!chosenPath.isEmpty()) {
            QFileDialog* dialog = waitForSaveDialog();
            QVERIFY(dialog);
            chooseInDialog(dialog, chosenPath);
        }
        QVERIFY(waitUntilFinished(outcome));
        // The failure must arrive as ApiRequestError; if some other exception was thrown instead,
        // the message says so.
        QVERIFY2(outcome->error, qPrintable(failureText(*outcome)));
        QVERIFY2(outcome->error->message().startsWith(messageStart),
                 qPrintable(outcome->error->message()));
        // Host failures carry status 0, unlike errors from a request answer.
        QCOMPARE(outcome->error->status(), 0);
        if (chosenPath.isEmpty()) {
            // Checked after the save has ended, so a dialog that opened late would still be
            // caught.
            QVERIFY(!openSaveDialog());
        }
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<core::LocalStorage> storage_;
    std::unique_ptr<host::Host> host_;
    std::unique_ptr<core::WindowContext> context_;
};

QTEST_MAIN(ModuleExportSaverTest)
#include "tst_export_saver.moc"
