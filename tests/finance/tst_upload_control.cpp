// The upload control: files are checked before they are kept, and remove and retry do through a
// screen reader's press exactly what a click does.
#include "client/finance/voucher_upload.h"
#include "client/ui/toast.h"
#include "client/ui/upload_control.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue;

namespace {

// Presses the widget through its accessibility action interface instead of a mouse event, so the
// test follows the same path a screen reader takes. A failed QVERIFY here returns only from this
// helper. The test is marked failed, but the caller's remaining lines still run.
void press(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

}  // namespace

class UploadControlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // There is one row for each refusal. One file is a single byte over kMaxVoucherBytes, and the
    // other is five bytes with an HTML type. Each row holds the exact toast text that
    // voucherRefusal must produce.
    void refusedFilesAreNotKept_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("warning");
        QTest::newRow("too big") << u"application/pdf"_s << finance::kMaxVoucherBytes + 1
                                 << u"付款凭证不能超过 10MB"_s;
        QTest::newRow("wrong type")
            << u"text/html"_s << qint64(5) << u"付款凭证仅支持 JPG、PNG、WEBP 或 PDF"_s;
    }
    // A refused offer must return false, leave file() empty and post its warning to the ToastStack
    // found from the control. The control is parented to the stack window, so it is deleted at the
    // end of scope.
    void refusedFilesAreNotKept() {
        QFETCH(QString, type);
        QFETCH(qint64, size);
        QFETCH(QString, warning);
        QWidget window;
        auto* control = new ui::UploadControl(u"选择凭证文件"_s, u"提示"_s, &window);
        control->setCheck(&finance::voucherRefusal);
        window.show();
        QVERIFY(!control->offerFile(ui::ChosenFile{u"a"_s, type, QByteArray(size, 'x')}));
        QVERIFY(!control->file());
        QVERIFY(ui::ToastStack::of(control)->messages().contains(warning));
    }

    // The whole life of an accepted file: it is offered, fails, is retried by press, uploads,
    // finishes, and is removed by press.
    void removeAndRetryByPress() {
        QWidget window;
        auto* control = new ui::UploadControl(u"选择凭证文件"_s, u"提示"_s, &window);
        control->setCheck(&finance::voucherRefusal);
        window.show();
        QVERIFY(
            control->offerFile(ui::ChosenFile{u"回单.pdf"_s, u"application/pdf"_s, "%PDF-1.4"}));
        QCOMPARE(control->chooseButton()->accessibleName(), u"选择凭证文件"_s);
        control->setFailed(u"网络错误"_s);
        QVERIFY(control->retryButton()->isVisible());
        // The spy is created before the press, so the click that arrives later is counted.
        QSignalSpy retry(control, &ui::UploadControl::retryRequested);
        press(control->retryButton());
        // A pressed button clicks after its short animation, as a mouse click's release does.
        QTRY_COMPARE(retry.count(), 1);
        // While an upload is at 40, remove is hidden and choose is disabled, so the kept file
        // cannot be swapped or dropped mid-upload.
        control->setUploading(40);
        QVERIFY(!control->removeButton()->isVisible());
        QVERIFY(!control->chooseButton()->isEnabled());
        control->setDone();
        // This spy starts after setDone, so earlier steps cannot add to the single fileChanged
        // expected from removal.
        QSignalSpy changed(control, &ui::UploadControl::fileChanged);
        press(control->removeButton());
        QTRY_VERIFY(!control->file());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!control->removeButton()->isVisible());
    }
};

QTEST_MAIN(UploadControlTest)
#include "tst_upload_control.moc"
