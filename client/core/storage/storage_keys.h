#pragma once

#include <QStringView>

namespace xianyue::core::storage_keys {

// The persisted session record: {"v":1,"token":"...","user":{...}}.
inline constexpr QStringView kAuthSession = u"qlm.desktop.auth-session.v1";

// Which list pages show their further filters: {"orders": true, ...}.
inline constexpr QStringView kListFiltersExpanded = u"qlm.desktop.list-filters-expanded.v1";

}  // namespace xianyue::core::storage_keys
