/*
 * Resolves a record id from the on-page lookup first and the service fetch second. Only a 404 from
 * the service becomes "not found".
 */
#include "client/modules/dialogs/record_lookup.h"

#include "client/core/api/api_error.h"

namespace xianyue::modules {

QCoro::Task<std::optional<QJsonObject>> findRecord(RecordLookup lookup, QString id) {
    // A blank or whitespace-only id returns nothing without asking either source.
    if (id.trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    if (lookup.onPage) {
        // A miss on the page falls through to the fetch.
        if (std::optional<QJsonObject> record = lookup.onPage(id)) {
            co_return record;
        }
    }
    if (!lookup.fetch) {
        co_return std::nullopt;
    }
    try {
        co_return co_await lookup.fetch(id);
    } catch (const core::ApiRequestError& error) {
        // Any other status is rethrown unchanged.
        if (error.status() == 404) {
            co_return std::nullopt;
        }
        throw;
    }
}

}  // namespace xianyue::modules
