#include "host/receipt_printer/receipt_device.h"

#ifdef Q_OS_WIN

#include "host/command_error.h"
#include "host/receipt_printer/printer_identity.h"

#include <QString>

#include <qt_windows.h>
#include <setupapi.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace host {

namespace {

// GUID_DEVINTERFACE_USBPRINT: the interface the class driver usbprint.sys exposes.
constexpr GUID kUsbPrintInterface = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

QString lastErrorText() {
    return qt_error_string(int(GetLastError()));
}

class DeviceInfoSet {
public:
    explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
    ~DeviceInfoSet() { SetupDiDestroyDeviceInfoList(set_); }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

class DeviceHandle {
public:
    explicit DeviceHandle(HANDLE handle) : handle_(handle) {}
    ~DeviceHandle() { CloseHandle(handle_); }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// The instance identifier of the interface's device, empty when it cannot be read.
QString instanceIdOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    DWORD size = 0;
    SetupDiGetDeviceInstanceIdW(set, &device, nullptr, 0, &size);
    if (size == 0) {
        return {};
    }
    std::vector<wchar_t> id(size + 1, L'\0');
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id.data(), size, nullptr)) {
        return {};
    }
    return QString::fromWCharArray(id.data());  // up to the first NUL
}

// The device path of the interface when it belongs to a YD583; an interface whose detail or
// identifier cannot be read is skipped without a report.
std::optional<QString> yidaDevicePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData) {
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &required, nullptr);
    if (required == 0) {
        return std::nullopt;
    }
    // DWORD elements keep the detail structure suitably aligned.
    std::vector<DWORD> buffer((required + sizeof(DWORD) - 1) / sizeof(DWORD) + 1);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, required, nullptr,
                                          &device)) {
        return std::nullopt;
    }
    const QString instanceId = instanceIdOf(set, device);
    if (instanceId.isEmpty() || !yida::isYidaHardware(instanceId)) {
        return std::nullopt;
    }
    return QString::fromWCharArray(detail->DevicePath);
}

// The first present USB printing interface, in enumeration order, that belongs to a YD583.
QString findYidaYd583Path() {
    const HDEVINFO rawSet = SetupDiGetClassDevsW(&kUsbPrintInterface, nullptr, nullptr,
                                                 DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (rawSet == INVALID_HANDLE_VALUE) {
        throw CommandError{QStringLiteral("无法枚举 USB 小票打印机：%1").arg(lastErrorText())};
    }
    const DeviceInfoSet set(rawSet);
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        if (!SetupDiEnumDeviceInterfaces(set.get(), nullptr, &kUsbPrintInterface, index,
                                         &interfaceData)) {
            break;  // normally: no interface left
        }
        if (std::optional<QString> path = yidaDevicePath(set.get(), interfaceData)) {
            return *path;
        }
    }
    throw CommandError{yida::printerNotFoundMessage()};
}

void writeAll(HANDLE device, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype remaining = bytes.size();
    while (remaining > 0) {
        const DWORD chunk = DWORD(std::min<qsizetype>(remaining, MAXDWORD));
        DWORD written = 0;
        if (!WriteFile(device, next, chunk, &written, nullptr)) {
            throw CommandError{QStringLiteral("YiDa YD583 写入小票失败：%1").arg(lastErrorText())};
        }
        if (written == 0) {
            throw CommandError{QStringLiteral("YiDa YD583 未写入任何小票数据")};
        }
        next += written;
        remaining -= qsizetype(written);
    }
}

}  // namespace

void sendToYidaYd583(const QByteArray& copyStream, int copies) {
    const QString path = findYidaYd583Path();
    // No sharing: a second writer at the same time is refused here instead of interleaving.
    const HANDLE rawHandle = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_WRITE, 0,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (rawHandle == INVALID_HANDLE_VALUE) {
        throw CommandError{
            QStringLiteral("无法打开 YiDa YD583 USB 打印接口：%1").arg(lastErrorText())};
    }
    const DeviceHandle device(rawHandle);
    for (int copy = 0; copy < copies; ++copy) {
        writeAll(device.get(), copyStream);
    }
}

}  // namespace host

#endif  // Q_OS_WIN
