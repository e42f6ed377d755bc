/*
 * Tests how the host finds the YiDa YD583 node and writes receipts to it, using a fake sysfs and
 * /dev built under a temporary folder. UsbPrinterRoots points findYidaYd583Node at that tree's sys
 * and dev folders. The search follows the usbmisc class links, reads the USB ids and returns a
 * node path. writeReceiptCopies then writes a prepared stream to whatever path it is given.
 * Failures arrive as CommandError, and most tests check only a message prefix plus some detail
 * after it.
 */
#include "host/command_error.h"
#include "host/receipt_printer/printer_identity.h"
#include "host/receipt_printer/receipt_printer.h"
#include "host/receipt_printer/usb_printer_sysfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using host::CommandError;
using host::UsbPrinterRoots;
using namespace Qt::StringLiterals;

namespace {

// A fake sysfs and /dev laid out as the kernel does for usblp printers:
//   sys/devices/usb1/1-N/{idVendor,idProduct}         the USB device
//   sys/devices/usb1/1-N/1-N:1.0/usbmisc/lpK/device   link back to the interface
//   sys/class/usbmisc/lpK                             link to the class device
//   dev/usb/lpK                                       the node written to
class FakeDeviceTree {
public:
    // QVERIFY in a constructor records the failure and returns early, so a test without a
    // temporary folder is already marked failed.
    FakeDeviceTree() { QVERIFY(root_.isValid()); }

    UsbPrinterRoots roots() const { return {root_.filePath(u"sys"_s), root_.filePath(u"dev"_s)}; }
    QString path(const QString& relative) const { return root_.filePath(relative); }

    // A usblp printer; an empty vendor leaves the id files out.
    void addPrinter(const QString& name, const QString& vendor, const QString& product) {
        // Devices are numbered 1-1, 1-2 and so on in the order added, independent of the lp name,
        // so lp10 can sit on an earlier device than lp2.
        const QString usbDevice = u"sys/devices/usb1/1-%1"_s.arg(++devices_);
        const QString interface = usbDevice + u"/1-%1:1.0"_s.arg(devices_);
        const QString classDevice = interface + u"/usbmisc/"_s + name;
        QVERIFY(QDir(root_.path()).mkpath(classDevice));
        QVERIFY(QDir(root_.path()).mkpath(u"sys/class/usbmisc"_s));
        // An empty vendor writes neither id file, giving a printer whose ids cannot be read.
        if (!vendor.isEmpty()) {
            write(usbDevice + u"/idVendor"_s, vendor.toLatin1() + '\n');
            write(usbDevice + u"/idProduct"_s, product.toLatin1() + '\n');
        }
        // The link sits in usbmisc/<name> inside the interface folder, so three levels up is the
        // USB device folder and the target is the interface again.
        QVERIFY(
            QFile::link(u"../../../1-%1:1.0"_s.arg(devices_), path(classDevice + u"/device"_s)));
        // The class entry links by absolute path to the folder under devices.
        QVERIFY(QFile::link(path(classDevice), path(u"sys/class/usbmisc/"_s + name)));
        addNode(u"dev/usb/"_s + name);
    }

    // An empty regular file is enough to stand for a device node.
    void addNode(const QString& relative) {
        QVERIFY(QDir(root_.path()).mkpath(QFileInfo(relative).path()));
        write(relative, {});
    }

    void write(const QString& relative, const QByteArray& bytes) {
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Checks that every byte was written.
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray read(const QString& relative) const {
        QFile file(path(relative));
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir root_;
    int devices_ = 0;
};

// Runs call and returns the CommandError message, or an empty string if nothing was thrown.
template <typename Call>
QString failureOf(Call call) {
    try {
        call();
    } catch (const CommandError& error) {
        return error.message;
    }
    return {};
}

}  // namespace

class UsbPrinterSysfsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each printer: "name vendor product"; "-" as vendor leaves its ids out.
    void findsFirstMatch_data() {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QString>("expectedNode");
        QTest::newRow("ids in lower case as sysfs writes them")
            << QStringList{u"lp0 09c5 583e"_s} << u"dev/usb/lp0"_s;
        // Ids match regardless of case.
        QTest::newRow("ids in upper case") << QStringList{u"lp0 09C5 583E"_s} << u"dev/usb/lp0"_s;
        QTest::newRow("other printer first")
            << QStringList{u"lp0 04b8 0202"_s, u"lp1 09c5 583e"_s} << u"dev/usb/lp1"_s;
        // lp10 is added first and sorts first as text, yet lp2 wins.
        QTest::newRow("two of the model: lowest number wins, not lexical order")
            << QStringList{u"lp10 09c5 583e"_s, u"lp2 09c5 583e"_s} << u"dev/usb/lp2"_s;
        QTest::newRow("unreadable ids skipped")
            << QStringList{u"lp0 - -"_s, u"lp1 09c5 583e"_s} << u"dev/usb/lp1"_s;
        QTest::newRow("same vendor, other product")
            << QStringList{u"lp0 09c5 583f"_s, u"lp3 09c5 583e"_s} << u"dev/usb/lp3"_s;
    }
    void findsFirstMatch() {
        QFETCH(QStringList, printers);
        QFETCH(QString, expectedNode);
        FakeDeviceTree tree;
        for (const QString& printer : printers) {
            const QStringList parts = printer.split(QLatin1Char(' '));
            // A "-" vendor becomes empty, which leaves the id files out.
            tree.addPrinter(parts[0], parts[1] == u"-"_s ? QString() : parts[1], parts[2]);
        }
        QCOMPARE(host::findYidaYd583Node(tree.roots()), tree.path(expectedNode));
    }

    void ignoresOtherClassDevicesAndBrokenLinks() {
        FakeDeviceTree tree;
        // A class device not named lp, even with matching ids, and an lp0 entry without a device
        // link are both passed over.
        tree.addPrinter(u"hiddev0"_s, u"09c5"_s, u"583e"_s);
        QVERIFY(QDir(tree.path(u"sys/class/usbmisc/lp0"_s)).mkpath(u"."_s));  // no device link
        tree.addPrinter(u"lp1"_s, u"09c5"_s, u"583e"_s);
        QCOMPARE(host::findYidaYd583Node(tree.roots()), tree.path(u"dev/usb/lp1"_s));
    }

    void fallsBackToLegacyNode() {
        FakeDeviceTree tree;
        tree.addPrinter(u"lp0"_s, u"09c5"_s, u"583e"_s);
        // With dev/usb/lp0 gone, the search finds the same printer at dev/lp0.
        QVERIFY(QFile::remove(tree.path(u"dev/usb/lp0"_s)));
        tree.addNode(u"dev/lp0"_s);
        QCOMPARE(host::findYidaYd583Node(tree.roots()), tree.path(u"dev/lp0"_s));
    }

    void reportsMissingPrinter_data() {
        QTest::addColumn<QStringList>("printers");
        // With no printer added, even sys/class/usbmisc is missing, and that still reads as no
        // printer rather than as an enumeration failure.
        QTest::newRow("no usblp device ever bound") << QStringList{};
        QTest::newRow("only other printers") << QStringList{u"lp0 04b8 0202"_s};
    }
    void reportsMissingPrinter() {
        QFETCH(QStringList, printers);
        FakeDeviceTree tree;
        for (const QString& printer : printers) {
            const QStringList parts = printer.split(QLatin1Char(' '));
            tree.addPrinter(parts[0], parts[1], parts[2]);
        }
        QCOMPARE(
            failureOf([&] { host::findYidaYd583Node(tree.roots()); }),
            u"未检测到已连接的 YiDa YD583 硬件（VID_09C5&PID_583E）USB 打印接口，请确认已使用 usbprint.inf 安装驱动"_s);
    }

    void reportsUnreadableDeviceList() {
        FakeDeviceTree tree;
        QVERIFY(QDir(tree.path({})).mkpath(u"sys/class"_s));
        // A file where the class folder should be makes the enumeration itself fail, with a
        // message that carries a reason after the prefix.
        tree.write(u"sys/class/usbmisc"_s, "not a folder");
        const QString message = failureOf([&] { host::findYidaYd583Node(tree.roots()); });
        const QString prefix = u"无法枚举 USB 小票打印机："_s;
        QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
    }

    void writesEveryCopyToTheNode() {
        FakeDeviceTree tree;
        tree.addPrinter(u"lp0"_s, u"09c5"_s, u"583e"_s);
        // Three copies with a cut; the job holds one copy's stream and the count separately.
        const host::ReceiptJob job = host::prepareYidaYd583Receipt(
            u"收款 ￥12.00\r\n"_s, QJsonObject{{u"copies"_s, 3}, {u"cut_paper"_s, true}});
        // The node ends up holding the single-copy stream three times, back to back.
        host::writeReceiptCopies(host::findYidaYd583Node(tree.roots()), job.copyStream, job.copies);
        QCOMPARE(tree.read(u"dev/usb/lp0"_s).toHex(' '), job.copyStream.repeated(3).toHex(' '));
    }

    void reportsDeviceFailures_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("messagePrefix");
        // Opening fails for a missing node and for a folder; writing fails on /dev/full, which
        // Linux answers with no space left for every write.
        QTest::newRow("node missing")
            << u"dev/usb/lp9"_s << u"无法打开 YiDa YD583 USB 打印接口："_s;
        QTest::newRow("node is a folder")
            << u"dev/usb"_s << u"无法打开 YiDa YD583 USB 打印接口："_s;
        QTest::newRow("device refuses the bytes")
            << u"/dev/full"_s << u"YiDa YD583 写入小票失败："_s;
    }
    void reportsDeviceFailures() {
        QFETCH(QString, node);
        QFETCH(QString, messagePrefix);
        FakeDeviceTree tree;
        tree.addNode(u"dev/usb/lp0"_s);
        // Absolute paths are real device files and are used as given; the others lie in the fake
        // tree.
        const QString path = node.startsWith(QLatin1Char('/')) ? node : tree.path(node);
        // Only the /dev/full row depends on the system.
        if (!QFileInfo::exists(path) && node.startsWith(QLatin1Char('/'))) {
            QSKIP("no /dev/full on this system");
        }
        const QString message =
            failureOf([&] { host::writeReceiptCopies(path, QByteArray("\x1B@"), 1); });
        QVERIFY2(message.startsWith(messagePrefix) && message.size() > messagePrefix.size(),
                 qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(UsbPrinterSysfsTest)
#include "tst_usb_printer_sysfs.moc"
