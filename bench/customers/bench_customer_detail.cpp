// The customer detail with a long history: a customer with 500 orders, 500 follow-ups and 300
// benefit records, from creating the detail until its first tab is painted; and the merge of
// 10,000 list items with 10,000 profile items. Medians; exits 1 above 400 ms and 20 ms.
//   bench_customer_detail [runs]
// Meant for a Release build.

#include "client/core/api/api_config.h"
#include "client/core/storage/local_storage.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_associations.h"
#include "client/customers/customer_detail_input.h"
#include "client/customers/detail/customer_detail_dialog.h"
#include "client/marketing/marketing_store.h"
#include "client/ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace xianyue;
using namespace xianyue::customers;

namespace {

// Sorts a copy and takes index size / 2, which is the upper middle value for an even count.
// Callers always pass at least three values, because runs is clamped to 3 or more.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Builds 500 orders and 500 follow-ups, plus 300 benefit records. Every third record is a gift and
// the rest are coupons.
CustomerAssociations history() {
    CustomerAssociations data;
    data.customerId = u"c-bench"_s;
    for (int i = 0; i < 500; ++i) {
        data.orders.append(
            QJsonObject{{u"order_id"_s, u"o%1"_s.arg(i)},
                        {u"order_no"_s, u"XY2026%1"_s.arg(i, 6, 10, QLatin1Char('0'))},
                        {u"route_name"_s, u"云南大理丽江六日游"_s},
                        {u"departure_date"_s, u"2026-08-01"_s},
                        {u"total_amount"_s, 6800 + i},
                        {u"created_at"_s, u"2026-07-01 10:00:00"_s},
                        {u"status"_s, u"paid"_s}});
        data.followUps.append(QJsonObject{
            {u"follow_up_id"_s, u"f%1"_s.arg(i)},
            {u"user_name"_s, u"销售"_s},
            {u"content"_s, u"电话回访第 %1 次"_s.arg(i)},
            {u"created_at"_s, u"2026-06-%1 09:00:00"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0'))}});
    }
    for (int i = 0; i < 300; ++i) {
        QJsonObject record{{u"record_id"_s, u"b%1"_s.arg(i)},
                           {u"record_type"_s, i % 3 == 0 ? u"gift"_s : u"coupon"_s},
                           {u"item_name"_s, u"权益 %1"_s.arg(i)},
                           {u"customer_id"_s, data.customerId},
                           {u"quantity"_s, 1},
                           {u"created_at"_s, u"2026-05-01 10:00:00"_s}};
        (i % 2 ? data.couponUsageRecords : data.couponIssueRecords).append(record);
    }
    data.profile = {{u"status"_s, u"active"_s}};
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::applyAppStyle(app);
    // A missing or non-numeric argument gives 9 or 3 runs respectively, because atoi returns 0 and
    // the clamp raises it to 3.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 9;
    QTemporaryDir dir;
    core::LocalStorage storage(dir.filePath(u"storage.json"_s));
    // A detail window's context: the associations arrive with the payload, as after the relay.
    core::WindowContext context(u"dialog-customer-detail-bench"_s,
                                core::ApiConfig::fromSettings(u"http://127.0.0.1:9/api"_s, {}),
                                nullptr, &storage, nullptr);
    CustomerDetailInput input;
    input.customer = normalizeCustomer({{u"customer_id"_s, u"c-bench"_s},
                                        {u"customer_name"_s, u"性能客户"_s},
                                        {u"phone"_s, u"13800000000"_s},
                                        {u"total_spent"_s, 3'400'000}});
    input.associations = history();

    QList<double> openTimes;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A fresh dialog each run, so no widget state carries over from one timing to the next.
        auto* dialog = new CustomerDetailDialog(context, input);
        dialog->resize(1180, 880);
        dialog->show();
        // Delivers the show and layout events before the grab.
        QApplication::processEvents();
        // grab() renders the widget synchronously, so painting finishes before the timer is read.
        dialog->grab();  // painted
        openTimes.append(timer.nsecsElapsed() / 1e6);
        delete dialog;
        // Lets deferred deletions triggered by the destroyed dialog finish before the next run's
        // timer starts.
        QApplication::processEvents();
    }

    const CustomerAssociations data = history();
    QJsonArray listItems;
    QJsonArray profileItems;
    // List ids run from o0 to o9999 and profile ids from o5000 to o14999, so exactly 5000
    // identities appear in both arrays.
    for (int i = 0; i < 10'000; ++i) {
        listItems.append(QJsonObject{{u"order_id"_s, u"o%1"_s.arg(i)}, {u"status"_s, u"paid"_s}});
        profileItems.append(
            QJsonObject{{u"order_id"_s, u"o%1"_s.arg(i + 5'000)}, {u"amount"_s, i}});
    }
    QList<double> mergeTimes;
    qsizetype merged = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The sizes are summed over all runs and divided by runs when printed, which gives the
        // size of one merge.
        merged += mergeByIdentity(listItems, profileItems, AssociationKind::Order).size();
        mergeTimes.append(timer.nsecsElapsed() / 1e6);
    }
    Q_UNUSED(data);

    const double open = median(openTimes);
    const double merge = median(mergeTimes);
    std::printf("detail open to painted first tab: median %.1f ms (limit 400)\n", open);
    std::printf("merge 10,000 + 10,000 items: median %.2f ms (limit 20), %lld items\n", merge,
                static_cast<long long>(merged / runs));
    // Exits 1 if either median exceeds its limit. A median exactly equal to the limit still
    // passes.
    return open <= 400 && merge <= 20 ? 0 : 1;
}
