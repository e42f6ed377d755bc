#pragma once

#include "service/http/api_response.h"
#include "service/storage/record_store.h"

namespace xianyue::service {

struct ApiRequest;
struct CollectionDefinition;

struct Paging {
    int page = 1;
    int perPage = 20;
};

// `page` (from 1) and `per_page` (`page_size` on the payment endpoints, and accepted as an
// alias elsewhere). Sizes above 500 are capped; anything that is not a whole number from 1
// fails with 422.
Paging readPaging(const ApiRequest& request, PageStyle style = PageStyle::Standard);

// Paging, keyword, the declared exact filters and the declared sort of a list request.
// Query parameters the declaration does not name are ignored.
RecordQuery readListQuery(const ApiRequest& request, const CollectionDefinition& definition);

}  // namespace xianyue::service
