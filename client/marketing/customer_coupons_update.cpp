/*
 * Carries reloaded customer coupon records from a window to the main window. The publisher wraps
 * the records as {records: [...]} and emits them on the topic's window event, addressed to the
 * main window. The relay registered here checks the same shape with isCustomerCouponsUpdate and
 * then saves each record into the main window's MarketingStore.
 */
#include "client/marketing/customer_coupons_update.h"

#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/window/window_context.h"
#include "client/marketing/marketing_store.h"
#include "host/app_config.h"
#include "host/event_hub.h"

#include <QJsonArray>
#include <QPointer>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;

bool isCustomerCouponsUpdate(const QJsonObject& payload) {
    const QJsonValue records = payload.value(u"records");
    if (!records.isArray())
        return false;
    // A single record that is not an object or lacks a text id rejects the whole payload, so
    // nothing is saved.
    for (const QJsonValue& record : records.toArray()) {
        const QJsonValue id = record.toObject().value(u"id");
        if (!record.isObject() || !id.isString() || id.toString().trimmed().isEmpty())
            return false;
    }
    return true;
}

void publishCustomerCouponsUpdate(core::WindowContext& context, const QList<QJsonObject>& records) {
    host::EventHub* events = context.events();
    // Without an event hub, or with no records, nothing is sent.
    if (!events || records.isEmpty())
        return;
    QJsonArray list;
    for (const QJsonObject& record : records)
        list.append(record);
    events->emitTo(host::kMainWindowLabel, core::windowEventName(kCustomerCouponsUpdateTopic),
                   QJsonObject{{u"records"_s, list}}, context.label());
}

QCoro::Task<QJsonObject> receiveCustomerCouponsUpdate(core::RelayCall call) {
    // The context is held through a QPointer, so a destroyed window yields an empty answer and
    // nothing is touched.
    const QPointer<core::WindowContext> context = call.context;
    if (!context || !isCustomerCouponsUpdate(call.payload))
        co_return QJsonObject();
    MarketingStore& store = context->store<MarketingStore>();
    for (const QJsonValue& record : call.payload.value(u"records").toArray())
        store.saveCustomerCoupon(record.toObject());
    co_return QJsonObject();
}

void registerCustomerCouponsUpdateRelay() {
    core::RelayRoute route;
    route.requestTopic = kCustomerCouponsUpdateTopic.toString();
    route.acceptsRequest = isCustomerCouponsUpdate;
    route.handler = &receiveCustomerCouponsUpdate;
    core::registerShellRelay(std::move(route));
}

}  // namespace xianyue::marketing
