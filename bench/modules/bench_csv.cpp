// Measures the shared CSV builder on a large order export:
//
//   bench_modules_csv [rows]        (default 100,000 rows; build with CMAKE_BUILD_TYPE=Release)
//
// The builder writes 100,000 rows x 10 columns of order data (ids, Chinese names, phone numbers,
// dates, amounts, remarks; some cells need quotes or the formula guard) into UTF-8 bytes with the
// byte-order mark. In the same run Python's csv module writes the same rows (handed over as a
// JSON file) into an in-memory text and encodes it the same way. Each side's own writing is timed,
// best of several rounds; building the rows and reading the JSON are outside the clock.
// Target: the builder is at least 3 times as fast as Python's csv module. Exit 1 when missed.
#include "client/modules/export/csv_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>

using namespace xianyue::modules;

namespace {

// The same round count drives the builder loop and, through the script's second argument, the
// Python loop. Both sides report their fastest round.
constexpr int kRounds = 5;
// The ratio is Python's seconds over the builder's, so higher means the builder is faster.
constexpr double kTargetRatio = 3.0;

// A single static stream on stdout. main flushes it before starting Python, so the builder's line
// appears before the slower Python step.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Deterministic order rows; the first row is the header.
QList<CsvRow> orderRows(int count) {
    // Row i takes each column from these lists by i modulo the list length. Some tours hold a
    // comma or quotes and some remarks hold a formula, a leading minus, a newline or nothing, so
    // the quoting and formula-guard paths run regularly.
    const QStringList surnames = {QStringLiteral("张"), QStringLiteral("王"),
                                  QStringLiteral("李"), QStringLiteral("赵"),
                                  QStringLiteral("陈"), QStringLiteral("欧阳")};
    const QStringList givenNames = {QStringLiteral("伟"),   QStringLiteral("芳"),
                                    QStringLiteral("秀英"), QStringLiteral("建国"),
                                    QStringLiteral("晓明"), QStringLiteral("静")};
    const QStringList tours = {
        QStringLiteral("云南昆明大理丽江6日游"), QStringLiteral("三亚亲子5日游, 含接送"),
        QStringLiteral("桂林山水\"经典\"4日游"), QStringLiteral("北京故宫长城纯玩5日游"),
        QStringLiteral("新疆伊犁环线8日游")};
    const QStringList statuses = {QStringLiteral("待确认"), QStringLiteral("已确认"),
                                  QStringLiteral("已出行"), QStringLiteral("已完成"),
                                  QStringLiteral("已取消")};
    const QStringList remarks = {QString(),
                                 QStringLiteral("老客户介绍，需靠窗座位"),
                                 QStringLiteral("=HYPERLINK(\"http://example.invalid\")"),
                                 QStringLiteral("-5 人调整为 3 人"),
                                 QStringLiteral("第一行\n第二行"),
                                 QStringLiteral("素食")};

    QList<CsvRow> rows;
    rows.reserve(count + 1);
    rows.append({QStringLiteral("订单编号"), QStringLiteral("客户姓名"), QStringLiteral("联系电话"),
                 QStringLiteral("线路名称"), QStringLiteral("出发日期"), QStringLiteral("人数"),
                 QStringLiteral("订单金额"), QStringLiteral("已收金额"), QStringLiteral("订单状态"),
                 QStringLiteral("备注")});
    for (int i = 0; i < count; ++i) {
        // For i = 5 the amount is 1980 + 5 × 123.5 = 2597.5, and because 5 % 3 ≠ 0 the received
        // value is −(5 × 10.25) = −51.25. For i = 0 the received value equals the amount, 1980.
        const double amount = 1980 + (i % 97) * 123.5;
        const double received = i % 3 == 0 ? amount : -(i % 50) * 10.25;
        // The id is zero-padded to 8 digits, so i = 42 gives XY202600000042. The phone is 138
        // followed by i × 7919 mod 10^8 padded to 8 digits, so i = 1 gives 13800007919. The date
        // uses month 1 + i % 12 and day 1 + i % 28, so i = 13 gives 2026-02-14. The given name
        // steps every 7 rows while the surname steps every row, which varies the pairs.
        rows.append({QStringLiteral("XY2026%1").arg(i, 8, 10, QLatin1Char('0')),
                     surnames[i % surnames.size()] + givenNames[(i / 7) % givenNames.size()],
                     QStringLiteral("138%1").arg(i * 7919 % 100000000, 8, 10, QLatin1Char('0')),
                     tours[i % tours.size()],
                     QStringLiteral("2026-%1-%2")
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                     1 + i % 6, amount, received, statuses[i % statuses.size()],
                     remarks[i % remarks.size()]});
    }
    return rows;
}

struct Measure {
    double seconds = 0;
    qint64 bytes = 0;
};

Measure measureBuilder(const QList<CsvRow>& rows) {
    // Starts at 1e9 seconds so that the first round always replaces it.
    Measure best{1e9, 0};
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // Only buildSharedCsv is inside the clock; the rows are built before this loop.
        const CsvFile file = buildSharedCsv(rows);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (seconds < best.seconds) {
            best = {seconds, file.content.size()};
        }
    }
    return best;
}

// The script reads the JSON outside its clock. Each round writes the byte-order mark and the rows
// with CRLF endings into memory, then encodes them as UTF-8. It prints the best time and that
// round's byte count, in the form matched by the regex in measurePython.
const char* const kPythonWriter = R"(import csv, io, json, sys, time
with open(sys.argv[1], encoding="utf-8") as source:
    rows = json.load(source)
best = None
size = 0
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    text = io.StringIO()
    text.write("\ufeff")
    csv.writer(text, lineterminator="\r\n").writerows(rows)
    data = text.getvalue().encode("utf-8")
    elapsed = time.perf_counter() - start
    if best is None or elapsed < best:
        best, size = elapsed, len(data)
print(f"seconds={best:.6f} bytes={size}")
)";

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each cell is passed on as a QJsonValue, so numbers reach Python as JSON numbers and text as
// strings.
std::optional<Measure> measurePython(const QList<CsvRow>& rows, QString* problem) {
    // The temporary folder and both input files are removed when this function returns, which is
    // after Python has finished.
    QTemporaryDir folder;
    QJsonArray table;
    for (const CsvRow& row : rows) {
        QJsonArray cells;
        for (const QJsonValue& cell : row) {
            cells.append(cell);
        }
        table.append(cells);
    }
    const QString rowsPath = folder.filePath(QStringLiteral("rows.json"));
    const QString scriptPath = folder.filePath(QStringLiteral("write_rows.py"));
    if (!folder.isValid() ||
        !writeFile(rowsPath, QJsonDocument(table).toJson(QJsonDocument::Compact)) ||
        !writeFile(scriptPath, QByteArray(kPythonWriter))) {
        *problem = QStringLiteral("cannot write the Python input files");
        return std::nullopt;
    }
    QProcess python;
    python.start(QStringLiteral("python3"), {scriptPath, rowsPath, QString::number(kRounds)});
    // Waits up to 300,000 ms, that is 5 minutes. A timeout or a non-zero exit reports Python's
    // stderr together with QProcess's error string.
    if (!python.waitForFinished(300000) || python.exitCode() != 0) {
        *problem = QStringLiteral("python3 failed: ") +
                   QString::fromLocal8Bit(python.readAllStandardError()).trimmed() +
                   python.errorString();
        return std::nullopt;
    }
    const QString answer = QString::fromUtf8(python.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("seconds=([0-9.]+) bytes=([0-9]+)")).match(answer);
    if (!match.hasMatch()) {
        *problem = QStringLiteral("unexpected answer from python3: ") + answer;
        return std::nullopt;
    }
    return Measure{match.captured(1).toDouble(), match.captured(2).toLongLong()};
}

// Bytes divided by 1e6, then by seconds: for example, 20,000,000 bytes in 0.1 s gives 200 MB/s.
double megabytesPerSecond(const Measure& measure) {
    return measure.bytes / 1e6 / measure.seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric or non-positive argument is raised to 1 row.
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const QList<CsvRow> rows = orderRows(count);

    out() << "CSV export of " << count << " order rows x 10 columns (best of " << kRounds
          << " rounds)\n";
    const Measure ours = measureBuilder(rows);
    out() << QStringLiteral("  shared CSV builder : %1 ms, %2 MB, %3 MB/s\n")
                 .arg(ours.seconds * 1000, 0, 'f', 1)
                 .arg(ours.bytes / 1e6, 0, 'f', 2)
                 .arg(megabytesPerSecond(ours), 0, 'f', 1);
    out().flush();

    QString problem;
    const std::optional<Measure> python = measurePython(rows, &problem);
    if (!python) {
        out() << "  Python csv module  : not measured (" << problem << ")\nFAIL\n";
        return 1;
    }
    out() << QStringLiteral("  Python csv module  : %1 ms, %2 MB, %3 MB/s\n")
                 .arg(python->seconds * 1000, 0, 'f', 1)
                 .arg(python->bytes / 1e6, 0, 'f', 2)
                 .arg(megabytesPerSecond(*python), 0, 'f', 1);

    // For example, Python at 0.9 s against the builder at 0.25 s gives 3.6, which meets the ratio
    // of 3.
    const double ratio = python->seconds / ours.seconds;
    const bool met = ratio >= kTargetRatio;
    out() << QStringLiteral("  speed ratio        : %1x (target >= %2x)\n%3\n")
                 .arg(ratio, 0, 'f', 2)
                 .arg(kTargetRatio, 0, 'f', 1)
                 .arg(met ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    return met ? 0 : 1;
}
