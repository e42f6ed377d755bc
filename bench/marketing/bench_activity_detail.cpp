// The detail of the marketing event with 20,000 checked-in invitations (the local service's
// scale option): the median time from opening the detail (every check-in read and grouped) to
// its painted first tab, and the median time to build the invitation CSV of all 20,000.
//   bench_activity_detail [data folder] [runs]
// Exits 1 when the detail misses 1.5 s or the CSV misses 200 ms. Meant for a Release build.

#include "client/core/session/session_store.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/marketing/activity_records.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/activity_detail_panel.h"
#include "client/modules/export/csv_builder.h"
#include "client/ui/data_table.h"
#include "client/ui/style.h"
#include "service/local_service.h"
#include "service/marketing/activity_seed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace xianyue;

namespace {

constexpr double kDetailTargetMs = 1500.0;
constexpr double kCsvTargetMs = 200.0;

// Sorts a copy and takes the element at size/2, which is the upper middle for an even count:
// sorted [10, 20, 30, 40] gives index 2, so 30. Both timing lists hold `runs` entries, at least 3,
// so the index is always valid.
double median(QList<double> timings) {
    std::sort(timings.begin(), timings.end());
    return timings.at(timings.size() / 2);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::applyAppStyle(application);
    const QString dataFolder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QDir::current().filePath(u"bench-activity-data"_s);
    // A non-numeric or too small second argument reads as 0 through toInt and is raised to 3.
    const int runs = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 7;
    service::LocalService service({.dataDir = dataFolder, .seedScale = 2});
    // Set-up failures exit 2, so they can be told apart from a missed target, which exits 1.
    if (!service.start(0)) {
        std::fprintf(stderr, "the local service did not start in %s\n", qPrintable(dataFolder));
        return 2;
    }
    QTemporaryDir storageFolder;
    core::LocalStorage storage(storageFolder.filePath(u"storage.json"_s));
    core::WindowContext context(
        u"main"_s, core::ApiConfig::fromSettings(service.apiBase(), QString()), nullptr, &storage);
    QString eventId;
    try {
        // QCoro::waitFor blocks here while an event loop runs, and rethrows the task's exception.
        // The catch below turns any login or list failure into exit 2.
        QCoro::waitFor(context.store<core::SessionStore>().login(u"admin"_s, u"Xianyue@2026"_s));
        const QList<QJsonObject> events =
            QCoro::waitFor(context.store<marketing::MarketingStore>().loadActivities());
        // There is no break, so eventId ends as the last listed event whose expected attendees
        // reach kLargeEventInvitations. If none does, the check below exits 2.
        for (const QJsonObject& event : events)
            if (event.value(u"expected_attendees"_s).toDouble() >= service::kLargeEventInvitations)
                eventId = event.value(u"id"_s).toString();
    } catch (...) {
        std::fprintf(stderr, "login or the event list failed\n");
        return 2;
    }
    if (eventId.isEmpty()) {
        std::fprintf(stderr, "no event with %d invitations\n", service::kLargeEventInvitations);
        return 2;
    }

    QList<double> detail;
    QList<marketing::activity::Invitation> checkedIn;
    // Runs one extra pass. Pass 0 is a warm-up and is not recorded, so `detail` ends with exactly
    // `runs` timings.
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The panel is built inside the timed span, so its construction counts. It is destroyed at
        // the end of each pass, so every pass opens the detail afresh.
        marketing::MarketingActivityDetailPanel panel(context, eventId, u"年度客户大会"_s,
                                                      QString());
        panel.resize(1100, 760);
        panel.show();
        QSignalSpy shown(&panel, &marketing::MarketingActivityDetailPanel::invitationsShown);
        QSignalSpy loaded(&panel, &marketing::MarketingActivityDetailPanel::loaded);
        // Both signals must arrive: loaded within 60 s, then invitationsShown within 30 s. A spy
        // that has already recorded its signal is not waited on.
        if ((loaded.isEmpty() && !loaded.wait(60000)) || (shown.isEmpty() && !shown.wait(30000))) {
            std::fprintf(stderr, "the detail did not load\n");
            return 2;
        }
        // A synchronous repaint makes the measured time include painting the invitation table, not
        // just loading it.
        panel.invitationTable()->viewport()->repaint();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        // The check-ins from the last pass are kept as the input of the CSV loop below.
        checkedIn = panel.checkedIn();
        if (run > 0)
            detail.append(elapsed);
    }
    QList<double> csv;
    qsizetype bytes = 0;
    // This loop has no warm-up pass. Each timing covers converting the export rows into CsvRows as
    // well as buildSharedCsv itself.
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QList<modules::CsvRow> rows;
        for (const QList<QString>& line : marketing::activity::invitationExportRows(checkedIn)) {
            modules::CsvRow row;
            for (const QString& cell : line)
                row.append(cell);
            rows.append(row);
        }
        bytes = modules::buildSharedCsv(rows).content.size();
        csv.append(timer.nsecsElapsed() / 1e6);
    }
    std::printf("checked-in invitations: %lld, csv bytes: %lld\n",
                static_cast<long long>(checkedIn.size()), static_cast<long long>(bytes));
    std::printf("detail opened to painted first tab: median %.1f ms, target < %.0f ms\n",
                median(detail), kDetailTargetMs);
    std::printf("invitation csv: median %.1f ms, target < %.0f ms\n", median(csv), kCsvTargetMs);
    // Exits 0 only when both medians are strictly below their targets.
    return median(detail) < kDetailTargetMs && median(csv) < kCsvTargetMs ? 0 : 1;
}
