#pragma once

#include <QByteArray>

namespace xianyue::service {

class ServiceContext;
class SeedRegistry;

// What the customer detail reads and writes besides the record: the portrait, relatives, call
// recordings and their sound, the balance ledger and its manual adjustments, the pool record's
// update. Registered by registerCustomerRoutes.
void registerCustomerDetailRoutes(ServiceContext& context);

// Demo data of the detail: recorded follow-ups and balance ledgers of every type.
void addCustomerDetailSeeders(SeedRegistry& seeds);

// A short mono WAV tone (8 kHz, 16 bit): the sound a recording's segment serves.
QByteArray recordingSegmentSound(int sequence);

}  // namespace xianyue::service
