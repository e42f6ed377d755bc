// Start-up of the program against a bare Qt Widgets window, on the same platform, in one run:
// the time from starting the process until the login view has been painted, and the peak
// resident memory at that moment. The bare window is a top-level QWidget of the login size with
// a label in Chinese, so both pay for Qt, its platform plugin and the CJK fonts.
//   bench_startup [runs] [program]
// `program` defaults to xianyue-desktop beside this benchmark's build folder (build/bin). Runs
// alternate between the two so that the machine's other load falls on both alike. Prints the
// medians and their ratio; exits 0 when the ratio is at most 1.1 and the program's peak memory
// at most 45 MiB, else 1. Never run by CTest.
#include "host/startup_probe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr double kMaxRatio = 1.1;
constexpr double kMaxPeakMib = 45.0;

// The comparison window: what any Qt Widgets program showing Chinese text costs.
int runBareWindow(int argc, char* argv[]) {
    QApplication application(argc, argv);
    host::installStartupProbeFromEnvironment();
    QWidget window;
    window.resize(1160, 638);
    window.setWindowTitle(u"弦岳智能管理系统"_s);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(u"弦岳智能管理系统 · 账号登录 · 记住账号和密码"_s));
    window.show();
    return QApplication::exec();
}

struct Sample {
    double milliseconds = 0;
    double peakMib = 0;
};

// Starts one process and waits for its probe line.
std::optional<Sample> measure(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("startup-probe ")) {
            continue;
        }
        const qsizetype at = line.indexOf("peak_kib=");
        if (at < 0) {
            break;
        }
        return Sample{elapsed, line.mid(at + 9).trimmed().toDouble() / 1024.0};
    }
    std::fprintf(stderr, "%s gave no probe line: %s\n", qPrintable(program),
                 process.readAllStandardError().left(2000).constData());
    return std::nullopt;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--bare") == 0) {
        return runBareWindow(argc, argv);
    }
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 11;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                     : QDir(QCoreApplication::applicationDirPath())
                                           .absoluteFilePath(u"../bin/xianyue-desktop"_s);
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no program at %s\n", qPrintable(program));
        return 2;
    }

    // A fresh user: no session, no remembered login, so the login view is what opens.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(u"QT_QPA_PLATFORM"_s) && !environment.contains(u"DISPLAY"_s)) {
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }
    for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        environment.insert(QString::fromLatin1(folder), home.filePath(QString::fromLatin1(folder)));
    }
    QProcessEnvironment programEnvironment = environment;
    programEnvironment.insert(u"XIANYUE_STARTUP_PROBE"_s, u"LoginView"_s);
    QProcessEnvironment bareEnvironment = environment;
    bareEnvironment.insert(u"XIANYUE_STARTUP_PROBE"_s, u"QLabel"_s);

    QList<double> programTimes, bareTimes, programPeaks, barePeaks;
    // One warm-up of each: the first start also reads the program and its libraries from disk.
    for (int run = 0; run <= runs; ++run) {
        const auto ours = measure(program, {}, programEnvironment);
        const auto bare =
            measure(QCoreApplication::applicationFilePath(), {u"--bare"_s}, bareEnvironment);
        if (!ours || !bare) {
            return 2;
        }
        if (run == 0) {
            continue;
        }
        programTimes.append(ours->milliseconds);
        programPeaks.append(ours->peakMib);
        bareTimes.append(bare->milliseconds);
        barePeaks.append(bare->peakMib);
    }

    const double ratio = median(programTimes) / median(bareTimes);
    const double peak = median(programPeaks);
    std::printf("start to first paint, median of %d (platform %s)\n", runs,
                qPrintable(environment.value(u"QT_QPA_PLATFORM"_s, u"default"_s)));
    std::printf("  program, login view  %7.1f ms   peak resident %5.1f MiB\n", median(programTimes),
                peak);
    std::printf("  bare window, CJK     %7.1f ms   peak resident %5.1f MiB\n", median(bareTimes),
                median(barePeaks));
    std::printf("  ratio %.2fx (target at most %.2fx); peak %.1f MiB (target at most %.0f MiB)\n",
                ratio, kMaxRatio, peak, kMaxPeakMib);
    const bool met = ratio <= kMaxRatio && peak <= kMaxPeakMib;
    std::printf(met ? "targets met\n" : "TARGET MISSED\n");
    return met ? 0 : 1;
}
