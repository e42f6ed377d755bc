// The readers of the service's records (orders, customers, products, departures, finance
// records): any JSON object becomes a record without a crash, and amounts stay finite.

#include "client/customers/customer_record.h"
#include "client/finance/finance_rows.h"
#include "client/orders/order_record.h"
#include "client/tours/departure_record.h"
#include "client/tours/product_record.h"
#include "fuzz/fuzz_support.h"

#include <QJsonArray>

#include <cmath>

using namespace xianyue;

// Feeds one fuzzed JSON object to every record reader in turn, so the same members act as an
// order, a customer, a product, a departure and a finance record, each reader meeting members it
// does not expect. Only the order's id member and the product price are checked; every other call
// passes as long as it returns.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonObject raw = fuzz::objectOf(fuzz::bytesOf(data, size));
    // An empty object gives the readers nothing to work on, so the input is skipped.
    if (raw.isEmpty())
        return 0;

    const QJsonObject order = orders::normalizeOrder(raw);
    fuzz::require(order.contains(u"order_id"), "a normalised order has its id member");
    // Payment and refund rows take the id from the normalised order, not from raw, so they get a
    // string even when raw's id is missing or of another type.
    for (const QJsonValue& payment : orders::objectList(raw.value(u"payments")))
        orders::normalizePaymentRow(payment.toObject(), order.value(u"order_id").toString());
    for (const QJsonValue& refund : orders::objectList(raw.value(u"refunds")))
        orders::normalizeRefundRow(refund.toObject(), order.value(u"order_id").toString());

    customers::normalizeCustomer(raw);
    customers::readTagOptions(raw.value(u"tags"));
    customers::readOwnerCandidates(raw.value(u"owners"));

    tours::normalizeProductRow(raw);
    // Walks the list so that each option is built; nothing about the options is checked.
    for (const tours::PriceOption& option : tours::readPriceOptions(raw))
        (void)option;
    const double price = tours::productDefaultPrice(raw);
    fuzz::require(std::isfinite(price), "a product price is finite");
    tours::readItinerary(raw.value(u"itineraries"));
    tours::readPackages(raw.value(u"optional_fee_packages"));
    tours::readDeparture(raw);
    tours::readRosterTourist(raw);
    tours::readCapacityOrder(raw);

    finance::financeRecordRow(raw);
    finance::receivablePlanRow(raw, QDate(2026, 12, 16));
    finance::payableBillRow(raw);
    return 0;
}
