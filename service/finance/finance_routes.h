#pragma once

namespace xianyue::service {

class ServiceContext;

// The finance centre's endpoints: the ledger with its statistics, receivable plan and export,
// payable bills and their payments, invoice applications, refund confirmations, the accounts and
// payees the payment forms pick from, and the order correction finance makes.
void registerFinanceRoutes(ServiceContext& ctx);

// Controlled uploads: vouchers stored with a scan verdict that arrives after a moment.
void registerControlledFileRoutes(ServiceContext& ctx);

// Salary records: list, create, change, pay (which books a ledger expense), delete, export.
void registerSalaryRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
