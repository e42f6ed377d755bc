#pragma once

namespace xianyue::service {

class ServiceContext;

// The register as a workbook: the export, and the import of the same layout with its preview.
void registerEmployeeWorkbookRoutes(ServiceContext& ctx);

}  // namespace xianyue::service
