#include "host/startup_probe.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace host {

namespace {

// Watches paints; reports after the first paint of the named class has reached the screen.
class StartupProbe : public QObject {
public:
    explicit StartupProbe(QByteArray className) : className_(std::move(className)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!reported_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            isProbedClass(watched->metaObject()->className())) {
            reported_ = true;
            // Queued: the rest of the window paints and is flushed before the report.
            QTimer::singleShot(0, this, &StartupProbe::report);
        }
        return false;
    }

private:
    // The class name with or without its namespace.
    bool isProbedClass(const QByteArray& name) const {
        return name == className_ || name.endsWith("::" + className_);
    }

    void report() {
        std::printf("startup-probe ms=%.1f peak_kib=%lld\n", millisecondsSinceProcessStart(),
                    peakResidentKib());
        std::fflush(stdout);
        // Tearing the program down is not part of starting it.
        std::_Exit(0);
    }

    QByteArray className_;
    bool reported_ = false;
};

}  // namespace

void installStartupProbeFromEnvironment() {
    const QByteArray className = qgetenv("XIANYUE_STARTUP_PROBE");
    if (className.isEmpty() || !qApp) {
        return;
    }
    qApp->installEventFilter(new StartupProbe(className));
}

long long peakResidentKib() {
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').first().toLongLong();
            }
        }
    }
#endif
    return -1;
}

double millisecondsSinceProcessStart() {
#ifdef Q_OS_LINUX
    // Field 22 of /proc/self/stat: the start time in clock ticks after boot.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) {
        return -1;
    }
    const double startTicks = fields.at(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
#else
    return -1;
#endif
}

}  // namespace host
