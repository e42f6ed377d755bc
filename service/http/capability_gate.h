#pragma once

#include <QString>

namespace xianyue::service {

class RecordStore;

// Features an enterprise subscribes to. The enterprise record holds `capabilities`, a map from
// capability name to "enabled", "disabled" or "unavailable" (true/false also read as on/off).
// A capability the map does not name is off.
class CapabilityGate {
public:
    explicit CapabilityGate(const RecordStore& records) : m_records(records) {}

    // Throws 403 "CAPABILITY_REQUIRED" when off and 503 "CAPABILITY_UNAVAILABLE" when the check
    // itself is unavailable: the reserved messages the client turns into its own texts.
    void require(const QString& capability) const;

private:
    const RecordStore& m_records;
};

}  // namespace xianyue::service
