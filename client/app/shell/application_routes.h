#pragma once

#include "client/core/access/route_table.h"

namespace xianyue::app {

// The program's route table: the fixed pages, the module catalogue's pages and the dialog
// routes. Built once; every window's router reads it.
const core::RouteTable& applicationRouteTable();

}  // namespace xianyue::app
