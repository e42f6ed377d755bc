/*
 * Guards a feature on the enterprise record's `capabilities` object, looked up by capability name.
 * require() returns when the feature is on and otherwise throws before the handler continues.
 */
#include "service/http/capability_gate.h"

#include "service/http/api_error.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

using namespace Qt::StringLiterals;

namespace xianyue::service {

void CapabilityGate::require(const QString& capability) const {
    // Only the first enterprise record is consulted.
    const QJsonObject enterprise = m_records.all(collection_names::enterprises()).value(0);
    const QJsonValue state = enterprise.value(u"capabilities"_s).toObject().value(capability);
    // Only true or "enabled" pass. "unavailable" gives 503, and anything else, including absent,
    // false or other text, gives 403 with a code string as the message.
    if (state == QJsonValue(true) || state == QJsonValue(u"enabled"_s)) {
        return;
    }
    if (state == QJsonValue(u"unavailable"_s)) {
        throw ApiError(503, u"CAPABILITY_UNAVAILABLE"_s);
    }
    throw ApiError(403, u"CAPABILITY_REQUIRED"_s);
}

}  // namespace xianyue::service
