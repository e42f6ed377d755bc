/*
 * Reads the paging and list parameters of a generic collection list from the query string.
 * readPaging checks page and page size and throws once with the errors of both. readListQuery adds
 * the keyword, the declared filters and the declared sort to build the RecordQuery that the store
 * runs.
 */
#include "service/collections/list_query.h"

#include "service/collections/collection_definition.h"
#include "service/http/api_error.h"
#include "service/http/api_request.h"

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

constexpr int kMaxPerPage = 500;
constexpr int kDefaultPerPage = 20;

// Parses trimmed text as a 64-bit number, so values above the int range are rejected instead of
// wrapping. "0", "-3", "2.5" and "abc" all give no value.
std::optional<int> positiveInteger(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 1 || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(value);
}

}  // namespace

Paging readPaging(const ApiRequest& request, PageStyle style) {
    // Payment-style lists read page_size first and accept per_page as the alias; every other style
    // does the reverse.
    const QString sizeKey = style == PageStyle::Payment ? u"page_size"_s : u"per_page"_s;
    const QString aliasKey = style == PageStyle::Payment ? u"per_page"_s : u"page_size"_s;
    Paging paging;
    FieldErrors errors;
    if (const QString page = request.queryValue(u"page"_s); !page.isEmpty()) {
        if (const std::optional<int> value = positiveInteger(page)) {
            paging.page = *value;
        } else {
            errors.add(u"page"_s, u"页码：必须是大于 0 的整数"_s);
        }
    }
    // The primary key wins when both are sent, and `usedKey` names the key that the error message
    // refers to.
    QString size = request.queryValue(sizeKey);
    QString usedKey = sizeKey;
    if (size.isEmpty()) {
        size = request.queryValue(aliasKey);
        usedKey = aliasKey;
    }
    // An absent size leaves the default of 20, and a valid one is capped: per_page=800 gives 500.
    paging.perPage = kDefaultPerPage;
    if (!size.isEmpty()) {
        if (const std::optional<int> value = positiveInteger(size)) {
            paging.perPage = std::min(*value, kMaxPerPage);
        } else {
            errors.add(usedKey, u"每页条数：必须是大于 0 的整数"_s);
        }
    }
    errors.throwIfAny();
    return paging;
}

RecordQuery readListQuery(const ApiRequest& request, const CollectionDefinition& definition) {
    const Paging paging = readPaging(request, definition.pageStyle);
    RecordQuery query;
    query.page = paging.page;
    query.perPage = paging.perPage;
    query.keywordFields = definition.searchable;
    // `search` is read only when `keyword` is absent or blank.
    query.keyword = request.queryValue(u"keyword"_s).trimmed();
    if (query.keyword.isEmpty()) {
        query.keyword = request.queryValue(u"search"_s).trimmed();
    }
    // Only declared fields are read as filters, and blank values add no filter.
    for (const QString& field : definition.filterable) {
        const QString value = request.queryValue(field).trimmed();
        if (!value.isEmpty()) {
            query.filters.append({field, value});
        }
    }
    const QString sortBy = request.queryValue(u"sort_by"_s);
    // A sort_by value that is missing or undeclared leaves the store's default order. Any
    // sort_order other than "asc", in any letter case, sorts descending.
    if (definition.sortable.contains(sortBy)) {
        query.sortField = sortBy;
        query.descending = request.queryValue(u"sort_order"_s).toLower() != u"asc"_s;
    }
    return query;
}

}  // namespace xianyue::service
