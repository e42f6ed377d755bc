// Verifying an update package: our prehashed verification against `minisign -V` on the same
// 200 MiB file in the same run, alternating so the machine's other load falls on both alike.
// Also the peak memory our verification adds, for that file and for a 2 MiB one: it must not
// grow with the package.
//   bench_update_verify [runs] [MiB]
// Prints the medians, their ratio and the memory figures; exits 0 when the ratio is at most 1.2
// and the peak growth for the large file exceeds the small one's by at most 4 MiB, else 1.
// Never run by CTest.
#include "host/updater/minisign.h"
#include "tools/signing/release_signer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double kMaxRatio = 1.2;
constexpr double kMaxExtraPeakMib = 4.0;

bool writePackage(const QString& path, qint64 mib) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < mib; ++i) {
        for (int j = 0; j < block.size(); j += 4096) {
            block[j] = char(i + j);
        }
        if (file.write(block) != block.size()) {
            return false;
        }
    }
    return true;
}

// Peak resident memory of this process (kB), after resetting the mark.
long readPeakKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Signed {
    QString package;
    QString signaturePath;
    host::updater::MinisignSignature signature;
};

std::optional<Signed> signedPackage(const QTemporaryDir& dir, const xianyue::tools::SigningKey& key,
                                    const QString& name, qint64 mib) {
    Signed result;
    result.package = dir.filePath(name);
    if (!writePackage(result.package, mib)) {
        return std::nullopt;
    }
    QString error;
    const auto signature = xianyue::tools::signFile(result.package, key, "bench", false, &error);
    if (!signature) {
        return std::nullopt;
    }
    result.signature = *signature;
    result.signaturePath = result.package + u".minisig"_s;
    QFile file(result.signaturePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(signature->toFileText("bench")) < 0) {
        return std::nullopt;
    }
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const qint64 mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    QTemporaryDir dir;
    const auto key = xianyue::tools::SigningKey::generate();
    const QString publicKey = dir.filePath(u"release.pub"_s);
    {
        QFile file(publicKey);
        if (!file.open(QIODevice::WriteOnly) || file.write(key.publicKey.toFileText()) < 0) {
            std::fprintf(stderr, "cannot write the public key\n");
            return 1;
        }
    }
    const auto large = signedPackage(dir, key, u"large.bin"_s, mib);
    const auto small = signedPackage(dir, key, u"small.bin"_s, 2);
    if (!large || !small) {
        std::fprintf(stderr, "cannot prepare the packages\n");
        return 1;
    }

    auto ours = [&](const Signed& target) {
        const QString error =
            host::updater::verifyFileSignature(target.package, target.signature, key.publicKey);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "ours refused: %s\n", qPrintable(error));
            std::exit(1);
        }
    };
    auto reference = [&](const Signed& target) {
        QProcess process;
        process.start(u"minisign"_s, {u"-V"_s, u"-q"_s, u"-p"_s, publicKey, u"-m"_s, target.package,
                                      u"-x"_s, target.signaturePath});
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            std::fprintf(stderr, "minisign refused or is missing (scripts/setup.sh installs it)\n");
            std::exit(1);
        }
    };

    // Warm the page cache for both.
    ours(*large);
    reference(*large);
    std::vector<double> oursMs;
    std::vector<double> referenceMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        ours(*large);
        oursMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        reference(*large);
        referenceMs.push_back(timer.nsecsElapsed() / 1e6);
    }

    resetPeak();
    const long baseSmall = readPeakKib();
    ours(*small);
    const long peakSmall = readPeakKib() - baseSmall;
    resetPeak();
    const long baseLarge = readPeakKib();
    ours(*large);
    const long peakLarge = readPeakKib() - baseLarge;

    const double ratio = median(oursMs) / median(referenceMs);
    const double extraMib = (peakLarge - peakSmall) / 1024.0;
    std::printf("package            %lld MiB, %d runs\n", static_cast<long long>(mib), runs);
    std::printf("ours (median)      %.1f ms\n", median(oursMs));
    std::printf("minisign -V        %.1f ms\n", median(referenceMs));
    std::printf("ratio              %.3f (target <= %.1f)\n", ratio, kMaxRatio);
    std::printf(
        "peak growth        %.2f MiB for 2 MiB, %.2f MiB for %lld MiB (target: <= %.0f MiB more)\n",
        peakSmall / 1024.0, peakLarge / 1024.0, static_cast<long long>(mib), kMaxExtraPeakMib);
    return ratio <= kMaxRatio && extraMib <= kMaxExtraPeakMib ? 0 : 1;
}
