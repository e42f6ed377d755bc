/*
 * Finds and drives a YD583 on Linux. It lists the lpN entries of the usbmisc class folder under a
 * sysfs root and follows each entry's device link to its USB device's idVendor and idProduct. The
 * first match maps to a node under the dev root, which writeReceiptCopies opens and writes once
 * per copy. Enumeration, open and write failures throw CommandError; unreadable entries are
 * skipped.
 */
#include "host/receipt_printer/usb_printer_sysfs.h"

#include "host/command_error.h"
#include "host/receipt_printer/printer_identity.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

namespace fs = std::filesystem;

fs::path toPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const fs::path& path) {
    return QFile::decodeName(path.native().c_str());
}

[[noreturn]] void failEnumeration(const std::error_code& error) {
    throw CommandError{
        QStringLiteral("无法枚举 USB 小票打印机：%1").arg(QString::fromLocal8Bit(error.message()))};
}

// "lp3" -> 3; any other class entry (hiddev0, ...) is no usblp printer.
std::optional<int> usblpNumber(const std::string& name) {
    // Requires at least one character after "lp", so "lp" alone is rejected.
    if (name.size() < 3 || !name.starts_with("lp")) {
        return std::nullopt;
    }
    int number = 0;
    const char* end = name.data() + name.size();
    // from_chars must consume the whole rest: "lp3x" stops before 'x' and is rejected.
    const auto [last, error] = std::from_chars(name.data() + 2, end, number);
    if (error != std::errc() || last != end) {
        return std::nullopt;
    }
    return number;
}

struct UsblpEntry {
    int number;
    fs::path classEntry;
    std::string name;
};

// Every usblp printer the class folder lists, in number order so the first match is stable.
std::vector<UsblpEntry> listUsblpEntries(const fs::path& classDir) {
    std::vector<UsblpEntry> entries;
    std::error_code error;
    // A missing folder with no error just means no printer, which the caller reports as not found;
    // a failing existence check throws.
    if (!fs::exists(classDir, error)) {
        if (error) {
            failEnumeration(error);
        }
        return entries;  // no usblp device has ever been bound
    }
    fs::directory_iterator it(classDir, error);
    // The error-code overloads keep iteration from throwing filesystem_error; any error stops the
    // loop and is rethrown as CommandError below.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (const auto number = usblpNumber(name)) {
            entries.push_back({*number, it->path(), std::move(name)});
        }
    }
    if (error) {
        failEnumeration(error);
    }
    // Directory order is unspecified, so sorting by number puts lp2 before lp10 when both match.
    std::ranges::sort(entries, {}, &UsblpEntry::number);
    return entries;
}

QString readAttribute(const fs::path& file) {
    QFile attribute(fromPath(file));
    if (!attribute.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Reads at most 64 bytes and trims the trailing newline of sysfs attributes; an unopenable
    // file yields empty, which the caller treats as no match.
    return QString::fromLatin1(attribute.read(64)).trimmed();
}

// The entry's "device" link leads to the USB interface; its parent is the USB device, whose ids
// form the same hardware id Windows reports. An entry that cannot be read is skipped.
bool isYidaYd583(const fs::path& classEntry) {
    std::error_code error;
    const fs::path interface = fs::canonical(classEntry / "device", error);
    if (error) {
        return false;
    }
    const fs::path usbDevice = interface.parent_path();
    const QString vendor = readAttribute(usbDevice / "idVendor");
    const QString product = readAttribute(usbDevice / "idProduct");
    if (vendor.isEmpty() || product.isEmpty()) {
        return false;
    }
    // Builds, for example, "VID_09c5&PID_583e", which isYidaHardware upper-cases before matching.
    return yida::isYidaHardware(QStringLiteral("VID_%1&PID_%2").arg(vendor, product));
}

QString deviceNodeFor(const QString& devRoot, const std::string& name) {
    const QString node = QFile::decodeName(QByteArray::fromStdString(name));
    const QString usbNode = devRoot + QStringLiteral("/usb/") + node;
    // Prefers dev/usb/lpN and falls back to dev/lpN without checking that the fallback exists;
    // opening it then reports the error.
    return QFile::exists(usbNode) ? usbNode : devRoot + QLatin1Char('/') + node;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        // A short write only advances the cursor, and the loop continues until every byte is sent.
        const ssize_t written = ::write(fd, next, size_t(remaining));
        if (written < 0) {
            // Interrupted by a signal before writing anything, so the same bytes are retried.
            if (errno == EINTR) {
                continue;
            }
            throw CommandError{
                QStringLiteral("YiDa YD583 写入小票失败：%1").arg(qt_error_string(errno))};
        }
        // A zero return would otherwise loop forever, so it is treated as a failure.
        if (written == 0) {
            throw CommandError{QStringLiteral("YiDa YD583 未写入任何小票数据")};
        }
        next += written;
        remaining -= written;
    }
}

}  // namespace

QString findYidaYd583Node(const UsbPrinterRoots& roots) {
    const fs::path classDir = toPath(roots.sysfs) / "class" / "usbmisc";
    for (const UsblpEntry& entry : listUsblpEntries(classDir)) {
        if (isYidaYd583(entry.classEntry)) {
            return deviceNodeFor(roots.dev, entry.name);
        }
    }
    throw CommandError{yida::printerNotFoundMessage()};
}

void writeReceiptCopies(const QString& devicePath, const QByteArray& copyStream, int copies) {
    const QByteArray path = QFile::encodeName(devicePath);
    int fd = -1;
    do {
        // Existing node only, never created; usblp itself refuses a second opener.
        fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw CommandError{
            QStringLiteral("无法打开 YiDa YD583 USB 打印接口：%1").arg(qt_error_string(errno))};
    }
    const FileDescriptor device(fd);
    // Copies are written back to back; a failure in a later copy leaves the earlier copies printed
    // and throws.
    for (int copy = 0; copy < copies; ++copy) {
        writeAll(device.get(), copyStream);
    }
}

}  // namespace host
